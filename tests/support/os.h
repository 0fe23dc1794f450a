// The few operating-system calls the tests make themselves: environment
// variables, a directory's change time and running a program. os_posix.cc and os_windows.cc
// hold the two versions; CMake builds the one of the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// How a program is run: its arguments, the environment variables taken away
// and set (the rest is inherited), and the files of its standard streams.
struct ProgramRun {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> unset;
  std::map<std::string, std::string> set;
  std::string input, output, error;
};

// Runs the program to its end without a terminal (a new session on POSIX, no
// console on Windows), so it can never stop at a prompt. Its exit status,
// 128 + the signal that ended it, or -1 when it could not be started.
int RunProgram(const ProgramRun& run);

}  // namespace vorn::testing
