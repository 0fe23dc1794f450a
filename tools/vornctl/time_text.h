// Times on the command line and in output: seconds since 1970 UTC, or
// ISO-8601 UTC text ("2026-12-13T18:00:00Z"), read and written as the
// devserver's seed files have them.
#pragma once

#include "text/utc_time.h"

namespace vornctl {

// Accepts a decimal number of seconds, or YYYY-MM-DD, optionally followed by
// 'T' or ' ' and HH:MM[:SS], optionally ending in 'Z' or "+00:00". Anything
// else, or a time outside 1970 .. 2106, gives nullopt.
inline std::optional<int64_t> ParseTime(std::string_view text) {
  return vorn::text::ParseUtcTime(text);
}

// "YYYY-MM-DDTHH:MM:SSZ".
using vorn::text::FormatIsoTime;

}  // namespace vornctl
