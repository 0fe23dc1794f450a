// Cuts a received byte stream into packets. It does no I/O: the caller feeds
// whatever recv() returned and pulls whole packets out.
//
// Framing rules (the devserver and the scripted peer both apply them):
//   - a packet is a 12-byte header followed by (packet length - 12) body bytes;
//   - a header whose packet length is below 12 or whose protocol mark is not
//     0x4E is malformed: the stream cannot be resynchronised, so the framer
//     stays failed and the owner closes the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/packet.h"

namespace vorn::dev {

// One packet as received: the decoded header, the body and the exact bytes.
struct Frame {
  PacketHeader header;
  std::vector<uint8_t> bytes;  // header and body as they arrived

  const uint8_t* body() const { return bytes.data() + kHeaderSize; }
  size_t body_size() const { return bytes.size() - kHeaderSize; }
};

class PacketFramer {
 public:
  enum class Result { kPacket, kNeedMore, kMalformed };

  void Feed(const uint8_t* data, size_t size);
  // Takes the next whole packet out of the fed bytes.
  Result Next(Frame* out);

 private:
  std::vector<uint8_t> buf_;
  size_t start_ = 0;  // first byte not yet handed out
  bool failed_ = false;
};

// A request expects an answer when its reply flag is set. The numeric update
// 0x45 is the one value write that travels with reply flag 0 and is answered
// all the same; the other writes are streamed and never answered.
inline bool ExpectsAnswer(const PacketHeader& h) {
  return h.reply != 0 || h.command == static_cast<uint8_t>(Cmd::kUpdatePointData);
}

}  // namespace vorn::dev
