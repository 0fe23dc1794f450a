// The bytes of answers built and not yet taken by their clients, all
// connections together. An answer takes its room before it is sent (or
// held for a delay) and gives it back when it has left or was thrown away,
// so answers that clients never read cannot take the machine's memory: past
// the bound a new answer waits, and while one waits the server is short of
// room (Short()), which makes the senders drop the clients that take
// nothing (answer_sending.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vorn::dev {

class UnsentAnswers {
 public:
  // Room held by one answer; given back when destroyed.
  class Room {
   public:
    Room() = default;
    Room(UnsentAnswers* owner, size_t bytes) : owner_(owner), bytes_(bytes) {}
    Room(Room&& o) noexcept : owner_(o.owner_), bytes_(o.bytes_) { o.owner_ = nullptr; }
    Room& operator=(Room&& o) noexcept;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    ~Room() { Release(); }
    void Release();

   private:
    UnsentAnswers* owner_ = nullptr;
    size_t bytes_ = 0;
  };

  explicit UnsentAnswers(size_t limit) : limit_(limit ? limit : 1) {}

  // Waits until `bytes` fit under the bound (an answer larger than the whole
  // bound fits once nothing else is unsent). Gives up, with an empty Room
  // and false in *ok, once `give_up` is set.
  Room Take(size_t bytes, const std::atomic<bool>& give_up, bool* ok);
  // An answer waits for room now.
  bool Short() const { return waiting_.load() > 0; }
  size_t unsent() const;

 private:
  void Give(size_t bytes);

  const size_t limit_;
  std::atomic<int> waiting_{0};
  mutable std::mutex mu_;
  std::condition_variable changed_;
  size_t unsent_ = 0;  // guarded by mu_
};

}  // namespace vorn::dev
