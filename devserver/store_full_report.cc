/*
 * Runs a background thread that waits on the server's counters and writes to out_ whenever
 * streamed_writes_refused grows, at most once a period. reported_ holds the count last written.
 * Stop sets stopping_, wakes and joins the thread, then writes any count still unreported.
 */
#include "devserver/store_full_report.h"

namespace vorn::dev {
namespace {

// How often the thread looks for the stop while no write is dropped.
constexpr std::chrono::milliseconds kStopSlice{200};

}  // namespace

StoreFullReport::StoreFullReport(const DevServer& server, std::FILE* out,
                                 std::chrono::milliseconds period)
    : server_(server), out_(out), period_(period), thread_([this] { Run(); }) {}

void StoreFullReport::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under mu_ so that Pause cannot test the flag and then miss the notify that follows.
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
  // After the join, reported_ is this thread's alone, so the drops counted after the thread's last
  // line are written here.
  const uint64_t dropped = server_.counters().streamed_writes_refused;
  if (dropped > reported_) Line(dropped, reported_ == 0);
}

bool StoreFullReport::Pause(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(mu_);
  return stop_.wait_for(lock, d, [this] { return stopping_.load(); });
}

void StoreFullReport::Line(uint64_t dropped, bool first) {
  if (first) {
    // The period is printed in whole seconds: the default 5000 ms gives 5.
    std::fprintf(out_,
                 "vorn-devserver: the store is full (--max-store-mb): streamed value writes are "
                 "dropped, and they have no answer to tell their writers (UpdatePointData is "
                 "answered -6); the count of dropped writes follows every %lld s while it grows "
                 "(counter StreamedWritesRefused)\n",
                 static_cast<long long>(period_.count() / 1000));
  }
  std::fprintf(out_, "vorn-devserver: %llu streamed value writes dropped so far (store full)\n",
               static_cast<unsigned long long>(dropped));
  std::fflush(out_);
  reported_ = dropped;
}

void StoreFullReport::Run() {
  for (;;) {
    server_.WaitForCounters(
        [this](const CounterSnapshot& c) {
          return stopping_.load() || c.streamed_writes_refused > reported_;
        },
        kStopSlice);
    if (stopping_) return;
    const uint64_t dropped = server_.counters().streamed_writes_refused;
    // Nothing new since the last line, so wait again.
    if (dropped == reported_) continue;
    Line(dropped, reported_ == 0);
    // The next line no sooner than a period from now.
    if (Pause(period_)) return;
  }
}

}  // namespace vorn::dev
