// Streamed value writes have no answer: when the store's bound
// (--max-store-mb) drops them, nobody would know. This reporter says so on a
// stream of its own (the program's standard error): a line at the first
// dropped write, then the count so far at most once a period, and the last
// count at the stop. UpdatePointData needs none of it: it is answered -6.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "devserver/dev_server.h"

namespace vorn::dev {

class StoreFullReport {
 public:
  StoreFullReport(const DevServer& server, std::FILE* out,
                  std::chrono::milliseconds period = std::chrono::seconds(5));
  ~StoreFullReport() { Stop(); }
  StoreFullReport(const StoreFullReport&) = delete;
  StoreFullReport& operator=(const StoreFullReport&) = delete;

  // Reports what is left and ends the thread.
  void Stop();

 private:
  void Run();
  // Waits for `d` or the stop; true at the stop.
  bool Pause(std::chrono::milliseconds d);
  void Line(uint64_t dropped, bool first);

  const DevServer& server_;
  std::FILE* const out_;
  const std::chrono::milliseconds period_;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable stop_;
  uint64_t reported_ = 0;  // the thread's own until it is joined
  std::thread thread_;     // last: starts once everything above is ready
};

}  // namespace vorn::dev
