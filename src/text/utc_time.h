// Times as people write them in files and on the command line: seconds since
// 1970 UTC, or ISO-8601 UTC text ("2026-12-13T18:00:00Z"). Read by the
// devserver's seed files and by vornctl, which also writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::text {

// Accepts a decimal number of seconds, or YYYY-MM-DD, optionally followed by
// 'T' or ' ' and HH:MM[:SS], optionally ending in 'Z' or an offset from UTC
// ("+02:00", "-0530", "+01"). Anything else, or a time outside 1970 .. 2106
// (the library's 32-bit unsigned times), gives nullopt.
std::optional<int64_t> ParseUtcTime(std::string_view text);

// The forms ParseUtcTime takes, for messages that refuse a time.
inline constexpr char kUtcTimeForms[] =
    "seconds since 1970 UTC, or YYYY-MM-DD[THH:MM[:SS]] with an optional zone (Z, +02:00, "
    "-0530), such as 2026-12-14T10:00:00Z";

// "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatIsoTime(int64_t seconds);

}  // namespace vorn::text
