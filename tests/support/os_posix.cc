/*
 * Gives tests POSIX hooks into the process: environment and time zone changes, a count of open
 * descriptors, a directory timestamp setter, and RunProgram, which forks a child that reads and
 * writes files as its standard streams and waits for its exit status.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "support/os.h"

namespace vorn::testing {

void SetEnv(const char* name, const char* value) { ::setenv(name, value, 1); }
void UnsetEnv(const char* name) { ::unsetenv(name); }
void ReloadTimeZone() { ::tzset(); }

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor opendir
// holds, so the number is only useful compared with another count; it is 0 where the directory
// cannot be opened.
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

int RunProgram(const ProgramRun& run) {
  std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
  for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::setsid();
    const int in = ::open(run.input.c_str(), O_RDONLY);
    const int out = ::open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(run.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const std::string& name : run.unset) ::unsetenv(name.c_str());
    for (const auto& [name, value] : run.set) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(run.program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A normal exit gives its status, and a child killed by a signal gives 128 plus the signal
  // number, so SIGKILL (9) gives 137; a failed exec exits with 127, and -1 means fork or waitpid
  // failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vorn::testing
