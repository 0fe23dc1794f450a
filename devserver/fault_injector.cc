/*
 * Keeps the pending test faults under one mutex and hands them out one packet at a time. The
 * setters only arm fields, and Take() consumes them in a fixed order. Stall() waits on the
 * condition variable that ReleaseStall, Clear, WakeAll and Shutdown signal. The drop countdown
 * counts every packet, while a stall, fixed status or cut goes to the first request that expects
 * an answer, on any connection.
 */
#include "devserver/fault_injector.h"

namespace vorn::dev {

void FaultInjector::DropAfter(uint32_t answered) {
  std::lock_guard<std::mutex> lock(mu_);
  drop_after_ = answered;
}

void FaultInjector::StallNext(std::chrono::milliseconds duration) {
  std::lock_guard<std::mutex> lock(mu_);
  stall_ = duration;
}

void FaultInjector::ReleaseStall() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stall_.reset();
    // Raising the generation ends stalls already taken, because their plans still carry the older
    // value; resetting stall_ alone would only disarm the next one.
    ++release_generation_;
  }
  wake_.notify_all();
}

void FaultInjector::AnswerNextWith(int16_t status, uint32_t count) {
  std::lock_guard<std::mutex> lock(mu_);
  fixed_status_ = status;
  fixed_count_ = count;
}

void FaultInjector::CutNextAnswer(size_t packets) {
  std::lock_guard<std::mutex> lock(mu_);
  cut_after_ = packets;
}

void FaultInjector::Clear() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    drop_after_.reset();
    stall_.reset();
    fixed_count_ = 0;
    cut_after_.reset();
    ++release_generation_;
  }
  wake_.notify_all();
}

FaultPlan FaultInjector::Take(bool expects_answer) {
  std::lock_guard<std::mutex> lock(mu_);
  FaultPlan plan;
  // The countdown counts streamed writes too: DropAfter(2) lets two packets through and drops the
  // third, and a dropped packet takes no other fault.
  if (drop_after_) {
    if (*drop_after_ == 0) {
      drop_after_.reset();
      plan.drop = true;
      return plan;
    }
    --*drop_after_;
  }
  if (!expects_answer) return plan;
  plan.stall = stall_;
  plan.release_generation = release_generation_;
  stall_.reset();
  if (fixed_count_ > 0) {
    --fixed_count_;
    plan.fixed_status = fixed_status_;
  }
  plan.cut_after = cut_after_;
  cut_after_.reset();
  return plan;
}

void FaultInjector::Stall(const FaultPlan& plan, const std::atomic<bool>& cancelled) {
  if (!plan.stall) return;
  const std::chrono::milliseconds duration = *plan.stall;
  std::unique_lock<std::mutex> lock(mu_);
  auto done = [&] {
    return shutdown_ || release_generation_ != plan.release_generation || cancelled.load();
  };
  // A negative duration waits with no timeout; the done predicate also guards against spurious
  // wake-ups.
  if (duration.count() < 0) {
    wake_.wait(lock, done);
  } else {
    wake_.wait_for(lock, duration, done);
  }
}

void FaultInjector::WakeAll() {
  // Taking the lock orders the caller's cancelled flag before the waiters'
  // next look at it, so no wake-up is lost.
  { std::lock_guard<std::mutex> lock(mu_); }
  wake_.notify_all();
}

void FaultInjector::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    shutdown_ = true;
  }
  wake_.notify_all();
}

}  // namespace vorn::dev
