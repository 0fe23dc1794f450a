// A writer thread of numbered values, for the tests that stream through
// server losses and then look for every value in history: value j (the j-th
// written overall) goes to point `prefix` + (j % kPoints), with time
// kBaseTime + j and value j, in batches of kBatch values, one batch per
// period (a source of process data, well below what the server takes in).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vorn::testing {

class NumberedWriter {
 public:
  static constexpr uint32_t kBaseTime = 1600000000;
  static constexpr uint32_t kPoints = 4;
  static constexpr uint32_t kBatch = 100;

  NumberedWriter(uint32_t key, std::string prefix, std::chrono::microseconds period);
  ~NumberedWriter() { Finish(); }
  NumberedWriter(const NumberedWriter&) = delete;
  NumberedWriter& operator=(const NumberedWriter&) = delete;

  // The name of point p.
  std::string PointName(uint64_t p) const { return prefix_ + std::to_string(p); }

  void Finish();
  // Returns once the writer is between two writes and stays there.
  void Pause();
  void Resume();

  uint64_t written() const { return written_.load(); }
  // The last value of the last write that returned 0 (everything up to it
  // was handed to the socket), or -1.
  int64_t last_sent() const { return last_sent_.load(); }
  // Writes answered -1003 (not connected).
  int not_connected() const { return not_connected_.load(); }
  // Writes answered anything but 0, -1002 (kept) or -1003.
  int unexpected_results() const { return unexpected_.load(); }

 private:
  void Run();
  // Waits while paused; false once finished.
  bool Proceed();

  const uint32_t key_;
  const std::string prefix_;
  const std::chrono::microseconds period_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool pause_ = false;   // guarded by mu_
  bool paused_ = false;  // guarded by mu_
  bool done_ = false;    // guarded by mu_
  std::atomic<uint64_t> written_{0};
  std::atomic<int64_t> last_sent_{-1};
  std::atomic<int> not_connected_{0};
  std::atomic<int> unexpected_{0};
  std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace vorn::testing
