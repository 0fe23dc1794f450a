// Cuts a received byte stream into packets. It does no I/O: the owner puts
// whatever a receive gave into it and pulls whole packets out. The client's
// proxy and the devserver (and the test peers) frame with this one class, so
// both sides agree on what a packet is and on what ends a stream.
//
// Framing rule: a packet is a 12-byte header followed by (packet length - 12)
// body bytes. A header whose packet length is below 12 cannot frame anything
// that follows: the stream cannot be resynchronised, so the framer stays
// failed until Reset() and the owner closes the connection. The framer reads
// no other header field; what a command, mark or flag means is its owner's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pages.h"
#include "transport/packet.h"

namespace vorn {

// One packet inside the framer's buffer, valid until the framer is next
// given bytes or reset.
struct PacketView {
  PacketHeader header;
  const uint8_t* bytes = nullptr;  // header and body as they arrived
  size_t size = 0;

  const uint8_t* body() const { return bytes + kHeaderSize; }
  size_t body_size() const { return size - kHeaderSize; }
};

// One packet copied out of the framer.
struct Frame {
  PacketHeader header;
  std::vector<uint8_t> bytes;  // header and body as they arrived

  const uint8_t* body() const { return bytes.data() + kHeaderSize; }
  size_t body_size() const { return bytes.size() - kHeaderSize; }
};

class PacketFramer {
 public:
  enum class Result { kPacket, kNeedMore, kMalformed };

  // Room for `n` more bytes behind those held: a receive writes into it and
  // Commit() then counts what it wrote. Invalidates earlier views.
  uint8_t* Space(size_t n);
  void Commit(size_t n);
  // Space, copy and Commit in one.
  void Feed(const uint8_t* data, size_t size);

  // Takes the next whole packet out of the bytes held.
  Result Next(PacketView* out);
  Result Next(Frame* out);

  // Forgets every byte held and a failure: for a new connection.
  void Reset();
  // Gives the buffer's memory back when no byte is held (a quiet connection).
  void ReleaseMemory();
  bool failed() const { return failed_; }
  // Some bytes are held that no packet has taken yet.
  bool holding() const { return end_ > start_; }

 private:
  void Grow(size_t needed);

  platform::PageBuffer buf_;
  size_t start_ = 0;  // first byte not yet handed out
  size_t end_ = 0;    // one past the last byte held
  bool failed_ = false;
};

}  // namespace vorn
