// The time a connection has left to complete what it is sending. It restarts
// only when a whole packet (or control line) has arrived, never on a single
// byte: a client that trickles one byte a second cannot hold a connection
// slot past the timeout.
#pragma once

#include <algorithm>
#include <chrono>

namespace vorn::dev {

class PacketDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  // A timeout of 0 (or less) never ends.
  explicit PacketDeadline(std::chrono::milliseconds timeout) : timeout_(timeout) { Restart(); }

  // A whole packet arrived: the next one has the full timeout again.
  void Restart() { end_ = Clock::now() + timeout_; }

  bool Passed() const { return timeout_.count() > 0 && Clock::now() >= end_; }

  // What is left for WaitReadableOrWoken: -1 (no limit) without a timeout,
  // 0 once the deadline has passed.
  std::chrono::milliseconds Left() const {
    if (timeout_.count() <= 0) return std::chrono::milliseconds(-1);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
  }

 private:
  std::chrono::milliseconds timeout_;
  Clock::time_point end_;
};

}  // namespace vorn::dev
