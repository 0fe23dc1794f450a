#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>

#include "support/os.h"

namespace vorn::testing {

void SetEnv(const char* name, const char* value) { ::setenv(name, value, 1); }
void UnsetEnv(const char* name) { ::unsetenv(name); }
void ReloadTimeZone() { ::tzset(); }

size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

bool SetDirectoryChangeTime(const std::string& dir, int64_t sec, int64_t nsec) {
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), static_cast<long>(nsec)}};
  return ::utimensat(AT_FDCWD, dir.c_str(), times, 0) == 0;
}

}  // namespace vorn::testing
