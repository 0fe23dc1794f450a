// A helper program run as a child process: the test reads its standard
// output line by line and can kill it the way a watchdog or a crash ends a
// process, SIGKILL on POSIX and TerminateProcess on Windows. Neither lets the
// child run one more instruction: what it had not handed to the operating
// system is gone.
//
//   ChildProcess child;
//   ASSERT_TRUE(child.Start(path, {"127.0.0.1", "5000"}));
//   std::string line;
//   while (child.ReadLine(&line)) ...
//   child.Kill();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Kills the child if it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `args`, its standard output a pipe to this process.
  bool Start(const std::string& program, const std::vector<std::string>& args);
  // The next line of the child's output without its line end; false once the
  // output has ended (the child exited or was killed) and no line is left.
  bool ReadLine(std::string* line);
  // Ends the child at once and reaps it.
  void Kill();
  // Waits for the child to end by itself and reaps it: its exit status, 128
  // + the signal that ended it, or -1 when there is no child.
  int Wait();

 private:
  // A pid or a process HANDLE, and a descriptor or HANDLE of the pipe's
  // reading end.
  intptr_t process_ = -1;
  intptr_t output_ = -1;
  std::string pending_;
};

}  // namespace vorn::testing
