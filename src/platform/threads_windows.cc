// Windows: the library's reference to its own module.
#ifdef _WIN32

#include <windows.h>

#include "platform/threads.h"

namespace vorn::platform {

void* HoldModule() {
  // The module this code is in, with its reference count raised by one.
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&HoldModule), &module)) {
    return nullptr;
  }
  return module;
}

void ReleaseModule(void* held) { ::FreeLibrary(static_cast<HMODULE>(held)); }

}  // namespace vorn::platform

#endif  // _WIN32
