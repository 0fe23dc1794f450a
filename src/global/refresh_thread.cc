#include "global/refresh_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "base/library_thread.h"
#include "base/mutex.h"
#include "global/global_connection.h"
#include "global/point_table.h"
#include "history/history_queries.h"
#include "transport/keyed_calls.h"
#include "values/realtime.h"

namespace vorn::global {
namespace {

// While the global connection cannot be made, the pause between attempts
// doubles from the refresh pause up to this cap (200, 400, ... 3200 ms).
constexpr int kMaxRetryDoublings = 4;

// The pause after a cycle, given the failed connection attempts in a row.
// Retries get up to a quarter more at random, so that the processes of a
// plant that lost their server together do not all come back in step.
std::chrono::milliseconds PauseAfter(int failures, std::minstd_rand& rng) {
  const int doublings = std::min(failures, kMaxRetryDoublings);
  const int pause = kRefreshPauseMs << doublings;
  if (failures == 0) return std::chrono::milliseconds(pause);
  return std::chrono::milliseconds(pause + static_cast<int>(rng() % (pause / 4 + 1)));
}

class RefreshThread {
 public:
  static RefreshThread& Instance() {
    // Never destroyed, never stopped: the thread runs until the process
    // ends, and neither an unload nor the exit waits for it (while it runs
    // the library stays loaded, see platform/threads.h).
    static RefreshThread* thread = new RefreshThread;
    return *thread;
  }

  // Starts the thread unless it runs; a start the system refuses is said
  // once and tried again at the next call.
  void Start() {
    if (running_.load()) return;
    MutexLock lock(mu_);
    if (thread_.joinable()) return;
    running_ = StartLibraryThread(thread_, "refresh of the point table", Run, &reported_);
  }

 private:
  static void Run() {
    std::minstd_rand rng(std::random_device{}());
    int failures = 0;
    for (;;) {
      bool connected = false;
      RunCaught("refresh of the point table", [&] { connected = RefreshCycle(); });
      failures = connected ? 0 : failures + 1;
      std::this_thread::sleep_for(PauseAfter(failures, rng));
    }
  }

  Mutex mu_;
  platform::Thread thread_ GUARDED_BY(mu_);
  bool reported_ GUARDED_BY(mu_) = false;
  std::atomic<bool> running_{false};
};

}  // namespace

void StartRefreshThread() { RefreshThread::Instance().Start(); }

bool RefreshCycle() {
  PointTable& table = PointTable::Instance();
  const std::vector<std::string> names = table.CachedNames();
  if (names.empty()) return true;
  const bool playback = table.playback();
  if (!EnsureGlobalConnection(Attempt::kRetry)) return false;

  std::vector<const char*> name_ptrs;
  name_ptrs.reserve(names.size());
  for (const std::string& name : names) name_ptrs.push_back(name.c_str());
  std::vector<NumericValue> records(names.size());
  const uint32_t n = static_cast<uint32_t>(names.size());
  int rc = ReadWithFallback([&](uint32_t key) {
    return playback ? Forward(key, &vorn::GetHistMatrix, name_ptrs.data(),
                              static_cast<int32_t>(table.playback_time()), records.data(),
                              static_cast<int32_t>(n))
                    : Forward(key, &vorn::GetRTValueList, name_ptrs.data(), records.data(), n);
  });
  if (rc == 0) table.StoreValues(names, records.data());
  return true;
}

}  // namespace vorn::global
