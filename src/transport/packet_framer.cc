#include "transport/packet_framer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

uint8_t* PacketFramer::Space(size_t n) {
  // Move what is left to the front before growing, so the buffer stays about
  // one packet and one receive long however long the stream runs.
  if (start_ > 0 && buf_.size() - end_ < n) {
    std::memmove(buf_.get(), buf_.get() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (buf_.size() - end_ < n) Grow(end_ + n);
  return buf_.get() + end_;
}

void PacketFramer::Grow(size_t needed) {
  // Mapped pages: only the bytes a receive writes cost memory, so a framer
  // that has seen short answers holds a page or two, not its whole size.
  platform::PageBuffer bigger(std::max(needed, buf_.size() + buf_.size() / 2));
  if (!bigger) throw std::bad_alloc();
  if (end_ > 0) std::memcpy(bigger.get(), buf_.get(), end_);
  buf_ = std::move(bigger);
}

void PacketFramer::ReleaseMemory() {
  if (start_ == end_) {
    buf_ = platform::PageBuffer();
    start_ = end_ = 0;
  }
}

void PacketFramer::Commit(size_t n) {
  if (n <= buf_.size() - end_) end_ += n;
}

void PacketFramer::Feed(const uint8_t* data, size_t size) {
  if (failed_ || size == 0) return;
  std::memcpy(Space(size), data, size);
  Commit(size);
}

PacketFramer::Result PacketFramer::Next(PacketView* out) {
  if (failed_) return Result::kMalformed;
  const size_t avail = end_ - start_;
  if (avail < kHeaderSize) return Result::kNeedMore;
  const uint8_t* p = buf_.get() + start_;
  PacketHeader h = DecodeHeader(p);
  if (h.length < kHeaderSize) {
    failed_ = true;
    return Result::kMalformed;
  }
  if (avail < h.length) return Result::kNeedMore;
  out->header = h;
  out->bytes = p;
  out->size = h.length;
  start_ += h.length;
  if (start_ == end_) start_ = end_ = 0;
  return Result::kPacket;
}

PacketFramer::Result PacketFramer::Next(Frame* out) {
  PacketView view;
  Result r = Next(&view);
  if (r == Result::kPacket) {
    out->header = view.header;
    out->bytes.assign(view.bytes, view.bytes + view.size);
  }
  return r;
}

void PacketFramer::Reset() {
  start_ = end_ = 0;
  failed_ = false;
}

}  // namespace vorn
