// Little-endian encoding of packet bodies: the one writer and the one reader
// used for every request, reply, cache file and history block.
//
// Body grammar shared by all commands:
//   u8/u16/u32/u64  little-endian unsigned integers
//   i16/i32         two's complement, little-endian
//   f64             IEEE 754 double, little-endian
//   wire string     u16 byte count, then the bytes, no NUL
//
// The writer is bounded by the buffer it is given; the reader never reads past
// the body it was given. Both keep a sticky failure flag: after the first
// overflow or short read every further call does nothing (reads give zeros),
// so a codec can run a whole field list and test ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorn {

inline void EncodeFixed16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void EncodeFixed32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void EncodeFixed64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t DecodeFixed16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t DecodeFixed32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t DecodeFixed64(const uint8_t* p) {
  return static_cast<uint64_t>(DecodeFixed32(p)) |
         (static_cast<uint64_t>(DecodeFixed32(p + 4)) << 32);
}
inline uint64_t DoubleBits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
inline double BitsDouble(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Length of the text in a fixed char field: up to the first NUL, or the whole
// field when it holds none.
inline size_t FieldLength(const char* field, size_t field_size) {
  const void* nul = std::memchr(field, 0, field_size);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : field_size;
}
inline std::string_view FieldText(const char* field, size_t field_size) {
  return {field, FieldLength(field, field_size)};
}
// True when the caller's NUL-terminated text fits a field of field_size bytes
// with its NUL. Names that select something must fit: a cut name would
// address another object.
inline bool FitsField(const char* text, size_t field_size) {
  return text != nullptr && ::strnlen(text, field_size) < field_size;
}
// Copies a text into a fixed field, cut to leave room for the NUL, and
// zero-fills the rest of the field.
inline void CopyToField(char* field, size_t field_size, std::string_view text) {
  size_t n = text.size() < field_size ? text.size() : field_size - 1;
  if (n > 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, field_size - n);
}
// Copies bytes into a field that may be used to its full width (a string
// value's text, raw data): no room is kept for a NUL, anything longer than
// the field is cut to it, and the rest of the field is zero-filled.
inline void CopyToFullField(char* field, size_t field_size, std::string_view bytes) {
  size_t n = bytes.size() < field_size ? bytes.size() : field_size;
  if (n > 0) std::memcpy(field, bytes.data(), n);
  std::memset(field + n, 0, field_size - n);
}

class WireWriter {
 public:
  WireWriter(uint8_t* buf, size_t capacity) : buf_(buf), cap_(capacity) {}

  void U8(uint8_t v) {
    if (uint8_t* p = Reserve(1)) p[0] = v;
  }
  void U16(uint16_t v) {
    if (uint8_t* p = Reserve(2)) EncodeFixed16(p, v);
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    if (uint8_t* p = Reserve(4)) EncodeFixed32(p, v);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    if (uint8_t* p = Reserve(8)) EncodeFixed64(p, v);
  }
  void F64(double v) { U64(DoubleBits(v)); }
  void Bytes(const void* data, size_t n) {
    if (uint8_t* p = Reserve(n)) {
      if (n) std::memcpy(p, data, n);
    }
  }
  void Zeros(size_t n) {
    if (uint8_t* p = Reserve(n)) std::memset(p, 0, n);
  }
  // Wire string: the length travels as its low 16 bits.
  void Str(std::string_view s) {
    U16(static_cast<uint16_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  // Wire string of the text held in a fixed field.
  void FieldStr(const char* field, size_t field_size) { Str(FieldText(field, field_size)); }

  // Space for n bytes at the end, or nullptr (and failure) when it would not fit.
  uint8_t* Reserve(size_t n) {
    if (failed_ || n > cap_ - size_) {
      failed_ = true;
      return nullptr;
    }
    uint8_t* p = buf_ + size_;
    size_ += n;
    return p;
  }
  void PatchU16(size_t offset, uint16_t v) {
    if (offset + 2 <= size_) EncodeFixed16(buf_ + offset, v);
  }

  bool ok() const { return !failed_; }
  size_t size() const { return size_; }
  size_t capacity() const { return cap_; }
  uint8_t* data() const { return buf_; }
  void Truncate(size_t n) {
    if (n <= size_) size_ = n;
    failed_ = false;
  }

 private:
  uint8_t* buf_;
  size_t cap_;
  size_t size_ = 0;
  bool failed_ = false;
};

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    return p ? DecodeFixed16(p) : 0;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return p ? DecodeFixed32(p) : 0;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() {
    const uint8_t* p = Take(8);
    return p ? DecodeFixed64(p) : 0;
  }
  double F64() { return BitsDouble(U64()); }
  // A wire string; empty (and failure) when its bytes run past the body.
  std::string_view Str() {
    uint16_t n = U16();
    const uint8_t* p = Take(n);
    return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
  }
  // A wire string into a fixed, NUL-terminated field: cut to field_size - 1
  // bytes, the rest of the field zero-filled.
  void StrToField(char* field, size_t field_size) { CopyToField(field, field_size, Str()); }
  // Copies n raw bytes; zeros on a short body.
  void Bytes(void* out, size_t n) {
    const uint8_t* p = Take(n);
    if (p) {
      if (n) std::memcpy(out, p, n);
    } else if (n) {
      std::memset(out, 0, n);
    }
  }
  void Skip(size_t n) { Take(n); }
  // n bytes in place, or nullptr (and failure) when the body is shorter.
  const uint8_t* Take(size_t n) {
    if (failed_ || n > static_cast<size_t>(end_ - p_)) {
      failed_ = true;
      return nullptr;
    }
    const uint8_t* p = p_;
    p_ += n;
    return p;
  }

  bool ok() const { return !failed_; }
  void Fail() { failed_ = true; }
  size_t remaining() const { return failed_ ? 0 : static_cast<size_t>(end_ - p_); }
  const uint8_t* position() const { return p_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  bool failed_ = false;
};

}  // namespace vorn
