// POSIX: the library's reference to its own shared object.
#ifndef _WIN32

#include <dlfcn.h>

#include "platform/threads.h"

namespace vorn::platform {

void* HoldModule() {
  // dlopen of the object this code is in, already loaded: one more
  // reference. Null when the code is part of a program (tests, the
  // devserver), which is never unloaded.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&HoldModule), &info) == 0 || info.dli_fname == nullptr) {
    return nullptr;
  }
  return ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace vorn::platform

#endif  // _WIN32
