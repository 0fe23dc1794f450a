/*
 * Runs a helper program with its standard output piped back, through CreateProcessA on Windows and
 * through fork and execv elsewhere. Start stores the process and the pipe's reading end in
 * process_ and output_. ReadLine gathers raw reads in pending_ and hands out one line at a time.
 * Kill and Wait each reap the child and set process_ to -1, so the destructor's Kill does nothing
 * after either and the child is reaped only once. The destructor then closes the reading end.
 */
#include "support/child_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vorn::testing {

#ifdef _WIN32

namespace {

HANDLE Native(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// A path as Windows takes it: "/a/b" of the build machine is drive Z under
// Wine, and the separators are backslashes.
std::string WindowsPath(std::string path) {
  // An absolute POSIX path gets the Z: drive, e.g. "/tmp/helper" becomes "Z:\tmp\helper".
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  // Both pipe ends start inheritable so the child can receive the writing end; the reading end is
  // made non-inheritable right after, so the child does not hold it.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::string path = WindowsPath(program);
  std::string command = "\"" + path + "\"";
  for (const std::string& a : args) command += " \"" + a + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  // Standard error and input are this process's own; only standard output is redirected.
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  const bool started = ::CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &si, &pi) != 0;
  ::CloseHandle(write_end);
  if (!started) {
    ::CloseHandle(read_end);
    return false;
  }
  ::CloseHandle(pi.hThread);
  process_ = reinterpret_cast<intptr_t>(pi.hProcess);
  output_ = reinterpret_cast<intptr_t>(read_end);
  return true;
}

bool ChildProcess::ReadLine(std::string* line) {
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      // A CRLF line end is stripped too, so both platforms return the same text.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      pending_.erase(0, end + 1);
      return true;
    }
    char buf[4096];
    DWORD got = 0;
    // A failed read or a read of zero bytes ends the output; a partial line still in pending_ is
    // not returned.
    if (output_ == -1 || !::ReadFile(Native(output_), buf, sizeof buf, &got, nullptr) || got == 0) {
      return false;
    }
    pending_.append(buf, got);
  }
}

void ChildProcess::Kill() {
  if (process_ == -1) return;
  ::TerminateProcess(Native(process_), 9);
  ::WaitForSingleObject(Native(process_), INFINITE);
  ::CloseHandle(Native(process_));
  process_ = -1;
}

int ChildProcess::Wait() {
  if (process_ == -1) return -1;
  DWORD code = 0;
  ::WaitForSingleObject(Native(process_), INFINITE);
  const bool known = ::GetExitCodeProcess(Native(process_), &code) != 0;
  ::CloseHandle(Native(process_));
  process_ = -1;
  return known ? static_cast<int>(code) : -1;
}

ChildProcess::~ChildProcess() {
  Kill();
  if (output_ != -1) ::CloseHandle(Native(output_));
}

#else

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::vector<char*> argv;
  // argv is built before fork, so between fork and exec the child only calls dup2, close, execv
  // and _exit.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return false;
  }
  process_ = pid;
  output_ = fds[0];
  return true;
}

bool ChildProcess::ReadLine(std::string* line) {
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    char buf[4096];
    ssize_t got = output_ == -1 ? 0 : ::read(static_cast<int>(output_), buf, sizeof buf);
    // A read interrupted by a signal is retried instead of ending the output.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    pending_.append(buf, static_cast<size_t>(got));
  }
}

void ChildProcess::Kill() {
  if (process_ == -1) return;
  ::kill(static_cast<pid_t>(process_), SIGKILL);
  int status = 0;
  // waitpid is retried when a signal interrupts it, so the child is reaped.
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
  }
  process_ = -1;
}

int ChildProcess::Wait() {
  if (process_ == -1) return -1;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
  }
  process_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

ChildProcess::~ChildProcess() {
  Kill();
  if (output_ != -1) ::close(static_cast<int>(output_));
}

#endif

}  // namespace vorn::testing
