// Date and time texts of QueryData and SumData, read as local time:
//
//   [M/D/Y | M-D-Y] [H | H:M | H:M:S [AM|PM]]     (a date, a time, or both)
//
// Month, day, hour, minute and second have one or two digits; the year one,
// two (70..99 are 1970..1999, 00..69 are 2000..2069) or four. A text without
// a date takes today's; one without a time is midnight. AM/PM is read only
// after the seconds, separated by a blank. Four-digit years before 1970 are
// refused.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::global {

// Only this many characters of a time text are read.
inline constexpr size_t kMaxTimeText = 99;
// Tokens are cut to this many characters.
inline constexpr size_t kMaxTimeToken = 9;

// Seconds since 1970 of a time text (local time, daylight saving as the C
// library's local-time conversion decides), or 0 when the text is refused.
int64_t ParseTimeText(const char* text);

// Cuts `text` at the first `separator`: returns the part before it, blanks
// and tabs trimmed, cut to kMaxTimeToken characters, and leaves what follows
// in `text`. Without the separator the token is empty and `text` cleared.
std::string NextTimeToken(std::string* text, char separator);

}  // namespace vorn::global
