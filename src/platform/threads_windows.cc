// Windows: the library's reference to its own module.
#ifdef _WIN32

#include <windows.h>

#include "platform/threads.h"

namespace vorn::platform {

void* HoldModule() {
  // The module this code is in, pinned: it stays until the process ends.
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(&HoldModule), &module)) {
    return nullptr;
  }
  return module;
}

}  // namespace vorn::platform

#endif  // _WIN32
