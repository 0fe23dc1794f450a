/*
 * Counts the answer bytes held by Room objects under mu_. Take adds them, and a Room's Release or
 * destruction gives them back through Give, which wakes the waiting Takes.
 */
#include "devserver/unsent_answers.h"

namespace vorn::dev {

namespace {
// How often a waiting answer looks at its connection's flag.
constexpr std::chrono::milliseconds kSlice{50};
}  // namespace

UnsentAnswers::Room& UnsentAnswers::Room::operator=(Room&& o) noexcept {
  if (this != &o) {
    Release();
    owner_ = o.owner_;
    bytes_ = o.bytes_;
    o.owner_ = nullptr;
  }
  return *this;
}

void UnsentAnswers::Room::Release() {
  if (owner_) owner_->Give(bytes_);
  owner_ = nullptr;
}

UnsentAnswers::Room UnsentAnswers::Take(size_t bytes, const std::atomic<bool>& give_up, bool* ok) {
  std::unique_lock<std::mutex> lock(mu_);
  // With limit 100, an answer of 300 bytes fits when nothing is unsent, but 95 bytes with 10
  // unsent must wait.
  const auto fits = [&] { return unsent_ == 0 || unsent_ + bytes <= limit_; };
  if (!fits()) {
    ++waiting_;
    while (!fits() && !give_up) changed_.wait_for(lock, kSlice);
    --waiting_;
  }
  *ok = fits() && !give_up;
  if (!*ok) return Room();
  unsent_ += bytes;
  return Room(this, bytes);
}

size_t UnsentAnswers::unsent() const {
  std::lock_guard<std::mutex> lock(mu_);
  return unsent_;
}

void UnsentAnswers::Give(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    unsent_ -= bytes;
  }
  changed_.notify_all();
}

}  // namespace vorn::dev
