// What makes a file a cache file: its name and its content. Header-only, so
// that tools reading a cache directory apply the very checks the library
// applies, without linking the library's internals.
//
// Name: the file's number as "%d" text followed by ".cache". Content: whole
// packets of streamed writes, back to back, at most 1,048,576 bytes:
//   file   := packet*
//   packet := header(12 bytes, length field at offset 8, mark 0x4E at
//             offset 1) body(length - 12 bytes)
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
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
  // Only what "%d" writes: an optional minus sign, then digits.
  if (digits.front() == '+' || digits.back() < '0' || digits.back() > '9') return false;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

struct CachePacketWalk {
  uint64_t packets = 0;  // whole, well-formed packets from the start
  uint64_t good_bytes = 0;
  const char* fault = nullptr;  // nullptr when the file is whole packets only
};

// Walks a cache file's packets. A file that is not whole packets would put
// the server's stream out of step if it were sent.
inline CachePacketWalk WalkCachePackets(const uint8_t* data, uint64_t size) {
  CachePacketWalk walk;
  if (size > kMaxCacheFileSize) walk.fault = "larger than a send buffer";
  uint64_t at = 0;
  while (walk.fault == nullptr && at < size) {
    if (size - at < kHeaderSize) {
      walk.fault = "ends inside a packet header";
      break;
    }
    PacketHeader h = DecodeHeader(data + at);
    if (h.mark != kProtocolMark) {
      walk.fault = "a packet without the protocol mark";
    } else if (h.length < kHeaderSize) {
      walk.fault = "a packet length below 12";
    } else if (h.length > size - at) {
      walk.fault = "ends inside a packet body";
    } else {
      at += h.length;
      ++walk.packets;
      walk.good_bytes = at;
    }
  }
  return walk;
}

}  // namespace vorn
