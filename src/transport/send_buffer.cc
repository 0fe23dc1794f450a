/*
 * Keeps a proxy's streamed bytes in blocks of one mapped page run, with order_ listing the blocks
 * in use in stream order and its last entry as the open block that writes extend. Each block's
 * begin, sent and end split it into unconfirmed and waiting bytes, and its position ties them to
 * the stream. Nearly every method that shrinks a block ends in Tidy, which drops emptied blocks
 * and can move the open block's last bytes to its front.
 */
#include "transport/send_buffer.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace {

// At most this many bytes are moved to let the open block start again at its
// front.
constexpr uint32_t kRestartBytes = 196608;

}  // namespace

// Unmap first, so a second Map also resets every block and the order.
bool SendBuffer::Map() {
  Unmap();
  pages_ = platform::PageBuffer(kSendRegionSize);
  return static_cast<bool>(pages_);
}

void SendBuffer::Unmap() {
  pages_ = platform::PageBuffer();
  for (Block& b : blocks_) b = Block{};
  order_[0] = 0;
  count_ = 1;
}

uint32_t SendBuffer::waiting() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i) n += blocks_[order_[i]].end - blocks_[order_[i]].sent;
  return n;
}

uint32_t SendBuffer::room() const {
  const uint32_t waiting_now = waiting();
  if (waiting_now >= kSendBufferSize) return 0;
  // The limit is whichever is smaller: the waiting budget or the open block's free tail. With
  // 300000 waiting and open().end at 900000, that is min(748576, 148576) = 148576.
  return std::min(kSendBufferSize - waiting_now, kSendBufferSize - open().end);
}

uint8_t* SendBuffer::tail() const { return data(order_[count_ - 1]) + open().end; }

void SendBuffer::Grow(uint32_t n) {
  Block& b = open();
  b.end += n;
  // touched remembers how far pages were written, so ReleaseIdle discards just that many bytes.
  b.touched = std::max(b.touched, b.end);
}

void SendBuffer::KeepWaiting(uint32_t n) {
  for (uint32_t i = 0; i < count_; ++i) {
    Block& b = blocks_[order_[i]];
    // Keeps the oldest waiting bytes in stream order. With n = 10 and blocks waiting 6 and 8
    // bytes, the first keeps 6 and the second keeps 4.
    uint32_t here = std::min(n, b.end - b.sent);
    b.end = b.sent + here;
    n -= here;
  }
  Tidy();
}

bool SendBuffer::empty() const { return count_ == 1 && open().begin == open().end; }

uint32_t SendBuffer::unconfirmed() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i) n += blocks_[order_[i]].sent - blocks_[order_[i]].begin;
  return n;
}

uint64_t SendBuffer::sent_position() const {
  uint64_t p = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const Block& b = blocks_[order_[i]];
    // Later blocks start after earlier ones, so the largest position + sent is the stream's last
    // sent byte.
    p = std::max(p, b.position + b.sent);
  }
  return p;
}

bool SendBuffer::UnconfirmedBefore(uint64_t position) const {
  for (uint32_t i = 0; i < count_; ++i) {
    const Block& b = blocks_[order_[i]];
    // Only a block's first unconfirmed byte needs checking, since its other unconfirmed bytes come
    // after it.
    if (b.sent > b.begin && b.position + b.begin < position) return true;
  }
  return false;
}

uint8_t* SendBuffer::FirstWaiting(uint32_t* size) const {
  for (uint32_t i = 0; i < count_; ++i) {
    const Block& b = blocks_[order_[i]];
    if (b.end > b.sent) {
      *size = b.end - b.sent;
      return data(order_[i]) + b.sent;
    }
  }
  *size = 0;
  return nullptr;
}

void SendBuffer::MarkSent() {
  for (uint32_t i = 0; i < count_; ++i) {
    Block& b = blocks_[order_[i]];
    if (b.end > b.sent) {
      b.sent = b.end;
      return;
    }
  }
}

