/*
 * Runs a sender thread per connection, started by the first Hold, that sends answers in queue
 * order, each once its due time has passed. Hold and Run share busy_ and held_bytes_ under mu_.
 * busy_ counts queued answers plus the one being sent, so Idle and Flush also see an answer that
 * has been popped but not yet sent. A failed send or a drop closes the queue and discards whatever
 * still waits.
 */
#include "devserver/held_answers.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace vorn::dev {

using Clock = std::chrono::steady_clock;

HeldAnswers::~HeldAnswers() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    CloseLocked();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

size_t HeldAnswers::SizeOf(const HeldAnswer& a) {
  size_t size = 0;
  for (const auto& p : a.packets) size += p.size();
  return size;
}

bool HeldAnswers::Idle() {
  std::lock_guard<std::mutex> lock(mu_);
  return busy_ == 0;
}

bool HeldAnswers::Hold(HeldAnswer answer) {
  const size_t size = SizeOf(answer);
  std::unique_lock<std::mutex> lock(mu_);
  if (!thread_.joinable() && !closing_) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      CloseLocked();
    }
  }
  // The busy_ > 0 test lets one answer larger than kMaxHeldBytes in when nothing else waits.
  // Otherwise Hold waits in kSlice steps, so it notices a set dropped flag.
  while (!closing_ && !dropped_ && busy_ > 0 && held_bytes_ + size > kMaxHeldBytes) {
    changed_.wait_for(lock, kSlice);
  }
  if (closing_ || dropped_) return false;
  held_bytes_ += size;
  ++busy_;
  queue_.push_back(std::move(answer));
  changed_.notify_all();
  return true;
}

void HeldAnswers::Flush() {
  std::unique_lock<std::mutex> lock(mu_);
  while (busy_ > 0 && !closing_ && !dropped_) changed_.wait_for(lock, kSlice);
}

void HeldAnswers::CloseLocked() {
  closing_ = true;
  // Only queued answers leave busy_ here; the one being sent is counted down by Run after its send
  // returns.
  busy_ -= queue_.size();
  queue_.clear();
  held_bytes_ = 0;
}

void HeldAnswers::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    if (dropped_ && !closing_) CloseLocked();
    if (queue_.empty()) {
      // Nothing to send: only a new answer or the end wakes this thread.
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      continue;
    }
    const Clock::time_point due = queue_.front().due;
    if (Clock::now() < due) {
      changed_.wait_until(lock, std::min(due, Clock::now() + kSlice));
      continue;
    }
    HeldAnswer answer = std::move(queue_.front());
    queue_.pop_front();
    held_bytes_ -= SizeOf(answer);
    // The lock is released during the send, so Hold can keep queuing while a slow client reads.
    lock.unlock();
    const bool open = send_(answer);
    if (!open) close_();
    lock.lock();
    --busy_;
    if (!open) CloseLocked();
    changed_.notify_all();
  }
}

}  // namespace vorn::dev
