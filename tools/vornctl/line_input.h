// Lines of standard input, each held whole but none longer than a bound: a
// line without end (a file of one 20 MB field, or /dev/zero) stops at the
// bound instead of filling memory.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace vornctl {

// The longest input line vornctl takes, without its line end.
inline constexpr size_t kMaxInputLine = 65536;

enum class LineRead { kLine, kEnd, kTooLong };

// The next line of `in` into *line, without its '\n' (a '\r' before it
// stays). kEnd when nothing is left; kTooLong when the line passes `max`
// bytes (what was read of it is dropped).
LineRead ReadLine(std::istream& in, std::string* line, size_t max = kMaxInputLine);

}  // namespace vornctl
