// Misbehaviour on request, for tests: the pending faults set through the
// DevServer hooks, and the decision taken for each arriving packet. Faults
// are server-wide: the next packet on any connection takes them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vorn::dev {

// What to do with one arriving packet.
struct FaultPlan {
  bool drop = false;                               // close the connection, do not handle
  std::optional<std::chrono::milliseconds> stall;  // wait before handling; negative: until released
  std::optional<int16_t> fixed_status;             // answer with this status, do not handle
  std::optional<size_t> cut_after;                 // send this many answer packets, then close
  // Taken with the stall, so a release that comes between Take() and the
  // start of the wait still ends it.
  uint64_t release_generation = 0;
};

class FaultInjector {
 public:
  // The next `answered` packets are served normally; the packet after them
  // is not handled and its connection is closed. 0 drops at the next packet.
  void DropAfter(uint32_t answered);
  // The next request that expects an answer waits this long before it is
  // handled; a negative duration waits until ReleaseStall().
  void StallNext(std::chrono::milliseconds duration);
  // Ends every stall in progress and disarms a stall not yet taken.
  void ReleaseStall();
  // The next `count` requests that expect an answer are answered with one
  // empty packet of this status and are not handled.
  void AnswerNextWith(int16_t status, uint32_t count);
  // The next answer is cut after `packets` packets and its connection closed.
  void CutNextAnswer(size_t packets);
  // Disarms every pending fault and releases stalls.
  void Clear();

  // Takes the faults that apply to an arriving packet.
  FaultPlan Take(bool expects_answer);
  // Waits out plan.stall. Returns early when released (since Take), when
  // cancelled becomes true (the connection was dropped) or at Shutdown().
  void Stall(const FaultPlan& plan, const std::atomic<bool>& cancelled);
  // Wakes stalled threads so that they look at their cancelled flag again.
  void WakeAll();
  // Ends all stalls for good (server stopping).
  void Shutdown();

 private:
  std::mutex mu_;
  std::condition_variable wake_;
  // All guarded by mu_.
  std::optional<uint32_t> drop_after_;
  std::optional<std::chrono::milliseconds> stall_;
  int16_t fixed_status_ = 0;
  uint32_t fixed_count_ = 0;
  std::optional<size_t> cut_after_;
  uint64_t release_generation_ = 0;
  bool shutdown_ = false;
};

}  // namespace vorn::dev
