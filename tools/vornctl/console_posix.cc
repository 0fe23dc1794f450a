/*
 * Gives the POSIX answers to the console questions. The standard streams and the library start
 * need nothing, and terminals are checked with isatty. Secrets come either from a file opened
 * without blocking or from the controlling terminal read with echo off. ReadSecretFile checks the
 * file's type and read bits on the open descriptor before reading it through ReadUpTo, which
 * retries reads interrupted by a signal.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console.h"

namespace vornctl {

void UseBinaryStandardStreams() {}  // POSIX streams never translate

void SilenceLibraryStart() {}  // the shared library prints nothing when loaded

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// One read() after another until n bytes, the end, or an error (-1).
long ReadUpTo(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

}  // namespace

SecretFile ReadSecretFile(const std::string& path, char* buffer, size_t size) {
  SecretFile file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    file.error = std::strerror(errno);
    return file;
  }
  struct stat st {};
  // fstat on the open descriptor checks the very file that is then read, not whatever the path
  // names by then.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    file.status = SecretFile::Status::kNotRegular;
    return file;
  }
  file.status = SecretFile::Status::kRead;
  // Only the group and other read bits count here; the owner's bits say nothing about who else may
  // read it.
  file.others_can_read = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
  file.bytes = ReadUpTo(fd, buffer, size);
  ::close(fd);
  return file;
}

long ReadLineFromTerminal(const std::string& prompt, char* buffer, size_t size) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  (void)!::write(fd, prompt.data(), prompt.size());
  termios saved{};
  const bool have_terminal = tcgetattr(fd, &saved) == 0;
  if (have_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops input typed ahead of the prompt; when tcgetattr fails the line is still
    // read, with echo left on.
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  size_t n = 0;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') {
    // Bytes past size are read and dropped, so the rest of the line does not stay queued on the
    // terminal, and n never exceeds size.
    if (n < size) buffer[n++] = c;
  }
  c = 0;
  if (have_terminal) tcsetattr(fd, TCSAFLUSH, &saved);
  (void)!::write(fd, "\n", 1);
  ::close(fd);
  return static_cast<long>(n);
}

}  // namespace vornctl
