// What makes a file a cache file: its name and its content. Header-only, so
// that tools reading a cache directory apply the very checks the library
// applies, without linking the library's internals.
//
// Name: the file's number as "%d" text followed by ".cache". Content: whole
// packets of streamed writes, back to back, at most 1,048,576 bytes:
//   file   := packet*
//   packet := header(12 bytes: command at offset 0, one of the streamed
//             writes; mark 0x4E at offset 1; length >= 12 at offset 8;
//             reply flag 0 at offset 11) body(length - 12 bytes)
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "transport/packet.h"

namespace vorn {

inline constexpr char kCacheFileSuffix[] = ".cache";
// A cache file holds at most one send buffer.
inline constexpr uint64_t kMaxCacheFileSize = 1048576;

// The number of a cache file name ("-5.cache" is 4294967291), or false for a
// name that is not a signed 32-bit decimal number followed by ".cache".
inline bool ParseCacheFileName(std::string_view name, uint32_t* number) {
  std::string_view suffix(kCacheFileSuffix);
  if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
    return false;
  }
  std::string_view digits = name.substr(0, name.size() - suffix.size());
  // Only what "%d" writes: an optional minus sign, then digits without a
  // leading zero ("0100.cache" and "-0.cache" are no names it writes).
  if (digits.front() == '+' || digits.back() < '0' || digits.back() > '9') return false;
  const std::string_view magnitude = digits.front() == '-' ? digits.substr(1) : digits;
  if (magnitude.size() > 1 && magnitude.front() == '0') return false;
  if (digits == "-0") return false;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

// The commands the send buffer ever holds: the streamed value writes. None
// of them is answered, so replaying them cannot put the answers out of step.
inline bool IsStreamedWriteCommand(uint8_t code) {
  switch (static_cast<Cmd>(code)) {
    case Cmd::kSendMultiPoint:
    case Cmd::kSendSinglePoint:
    case Cmd::kInitMultiPoint:
    case Cmd::kSendMultiStringPoint:
    case Cmd::kSendSingleStringPoint:
    case Cmd::kUpdateStringPointData:
    case Cmd::kSendMultiImagePoint:
    case Cmd::kSendSingleImagePoint:
    case Cmd::kUpdateImagePointData:
      return true;
    default:
      return false;
  }
}

// Checks that bytes, fed in pieces of any size, are whole packets of
// streamed writes and no more than a send buffer holds. Anything else would
// put the server's stream out of step if it were sent: a zero-filled or
// truncated file, a request (answered, so every later answer would belong
// to the call before it), or a packet length that lies. A fault is final.
class CachePacketCheck {
 public:
  // The faults of bytes that stop inside a packet (a file cut short).
  static constexpr const char* kCutInBody = "ends inside a packet body";
  static constexpr const char* kCutInHeader = "ends inside a packet header";
  static constexpr const char* kNoMark = "a packet without the protocol mark";

  // False once a fault is found.
  bool Feed(const uint8_t* data, uint64_t size) {
    while (fault_ == nullptr && size > 0) {
      if (total_ == kMaxCacheFileSize) {
        fault_ = "larger than a send buffer";
        break;
      }
      uint64_t room = std::min(size, kMaxCacheFileSize - total_);
      uint64_t n = 0;
      if (body_left_ > 0) {
        n = std::min(body_left_, room);
        body_left_ -= n;
      } else {
        n = TakeHeader(data, room);
      }
      data += n;
      size -= n;
      total_ += n;
      if (fault_ == nullptr && body_left_ == 0 && header_have_ == kHeaderSize) EndPacket();
    }
    return fault_ == nullptr;
  }
  // After the last bytes: true when they ended where a packet ends.
  bool Finish() {
    if (fault_ == nullptr && body_left_ > 0) fault_ = kCutInBody;
    if (fault_ == nullptr && header_have_ > 0) fault_ = kCutInHeader;
    return fault_ == nullptr;
  }
  // nullptr while the bytes are whole packets of streamed writes.
  const char* fault() const { return fault_; }
  uint64_t packets() const { return packets_; }
  // The bytes of the whole, well-formed packets from the start.
  uint64_t good_bytes() const { return good_bytes_; }

 private:
  // Takes header bytes; once the header is whole, checks it and sets the
  // body still to come. Returns the bytes taken.
  uint64_t TakeHeader(const uint8_t* data, uint64_t size) {
    uint64_t n = std::min<uint64_t>(kHeaderSize - header_have_, size);
    std::memcpy(header_ + header_have_, data, n);
    header_have_ += n;
    if (header_have_ < kHeaderSize) return n;
    PacketHeader h = DecodeHeader(header_);
    if (h.mark != kProtocolMark) {
      fault_ = kNoMark;
    } else if (h.length < kHeaderSize) {
      fault_ = "a packet length below 12";
    } else if (h.reply != 0) {
      fault_ = "a request packet (reply flag set)";
    } else if (!IsStreamedWriteCommand(h.command)) {
      fault_ = "a command that is not a streamed write";
    } else {
      body_left_ = h.length - kHeaderSize;
    }
    return n;
  }
  void EndPacket() {
    header_have_ = 0;
    ++packets_;
    good_bytes_ = total_;
  }

  uint8_t header_[kHeaderSize] = {};
  uint64_t header_have_ = 0;
  uint64_t body_left_ = 0;
  uint64_t total_ = 0;
  uint64_t packets_ = 0;
  uint64_t good_bytes_ = 0;
  const char* fault_ = nullptr;
};

struct CachePacketWalk {
  uint64_t packets = 0;  // whole, well-formed packets from the start
  uint64_t good_bytes = 0;
  const char* fault = nullptr;  // nullptr when the bytes are whole packets only
};

// Checks a whole cache file (or a SendData buffer) held in memory.
inline CachePacketWalk WalkCachePackets(const uint8_t* data, uint64_t size) {
  CachePacketCheck check;
  if (check.Feed(data, size)) check.Finish();
  return CachePacketWalk{check.packets(), check.good_bytes(), check.fault()};
}

}  // namespace vorn
