#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "console.h"

namespace vornctl {

void UseBinaryStandardStreams() {}  // POSIX streams never translate

void SilenceLibraryStart() {}  // the shared library prints nothing when loaded

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  (void)!write(fd, prompt.data(), prompt.size());
  termios saved{};
  const bool have_terminal = tcgetattr(fd, &saved) == 0;
  if (have_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  if (have_terminal) tcsetattr(fd, TCSAFLUSH, &saved);
  (void)!write(fd, "\n", 1);
  close(fd);
  return line;
}

}  // namespace vornctl
