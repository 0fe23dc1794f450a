#include "devserver/packet_framer.h"

namespace vorn::dev {

void PacketFramer::Feed(const uint8_t* data, size_t size) {
  if (failed_ || size == 0) return;
  // Drop the consumed front before growing, so the buffer stays about one
  // packet long however long the stream runs.
  if (start_ > 0 && start_ >= buf_.size() / 2) {
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buf_.insert(buf_.end(), data, data + size);
}

PacketFramer::Result PacketFramer::Next(Frame* out) {
  if (failed_) return Result::kMalformed;
  const size_t avail = buf_.size() - start_;
  if (avail < kHeaderSize) return Result::kNeedMore;
  const uint8_t* p = buf_.data() + start_;
  PacketHeader h = DecodeHeader(p);
  if (h.length < kHeaderSize || h.mark != kProtocolMark) {
    failed_ = true;
    return Result::kMalformed;
  }
  if (avail < h.length) return Result::kNeedMore;
  out->header = h;
  out->bytes.assign(p, p + h.length);
  start_ += h.length;
  return Result::kPacket;
}

}  // namespace vorn::dev
