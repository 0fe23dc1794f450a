/*
 * Runs the writer thread. Run loops, asking Proceed before each batch whether to wait or stop. It
 * then builds kBatch numbered values, sends them with SendMultiPoint and sleeps for one period.
 * Pause, Resume and Finish talk to Proceed through pause_, paused_ and done_ under mu_, with
 * changed_ waking both sides.
 */
#include "support/numbered_writer.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "VornProxyApi.h"

namespace vorn::testing {

NumberedWriter::NumberedWriter(uint32_t key, std::string prefix, std::chrono::microseconds period)
    : key_(key), prefix_(std::move(prefix)), period_(period), thread_([this] { Run(); }) {}

void NumberedWriter::Finish() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
    pause_ = false;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void NumberedWriter::Pause() {
  std::unique_lock<std::mutex> lock(mu_);
  pause_ = true;
  // Returns only after the thread has set paused_ in Proceed, so no write is in flight. done_ also
  // ends the wait.
  changed_.wait(lock, [&] { return paused_ || done_; });
}

void NumberedWriter::Resume() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    pause_ = false;
  }
  changed_.notify_all();
}

bool NumberedWriter::Proceed() {
  std::unique_lock<std::mutex> lock(mu_);
  if (pause_ && !done_) {
    paused_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !pause_ || done_; });
    paused_ = false;
  }
  return !done_;
}

void NumberedWriter::Run() {
  std::vector<MultiPointValue> batch(kBatch);
  for (uint64_t next = 0; Proceed(); next += kBatch) {
    for (uint32_t i = 0; i < kBatch; ++i) {
      const uint64_t j = next + i;
      batch[i] = MultiPointValue{};
      std::snprintf(batch[i].name, sizeof batch[i].name, "%s", PointName(j % kPoints).c_str());
      batch[i].value =
          NumericValue{static_cast<uint32_t>(kBaseTime + j), static_cast<double>(j), 0};
    }
    const int32_t rc = SendMultiPoint(key_, batch.data(), kBatch);
    if (rc == VORN_OK) {
      // Values are j = next + i, so a batch starting at next = 200 covers 200 to 299 and sets
      // last_sent_ to 299.
      last_sent_ = static_cast<int64_t>(next + kBatch - 1);
    } else if (rc == VORN_E_NO_CONNECTION) {
      ++not_connected_;
    } else if (rc != VORN_E_TRANSPORT) {
      ++unexpected_;
    }
    written_ = next + kBatch;
    std::this_thread::sleep_for(period_);
  }
}

}  // namespace vorn::testing
