// The few operating-system calls the tests make themselves: environment
// variables and a directory's change time. os_posix.cc and os_windows.cc
// hold the two versions; CMake builds the one of the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::testing {

void SetEnv(const char* name, const char* value);
void UnsetEnv(const char* name);
// Re-reads TZ after SetEnv/UnsetEnv changed it.
void ReloadTimeZone();

// The number of the process's open file descriptors (sockets included), or
// 0 where there is no such count: Windows sockets are handles.
size_t OpenDescriptors();

// Sets the time of the last change of a directory's entries. False on failure.
bool SetDirectoryChangeTime(const std::string& dir, int64_t sec, int64_t nsec);

}  // namespace vorn::testing