void SendBuffer::TakeWaiting(uint32_t n) {
  for (uint32_t i = 0; i < count_; ++i) {
    Block& b = blocks_[order_[i]];
    if (b.end == b.sent) continue;
    n = std::min(n, b.end - b.sent);
    // Only a cache file that could not take all of a run leaves bytes to move.
    uint8_t* at = data(order_[i]) + b.sent;
    std::memmove(at, at + n, b.end - b.sent - n);
    b.end -= n;
    break;
  }
  Tidy();
}

void SendBuffer::DropWaiting() {
  for (uint32_t i = 0; i < count_; ++i) blocks_[order_[i]].end = blocks_[order_[i]].sent;
  Tidy();
}

void SendBuffer::Confirm(uint64_t position) {
  for (uint32_t i = 0; i < count_; ++i) {
    Block& b = blocks_[order_[i]];
    // begin is capped at sent, so a confirmation never frees bytes that still wait to be sent.
    if (position <= b.position + b.begin) continue;
    b.begin = static_cast<uint32_t>(std::min<uint64_t>(position - b.position, b.sent));
  }
  Tidy();
}

void SendBuffer::PutBack() {
  // Moving sent back to begin makes FirstWaiting hand out the unconfirmed bytes again, in stream
  // order, ahead of the waiting ones.
  for (uint32_t i = 0; i < count_; ++i) blocks_[order_[i]].sent = blocks_[order_[i]].begin;
}

bool SendBuffer::OpenBlock() {
  Tidy();
  // After Tidy, an open block with end 0 holds nothing and is written again in place.
  if (open().end == 0) return true;
  if (count_ == kSendBlocks) return false;
  bool used[kSendBlocks] = {};
  for (uint32_t i = 0; i < count_; ++i) used[order_[i]] = true;
  // The lowest free block: the one most likely still in the cache.
  uint32_t index = 0;
  while (used[index]) ++index;
  Block& b = blocks_[index];
  // The new block continues the stream right after the open block's last byte, so positions keep
  // growing.
  b.position = open().position + open().end;
  b.begin = b.sent = b.end = 0;
  order_[count_++] = static_cast<uint8_t>(index);
  return true;
}

void SendBuffer::ReleaseIdle() {
  Tidy();
  bool used[kSendBlocks] = {};
  for (uint32_t i = 0; i < count_; ++i) {
    const Block& b = blocks_[order_[i]];
    // A block in the stream with nothing in it counts as idle, and so does a block outside it.
    used[order_[i]] = b.end > 0;
  }
  for (uint32_t index = 0; index < kSendBlocks; ++index) {
    Block& b = blocks_[index];
    if (used[index] || b.touched == 0) continue;
    platform::DiscardPages(data(index), b.touched);
    b.touched = 0;
  }
}

void SendBuffer::Tidy() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    Block& b = blocks_[order_[i]];
    const bool last = i + 1 == count_;
    // The last block is always kept, so count_ never drops below 1.
    if (b.begin == b.end && !last) continue;
    order_[kept++] = order_[i];
  }
  count_ = kept;
  Block& b = open();
  // Once a confirmation has freed most of the open block, the next writes
  // start again at its front, where the pages are the likeliest still in the
  // cache: the few bytes it still holds move there, in order.
  const uint32_t live = b.end - b.begin;
  // Example: with begin 900000 and end 950000, live is 50000. Those bytes move to the front,
  // position grows by 900000 and sent shrinks by 900000, so every byte keeps its stream position.
  if (b.begin > 0 && live <= kRestartBytes && live < b.begin) {
    uint8_t* front = data(order_[count_ - 1]);
    std::memmove(front, front + b.begin, live);
    b.position += b.begin;
    b.sent -= b.begin;
    b.end = live;
    b.begin = 0;
  }
}

}  // namespace vorn
