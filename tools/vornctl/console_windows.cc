#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace vornctl {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

// VORN_LOG is read when the DLL loads; vornctl routes the library's messages
// itself once it runs (none, or standard error with --verbose).
void SilenceLibraryStart() { _putenv_s("VORN_LOG", "off"); }

// A console takes the progress line's sequences once asked to.
bool StandardErrorIsTerminal() {
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || !::GetConsoleMode(err, &mode)) return false;
  return ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The console's own input and output (CONIN$, CONOUT$), whatever standard
// input and output were redirected to.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
  HANDLE in = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  DWORD saved = 0;
  if (in == INVALID_HANDLE_VALUE) return std::nullopt;
  if (!::GetConsoleMode(in, &saved)) {
    ::CloseHandle(in);
    return std::nullopt;
  }
  HANDLE out = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  if (out != INVALID_HANDLE_VALUE) {
    ::WriteConsoleA(out, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
  }
  ::SetConsoleMode(in, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::string line;
  char c;
  DWORD got = 0;
  while (::ReadConsoleA(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  ::SetConsoleMode(in, saved);
  if (out != INVALID_HANDLE_VALUE) {
    ::WriteConsoleA(out, "\r\n", 2, &written, nullptr);
    ::CloseHandle(out);
  }
  ::CloseHandle(in);
  return line;
}

}  // namespace vornctl
