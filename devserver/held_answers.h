// Answers held back to play a slow network. With an answer delay set, each
// answer leaves no earlier than its request's arrival plus the delay, and no
// earlier than the answers before it. A thread of the connection's own sends
// them, so the connection's reading goes on meanwhile: the requests that
// follow are read, handled and queued while earlier answers wait, as a long
// link with room for many packets in flight carries them.
//
// Bounds: at most kMaxHeldBytes of answers wait per connection (one answer
// larger than that is still taken when nothing else waits). A client that
// sends faster than the answers leave is no longer read until there is room,
// and TCP's own flow control then holds it back.
//
// The connection's thread owns the object: the destructor discards what is
// still held and joins the sending thread, so nothing outlives the
// connection. Waits look at the connection's dropped flag every kSlice, so a
// drop or the server's stop ends them within that time, however long the
// delay.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "devserver/unsent_answers.h"

namespace vorn::dev {

struct HeldAnswer {
  std::chrono::steady_clock::time_point due;
  std::vector<std::vector<uint8_t>> packets;
  std::optional<size_t> cut_after;  // as FaultPlan::cut_after
  UnsentAnswers::Room room;         // given back when the answer has left or is dropped
};

class HeldAnswers {
 public:
  static constexpr size_t kMaxHeldBytes = size_t{16} << 20;
  static constexpr std::chrono::milliseconds kSlice{50};

  // `send` sends one answer and returns false when the connection must close
  // (a failed send, a cut answer); `close` then ends the connection's reading.
  // `dropped` is the connection's flag: once set nothing more is sent.
  HeldAnswers(std::function<bool(const HeldAnswer&)> send, std::function<void()> close,
              const std::atomic<bool>& dropped)
      : send_(std::move(send)), close_(std::move(close)), dropped_(dropped) {}
  ~HeldAnswers();
  HeldAnswers(const HeldAnswers&) = delete;
  HeldAnswers& operator=(const HeldAnswers&) = delete;

  // Nothing waits and nothing is being sent: an answer may leave at once
  // from the caller's thread without overtaking one.
  bool Idle();
  // Queues an answer, waiting while the held answers fill kMaxHeldBytes.
  // False when the connection is closing (dropped, a send failed, a cut
  // answer ended it, or no thread could be started).
  bool Hold(HeldAnswer answer);
  // Waits until every held answer has left, or the connection closes.
  void Flush();

 private:
  void Run();
  // Forgets what waits and refuses what comes; called with mu_ held.
  void CloseLocked();
  static size_t SizeOf(const HeldAnswer& a);

  const std::function<bool(const HeldAnswer&)> send_;
  const std::function<void()> close_;
  const std::atomic<bool>& dropped_;

  std::mutex mu_;
  std::condition_variable changed_;
  // All guarded by mu_.
  std::deque<HeldAnswer> queue_;
  size_t held_bytes_ = 0;
  size_t busy_ = 0;  // answers queued or being sent
  bool closing_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vorn::dev
