// A caller array with guard bytes behind it, for tests that check that the
// library never writes past the elements it was given. The array and its
// guard are one heap block, so AddressSanitizer also sees any access beyond
// the guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vorn::testing {

template <class T>
class GuardedArray {
 public:
  static constexpr size_t kGuardBytes = 256;
  static constexpr uint8_t kGuardByte = 0xA5;

  // `count` elements filled with `fill`, then the guard.
  explicit GuardedArray(size_t count, uint8_t fill = 0x5A)
      : count_(count), block_(std::make_unique<uint8_t[]>(Bytes() + kGuardBytes)) {
    std::memset(block_.get(), fill, Bytes());
    std::memset(block_.get() + Bytes(), kGuardByte, kGuardBytes);
  }

  T* data() { return reinterpret_cast<T*>(block_.get()); }
  T& operator[](size_t i) { return data()[i]; }
  size_t size() const { return count_; }

  bool GuardIntact() const {
    for (size_t i = 0; i < kGuardBytes; ++i) {
      if (block_[Bytes() + i] != kGuardByte) return false;
    }
    return true;
  }
  // True when every byte of element i equals b.
  bool ElementIs(size_t i, uint8_t b) const {
    const uint8_t* p = block_.get() + i * sizeof(T);
    for (size_t k = 0; k < sizeof(T); ++k) {
      if (p[k] != b) return false;
    }
    return true;
  }

 private:
  size_t Bytes() const { return count_ * sizeof(T); }

  size_t count_;
  std::unique_ptr<uint8_t[]> block_;
};

}  // namespace vorn::testing
