// Bit reader of the Basic Data stream.
//
// Bits are taken from each byte most significant bit first, bytes in order;
// a multi-bit value is assembled most significant bit first.
//
// Reading past the end never fails, it reads zeros, with two shapes:
//  - Read(n): a read that needs bits beyond the end returns 0 as a whole (the
//    bits it already took from the last byte are lost) and leaves the reader at
//    the end, so every later read returns 0 too.
//  - Peek/Skip (code-tree decoding): bits beyond the end read as 0 and are not
//    consumed; the position never passes the end.
//
// The reader works on a padded copy of the stream: kPadding zero bytes must
// follow the last data byte, so a Peek is one unaligned 8-byte load with no
// bounds test, and the padding supplies the zeros past the end.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn::codec {

class BitReader {
 public:
  static constexpr size_t kPadding = 8;
  // Widest Peek: a load of 8 bytes keeps at least 57 bits after the shift.
  static constexpr unsigned kMaxPeekBits = 57;

  // REQUIRES: data[0, byte_count + kPadding) readable, the last kPadding
  // bytes zero, for the life of the reader.
  BitReader(const uint8_t* data, size_t byte_count) : data_(data), end_(uint64_t{byte_count} * 8) {}

  // The next n bits (0 <= n <= kMaxPeekBits) without consuming them; bits
  // past the end are zeros.
  uint64_t Peek(unsigned n) const {
    uint64_t w = LoadBigEndian64(data_ + (pos_ >> 3)) << (pos_ & 7);
    // Two shifts so that n = 0 yields 0 without a shift by 64.
    return (w >> 1) >> (63 - n);
  }

  // Consumes n bits, stopping at the end.
  void Skip(unsigned n) { pos_ = std::min(pos_ + n, end_); }

  // The next n bits (0 <= n <= 32) as a number; 0 and the reader moved to the
  // end when fewer than n bits are left.
  uint32_t Read(unsigned n) {
    if (pos_ + n > end_) {
      pos_ = end_;
      return 0;
    }
    uint32_t v = static_cast<uint32_t>(Peek(n));
    pos_ += n;
    return v;
  }

  uint64_t bit_position() const { return pos_; }
  bool at_end() const { return pos_ == end_; }

 private:
  static uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }

  const uint8_t* data_;
  uint64_t pos_ = 0;
  uint64_t end_;
};

}  // namespace vorn::codec
