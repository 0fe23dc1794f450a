/*
 * Converts between seconds since 1970 UTC and ISO-8601 text. ParseUtcTime takes a whole decimal
 * number as seconds and otherwise hands the text to ParseIso, which reads the date, optional time
 * and zone through Digits, checks them, and turns the date into days with DaysFromCivil. Both
 * paths end in the same range check. FormatIsoTime runs the other way through CivilFromDays.
 */
#include "text/utc_time.h"

#include <charconv>
#include <cstdio>

namespace vorn::text {
namespace {

constexpr int64_t kLatest = 4294967295;  // the library's times are 32-bit unsigned

// Reads exactly `width` digits at `pos`.
bool Digits(std::string_view text, size_t pos, size_t width, int* out) {
  if (pos + width > text.size()) return false;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  *out = value;
  return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at a year's end. The epoch's January 1 becomes y=1969, m=1, doy=306, which sums to
  // exactly 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The civil date of a day count since 1970-01-01: the inverse of DaysFromCivil.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

bool ValidDate(int y, int m, int d) {
  // February holds 29 here; the leap test below refuses day 29 in other years, including a year
  // divisible by 100 but not by 400.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m != 2 || d <= 28 || leap;
}

// The zone at the end of a time: none or "Z" (UTC), or an offset from UTC
// "+HH:MM", "+HHMM" or "+HH" (or with '-'), as ISO 8601 writes them.
bool ZoneOffset(std::string_view zone, int64_t* seconds) {
  *seconds = 0;
  if (zone.empty() || zone == "Z") return true;
  if (zone[0] != '+' && zone[0] != '-') return false;
  int h = 0, m = 0;
  // The size alone picks the form: 3 is "+HH", 6 needs a colon at index 3, and 5 is "+HHMM". For
  // example, "-05:30" gives -19800 seconds.
  const bool ok =
      Digits(zone, 1, 2, &h) &&
      (zone.size() == 3 || (zone.size() == 6 && zone[3] == ':' && Digits(zone, 4, 2, &m)) ||
       (zone.size() == 5 && Digits(zone, 3, 2, &m)));
  if (!ok || h > 23 || m > 59) return false;
  *seconds = (zone[0] == '-' ? -1 : 1) * (h * 3600 + m * 60);
  return true;
}

std::optional<int64_t> ParseIso(std::string_view t) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  // The size check comes before t[4] and t[7] are read, so those fixed indexes stay inside the
  // text.
  if (!Digits(t, 0, 4, &y) || t.size() < 10 || t[4] != '-' || !Digits(t, 5, 2, &mo) ||
      t[7] != '-' || !Digits(t, 8, 2, &d) || !ValidDate(y, mo, d)) {
    return std::nullopt;
  }
  size_t pos = 10;
  if (pos < t.size() && (t[pos] == 'T' || t[pos] == ' ')) {
    // Once a 'T' or a space follows the date, hours and minutes are required and seconds are
    // optional. The pos + 3 check keeps t[pos + 3] readable.
    if (!Digits(t, pos + 1, 2, &h) || pos + 3 >= t.size() || t[pos + 3] != ':' ||
        !Digits(t, pos + 4, 2, &mi)) {
      return std::nullopt;
    }
    pos += 6;
    if (pos < t.size() && t[pos] == ':') {
      if (!Digits(t, pos + 1, 2, &s)) return std::nullopt;
      pos += 3;
    }
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  }
  int64_t offset = 0;
  if (!ZoneOffset(t.substr(pos), &offset)) return std::nullopt;
  // The offset is subtracted, so 10:00+02:00 gives 08:00 UTC.
  return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset;
}

}  // namespace

std::optional<int64_t> ParseUtcTime(std::string_view text) {
  std::optional<int64_t> result;
  int64_t seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Only a number that fills the whole text counts as seconds. "-5" parses but fails the range
  // check, and anything with other characters goes to ParseIso.
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) {
    result = seconds;
  } else {
    result = ParseIso(text);
  }
  if (!result || *result < 0 || *result > kLatest) return std::nullopt;
  return result;
}

std::string FormatIsoTime(int64_t seconds) {
  // Floor division sends a negative count to the day before: -1 gives days=-1 and rest=86399,
  // which is 23:59:59.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t rest = seconds - days * 86400;
  int64_t y;
  int m, d;
  CivilFromDays(days, &y, &m, &d);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(y), m,
                d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return text;
}

}  // namespace vorn::text
