#include "global/refresh_thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "global/point_table.h"

namespace vorn::global {
namespace {

// How long unloading waits for a cycle in progress (it may be inside a
// network call); after that the thread is left to the end of the process.
constexpr std::chrono::seconds kUnloadWait{3};

class RefreshThread {
 public:
  ~RefreshThread() {
    std::unique_lock<std::mutex> lock(control_->mu);
    if (!thread_.joinable()) return;
    control_->stopping = true;
    control_->wake.notify_all();
    if (control_->wake.wait_for(lock, kUnloadWait, [this] { return control_->ended; })) {
      lock.unlock();
      thread_.join();
    } else {
      // The thread keeps its own reference to the control block.
      thread_.detach();
    }
  }

  void Start() {
    std::lock_guard<std::mutex> lock(control_->mu);
    if (thread_.joinable() || control_->stopping) return;
    thread_ = std::thread([control = control_] { Run(*control); });
  }

 private:
  struct Control {
    std::mutex mu;
    std::condition_variable wake;
    bool stopping = false;  // guarded by mu
    bool ended = false;     // guarded by mu
  };

  static void Run(Control& c) {
    std::unique_lock<std::mutex> lock(c.mu);
    while (!c.stopping) {
      lock.unlock();
      RefreshCycle();
      lock.lock();
      c.wake.wait_for(lock, std::chrono::milliseconds(kRefreshPauseMs), [&c] { return c.stopping; });
    }
    c.ended = true;
    c.wake.notify_all();
  }

  std::shared_ptr<Control> control_ = std::make_shared<Control>();
  std::thread thread_;  // guarded by control_->mu
};

// Destroyed when the library is unloaded, which ends the thread first.
RefreshThread g_refresh_thread;

}  // namespace

void StartRefreshThread() { g_refresh_thread.Start(); }

void RefreshCycle() {
  PointTable& table = PointTable::Instance();
  const std::vector<std::string> names = table.CachedNames();
  if (names.empty()) return;
  const bool playback = table.playback();
  if (!EnsureGlobalConnection()) return;

  std::vector<const char*> name_ptrs;
  name_ptrs.reserve(names.size());
  for (const std::string& name : names) name_ptrs.push_back(name.c_str());
  std::vector<NumericValue> records(names.size());
  const uint32_t n = static_cast<uint32_t>(names.size());
  int rc = ReadWithFallback([&](uint32_t key) {
    return playback ? ::GetHistMatrix(key, name_ptrs.data(),
                                      static_cast<int32_t>(table.playback_time()),
                                      records.data(), static_cast<int32_t>(n))
                    : ::GetRTValueList(key, name_ptrs.data(), records.data(), n);
  });
  if (rc == 0) table.StoreValues(names, records.data());
}

}  // namespace vorn::global
