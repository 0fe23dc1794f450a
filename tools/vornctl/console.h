// The few things vornctl asks of the operating system itself: standard
// streams that carry bytes as they are, a library that starts quietly,
// whether standard output or error is a terminal, a password file read
// without waiting and a password typed without echo. console_posix.cc and
// console_windows.cc hold the two versions; CMake builds the one of the
// target.
#pragma once

#include <cstddef>
#include <string>

namespace vornctl {

// Standard input and output carry bytes unchanged: CSV lines end in "\n" on
// every system, and a Ctrl-Z byte in the input is data, not an end.
void UseBinaryStandardStreams();

// Keeps the library's start message (Windows prints one when the DLL is
// loaded) out of the results on standard output. Called before the first
// call of the library: the Windows build loads the DLL at that call.
void SilenceLibraryStart();

// True when standard output is a terminal (its text is shown to a person).
bool StandardOutputIsTerminal();
// True when standard error is a terminal that understands "\r" and the
// "erase to the end of the line" sequence.
bool StandardErrorIsTerminal();

// What reading a file of secrets gave.
struct SecretFile {
  enum class Status { kRead, kCannotOpen, kNotRegular };
  Status status = Status::kCannotOpen;
  std::string error;             // why it could not be opened
  bool others_can_read = false;  // users other than the owner may read it
  long bytes = -1;               // bytes read into the buffer; -1 a read error
};

// Opens the file without waiting (a pipe has no writer to wait for), refuses
// anything but a regular file (a pipe, a device, a directory; links are
// followed) and reads at most `size` bytes of it into `buffer`.
SecretFile ReadSecretFile(const std::string& path, char* buffer, size_t size);

// Shows `prompt` on the terminal and reads one line with echo off, storing at
// most `size` bytes of it in `buffer` (the rest of the line is read and
// dropped). Standard input may carry CSV data, so this talks to the terminal
// itself. The bytes stored, or -1 when the process has no terminal.
long ReadLineFromTerminal(const std::string& prompt, char* buffer, size_t size);

}  // namespace vornctl
