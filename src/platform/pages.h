// Memory taken from the system in whole pages, for the large buffers of a
// proxy: a page costs resident memory only once it is written, and the pages
// of a drained buffer can be given back without freeing the buffer. A proxy
// that has never streamed, or has streamed and gone quiet, so holds almost
// none of its buffers' memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::platform {

// Maps `size` bytes of zeroed pages; null when the system has none.
void* MapPages(size_t size);
void UnmapPages(void* data, size_t size);
// Gives the memory of [data, data + size) back to the system; the range
// stays usable and reads as zeros afterwards. `data` must be page-aligned.
void DiscardPages(void* data, size_t size);

// An owned run of mapped pages. Empty (null) when default-constructed or
// when the mapping failed.
class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(size_t size)
      : data_(static_cast<uint8_t*>(MapPages(size))), size_(data_ != nullptr ? size : 0) {}
  ~PageBuffer() {
    if (data_ != nullptr) UnmapPages(data_, size_);
  }
  PageBuffer(PageBuffer&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  PageBuffer& operator=(PageBuffer&& o) noexcept {
    if (this != &o) {
      this->~PageBuffer();
      data_ = o.data_;
      size_ = o.size_;
      o.data_ = nullptr;
      o.size_ = 0;
    }
    return *this;
  }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  uint8_t* get() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Gives back the memory of the first `used` bytes (rounded up to whole
  // pages); they read as zeros afterwards.
  void Discard(size_t used) {
    if (data_ != nullptr && used > 0) DiscardPages(data_, used < size_ ? used : size_);
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vorn::platform
