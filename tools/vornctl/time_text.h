// Times on the command line and in output: seconds since 1970 UTC, or
// ISO-8601 UTC text ("2026-12-13T18:00:00Z"), read and written as the
// devserver's seed files have them.
#pragma once

#include <string>

#include "text/utc_time.h"

namespace vornctl {

// Accepts a decimal number of seconds, or YYYY-MM-DD, optionally followed by
// 'T' or ' ' and HH:MM[:SS], optionally ending in 'Z' or an offset from UTC.
// Anything else, or a time outside 1970 .. 2106, gives nullopt.
inline std::optional<int64_t> ParseTime(std::string_view text) {
  return vorn::text::ParseUtcTime(text);
}

// The refusal of a time argument: what was given, and the forms taken.
inline std::string BadTime(const std::string& which, const std::string& shown) {
  return "bad " + which + "time " + shown + " (give " + vorn::text::kUtcTimeForms + ")";
}

// "YYYY-MM-DDTHH:MM:SSZ".
using vorn::text::FormatIsoTime;

}  // namespace vornctl
