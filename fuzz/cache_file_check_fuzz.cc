// Fuzz target of the cache-file check: arbitrary bytes as the content of a
// cache file.
//
// Input: one byte choosing the size of the pieces the check is fed in (a
// file is read in chunks that may split a packet anywhere), then the file.
// The check fed in pieces must agree with the check of the whole; bytes it
// passes must be whole packets of streamed writes, walked header by header,
// and what it counts as good must end at a packet boundary.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "transport/cache_format.h"

namespace {

// Walks packet headers from the start up to `end`: true when they land
// exactly on it, each one a streamed write.
bool WholeWritesUpTo(const uint8_t* data, uint64_t end) {
  uint64_t at = 0;
  while (at < end) {
    if (end - at < vorn::kHeaderSize) return false;
    vorn::PacketHeader h = vorn::DecodeHeader(data + at);
    if (h.mark != vorn::kProtocolMark || h.length < vorn::kHeaderSize || h.reply != 0 ||
        !vorn::IsStreamedWriteCommand(h.command) || h.length > end - at) {
      return false;
    }
    at += h.length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint64_t piece = 1 + data[0];
  const uint64_t n = size - 1;
  // A copy of exactly the file's size, so reading past it is caught.
  std::unique_ptr<uint8_t[]> file(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(file.get(), data + 1, n);

  vorn::CachePacketWalk whole = vorn::WalkCachePackets(file.get(), n);
  vorn::CachePacketCheck check;
  for (uint64_t at = 0; at < n; at += piece) {
    if (!check.Feed(file.get() + at, std::min(piece, n - at))) break;
  }
  check.Finish();
  if (check.fault() != whole.fault || check.packets() != whole.packets ||
      check.good_bytes() != whole.good_bytes) {
    std::abort();
  }
  if (whole.good_bytes > n || !WholeWritesUpTo(file.get(), whole.good_bytes)) std::abort();
  if (whole.fault == nullptr && (whole.good_bytes != n || n > vorn::kMaxCacheFileSize)) {
    std::abort();
  }
  if (whole.fault != nullptr && whole.good_bytes == n && n <= vorn::kMaxCacheFileSize &&
      WholeWritesUpTo(file.get(), n)) {
    std::abort();  // whole writes reported as a fault
  }
  return 0;
}
