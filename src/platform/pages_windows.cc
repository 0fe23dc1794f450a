// Windows pages: committed virtual memory, which is given physical pages only
// once written.
#ifdef _WIN32

#include <windows.h>

#include "platform/pages.h"
#include "platform/test_faults.h"

namespace vorn::platform {

void* MapPages(size_t size) {
  if (TakePageMapFault()) return nullptr;
  return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapPages(void* data, size_t /*size*/) { ::VirtualFree(data, 0, MEM_RELEASE); }

void DiscardPages(void* data, size_t size) {
  // Decommitting frees the physical pages; committing again gives zeroed
  // pages that cost nothing until written. Whole pages only: the range is
  // rounded out by the system.
  ::VirtualFree(data, size, MEM_DECOMMIT);
  ::VirtualAlloc(data, size, MEM_COMMIT, PAGE_READWRITE);
}

}  // namespace vorn::platform

#endif  // _WIN32
