#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "support/os.h"

namespace vorn::testing {

void SetEnv(const char* name, const char* value) { ::_putenv_s(name, value); }
// An empty value removes the variable from the C runtime's environment.
void UnsetEnv(const char* name) { ::_putenv_s(name, ""); }
void ReloadTimeZone() { ::_tzset(); }

size_t OpenDescriptors() { return 0; }

bool SetDirectoryChangeTime(const std::string& dir, int64_t sec, int64_t nsec) {
  // Directories open only with backup semantics.
  HANDLE h = ::CreateFileA(dir.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const int64_t t = sec * 10000000 + nsec / 100 + 116444736000000000LL;
  FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  const bool ok = ::SetFileTime(h, nullptr, nullptr, &ft) != 0;
  ::CloseHandle(h);
  return ok;
}

}  // namespace vorn::testing
