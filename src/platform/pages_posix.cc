// POSIX pages: anonymous private mappings.
#ifndef _WIN32

#include <sys/mman.h>
#include <unistd.h>

#include "platform/pages.h"
#include "platform/test_faults.h"

namespace vorn::platform {
namespace {

size_t RoundUpToPage(size_t size) {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

}  // namespace

void* MapPages(size_t size) {
  if (TakePageMapFault()) return nullptr;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void UnmapPages(void* data, size_t size) { ::munmap(data, size); }

void DiscardPages(void* data, size_t size) {
  // A private anonymous mapping reads as zeros after MADV_DONTNEED, and the
  // pages stop counting as resident at once.
  ::madvise(data, RoundUpToPage(size), MADV_DONTNEED);
}

}  // namespace vorn::platform

#endif  // _WIN32
