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

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A console takes the progress line's sequences once asked to.
bool StandardErrorIsTerminal() {
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || !::GetConsoleMode(err, &mode)) return false;
  return ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The file's access list says who else may read it; that is not looked into.
SecretFile ReadSecretFile(const std::string& path, char* buffer, size_t size) {
  SecretFile file;
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    file.error = "Windows error " + std::to_string(::GetLastError());
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    file.status = SecretFile::Status::kNotRegular;
    return file;
  }
  file.status = SecretFile::Status::kRead;
  size_t got = 0;
  DWORD n = 0;
  while (got < size && ::ReadFile(h, buffer + got, static_cast<DWORD>(size - got), &n, nullptr) &&
         n > 0) {
    got += n;
  }
  file.bytes = static_cast<long>(got);
  ::CloseHandle(h);
  return file;
}

// The console's own input and output (CONIN$, CONOUT$), whatever standard
// input and output were redirected to.
long ReadLineFromTerminal(const std::string& prompt, char* buffer, size_t size) {
  HANDLE in = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  DWORD saved = 0;
  if (in == INVALID_HANDLE_VALUE) return -1;
  if (!::GetConsoleMode(in, &saved)) {
    ::CloseHandle(in);
    return -1;
  }
  HANDLE out = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  if (out != INVALID_HANDLE_VALUE) {
    ::WriteConsoleA(out, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
  }
  ::SetConsoleMode(in, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  size_t n = 0;
  char c;
  DWORD got = 0;
  while (::ReadConsoleA(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    if (n < size) buffer[n++] = c;
  }
  c = 0;
  ::SetConsoleMode(in, saved);
  if (out != INVALID_HANDLE_VALUE) {
    ::WriteConsoleA(out, "\r\n", 2, &written, nullptr);
    ::CloseHandle(out);
  }
  ::CloseHandle(in);
  return static_cast<long>(n);
}

}  // namespace vornctl
