// Times on the command line and in output: seconds since 1970 UTC, or
// ISO-8601 UTC text ("2026-12-13T18:00:00Z").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornctl {

// Accepts a decimal number of seconds, or YYYY-MM-DD, optionally followed by
// 'T' or ' ' and HH:MM[:SS], optionally ending in 'Z' or "+00:00". Anything
// else, or a time outside 1970 .. 2106, gives nullopt.
std::optional<int64_t> ParseTime(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatIsoTime(int64_t seconds);

}  // namespace vornctl
