#include "password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "failure.h"
#include "session.h"
#include "shown_text.h"

namespace vornctl {
namespace {

// Writes that the compiler may not leave out because the bytes are dead.
void Wipe(char* p, size_t n) {
  volatile char* v = p;
  while (n-- > 0) *v++ = 0;
}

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

Password::~Password() { Wipe(bytes_, sizeof bytes_); }

// An option given on the command line beats the environment.
void Password::Read(const Settings& s) {
  if (!s.password_file.empty()) {
    FromFile(s.password_file);
  } else if (const char* env = std::getenv("VORN_PASSWORD")) {
    FromEnvironment(env);
  } else {
    FromPrompt(s.user);
  }
}

bool Password::KeepFirstLine(size_t n) {
  const char* end = static_cast<const char*>(std::memchr(bytes_, '\n', n));
  size_t length = end ? static_cast<size_t>(end - bytes_) : n;
  if (!end && n > kMaxBytes) return false;
  while (length > 0 && bytes_[length - 1] == '\r') --length;
  Wipe(bytes_ + length, sizeof bytes_ - length);
  return true;
}

void Password::FromEnvironment(const char* value) {
  const size_t n = std::strlen(value);
  if (n > kMaxBytes) {
    throw UsageError("VORN_PASSWORD is longer than " + std::to_string(kMaxBytes) + " bytes");
  }
  std::memcpy(bytes_, value, n);  // whole, as it was set
}

// The file is opened without waiting (a pipe has no writer to wait for) and
// must be a regular file: a pipe, a device such as /dev/zero or a directory
// is refused. Links are followed (secrets are often mounted as links).
void Password::FromFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    throw UsageError("cannot read a password from " + Quoted(path) + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw UsageError("the password file " + Quoted(path) + " is not a regular file");
  }
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    std::fprintf(stderr, "vornctl: warning: other users can read the password file %s\n",
                 Quoted(path).c_str());
  }
  // One byte past the longest password tells a longer first line.
  const long n = ReadUpTo(fd, bytes_, kMaxBytes + 1);
  ::close(fd);
  if (n <= 0 || !KeepFirstLine(static_cast<size_t>(n))) {
    Wipe(bytes_, sizeof bytes_);
    throw UsageError(
        "cannot read a password from " + Quoted(path) +
        (n <= 0 ? "" : ": its first line is longer than " + std::to_string(kMaxBytes) + " bytes"));
  }
}

// Reads a line from the terminal with echo off. Standard input may carry CSV
// data, so the prompt talks to /dev/tty itself.
void Password::FromPrompt(const std::string& user) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    throw UsageError("no password for " + Quoted(user) +
                     ": set VORN_PASSWORD, use --password-file or run from a terminal");
  }
  const std::string prompt = "password for " + Escaped(user) + ": ";
  (void)!::write(fd, prompt.data(), prompt.size());
  termios saved{};
  const bool have_terminal = tcgetattr(fd, &saved) == 0;
  if (have_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  size_t n = 0;
  char c;
  // Bytes past the longest password are read and dropped, up to the line end.
  while (::read(fd, &c, 1) == 1 && c != '\n') {
    if (n <= kMaxBytes) bytes_[n++] = c;
  }
  c = 0;
  if (have_terminal) tcsetattr(fd, TCSAFLUSH, &saved);
  (void)!::write(fd, "\n", 1);
  ::close(fd);
  if (!KeepFirstLine(n)) {
    Wipe(bytes_, sizeof bytes_);
    throw UsageError("the password is longer than " + std::to_string(kMaxBytes) + " bytes");
  }
}

}  // namespace vornctl
