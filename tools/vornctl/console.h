// The few things vornctl asks of the operating system itself: standard
// streams that carry bytes as they are, a library that starts quietly,
// whether standard error is a terminal that takes a progress line, and a
// password typed without echo. console_posix.cc and console_windows.cc hold
// the two versions; CMake builds the one of the target.
#pragma once

#include <optional>
#include <string>

namespace vornctl {

// Standard input and output carry bytes unchanged: CSV lines end in "\n" on
// every system, and a Ctrl-Z byte in the input is data, not an end.
void UseBinaryStandardStreams();

// Keeps the library's start message (Windows prints one when the DLL is
// loaded) out of the results on standard output. Called before the first
// call of the library: the Windows build loads the DLL at that call.
void SilenceLibraryStart();

// True when standard error is a terminal that understands "\r" and the
// "erase to the end of the line" sequence.
bool StandardErrorIsTerminal();

// Shows `prompt` on the terminal and reads one line with echo off. Standard
// input may carry CSV data, so this talks to the terminal itself. nullopt when
// the process has no terminal.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

}  // namespace vornctl
