#include "transport/packet.h"

namespace vorn {

const char* CommandName(uint8_t code) {
  switch (code) {
#define VORN_CMD_NAME(c, name) \
  case c:                      \
    return #name;
    VORN_COMMANDS(VORN_CMD_NAME)
#undef VORN_CMD_NAME
    default:
      return nullptr;
  }
}

size_t WholePacketsWithin(const uint8_t* data, size_t size, size_t limit) {
  if (size <= limit) return size;
  size_t cut = 0;
  while (size - cut >= kHeaderSize) {
    size_t length = DecodeFixed16(data + cut + 8);
    if (length < kHeaderSize || cut + length > limit) break;
    cut += length;
  }
  return cut > 0 ? cut : limit;
}

}  // namespace vorn
