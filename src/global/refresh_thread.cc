#include "global/refresh_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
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
// How often stopping interrupts the global proxies while a cycle is still
// inside a network call.
constexpr std::chrono::milliseconds kInterruptEvery{50};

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
  ~RefreshThread() { Stop(); }

  void Start() {
    MutexLock lock(control_.mu);
    if (thread_.joinable() || control_.stopping) return;
    thread_ = std::thread([this] { Run(control_); });
  }

  // Ends the thread for good and waits for it. A cycle blocked in a network
  // call on a silent server is woken by interrupting the global proxies'
  // connections until the thread has ended, so the wait is short and never
  // given up: the thread never runs after this returns.
  void Stop() {
    control_.mu.lock();
    control_.stopping = true;
    std::thread thread = std::move(thread_);
    if (!thread.joinable()) {
      control_.mu.unlock();
      return;
    }
    control_.wake.notify_all();
    while (!control_.wake.wait_for(control_.mu, kInterruptEvery, [this] {
      control_.mu.AssertHeld();  // the wait holds it whenever it asks
      return control_.ended;
    })) {
      control_.mu.unlock();
      StopGlobalProxies(/*interrupt_only=*/true);
      control_.mu.lock();
    }
    control_.mu.unlock();
    thread.join();
  }

 private:
  struct Control {
    Mutex mu;
    std::condition_variable_any wake;
    bool stopping GUARDED_BY(mu) = false;
    bool ended GUARDED_BY(mu) = false;
  };

  static void Run(Control& c) {
    std::minstd_rand rng(std::random_device{}());
    int failures = 0;
    c.mu.lock();
    while (!c.stopping) {
      c.mu.unlock();
      failures = RefreshCycle() ? 0 : failures + 1;
      const std::chrono::milliseconds pause = PauseAfter(failures, rng);
      c.mu.lock();
      c.wake.wait_for(c.mu, pause, [&c] {
        c.mu.AssertHeld();  // the wait holds it whenever it asks
        return c.stopping;
      });
    }
    c.ended = true;
    c.wake.notify_all();
    c.mu.unlock();
  }

  Control control_;
  std::thread thread_ GUARDED_BY(control_.mu);
};

RefreshThread g_refresh_thread;

// Destroyed when the library is unloaded (or the process ends), after
// nothing else of this file: no thread of the global connection runs library
// code afterwards.
struct Unload {
  ~Unload() { StopGlobalActivity(); }
} g_unload;

}  // namespace

void StartRefreshThread() { g_refresh_thread.Start(); }

void StopGlobalActivity() {
  g_refresh_thread.Stop();
  StopGlobalProxies(/*interrupt_only=*/false);
}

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
