#include "global/time_text.h"

#include <cstring>
#include <ctime>
#include <optional>

#include "global/c_text.h"
#include "platform/system.h"

namespace vorn::global {
namespace {

std::tm LocalNow() { return platform::LocalTime(std::time(nullptr)); }

bool IsDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// One or two decimal digits.
std::optional<int> TwoDigits(const std::string& token) {
  if (token.empty() || token.size() > 2 || !IsDigits(token)) return std::nullopt;
  return Atoi(token.c_str());
}

// The whole rest of the text as a token (cut to kMaxTimeToken characters);
// the text becomes empty.
std::string TakeRest(std::string* text) {
  std::string rest = text->substr(0, kMaxTimeToken);
  text->clear();
  return rest;
}

// A rest that, when not empty, must be one or two digits.
bool OptionalTwoDigits(std::string* text, int* field) {
  std::string rest = TakeRest(text);
  if (rest.empty()) return true;
  std::optional<int> v = TwoDigits(rest);
  if (!v) return false;
  *field = *v;
  return true;
}

// A month or day: cut at "/", or at "-" when that gives nothing.
bool DateField(std::string* text, int* field) {
  std::string before = *text;
  std::string token = NextTimeToken(text, '/');
  if (token.empty()) {
    *text = before;
    token = NextTimeToken(text, '-');
    if (token.empty()) return false;
  }
  std::optional<int> v = TwoDigits(token);
  if (!v) return false;
  *field = *v;
  return true;
}

bool Year(std::string* text, int* year) {
  std::string token =
      text->find(' ') != std::string::npos ? NextTimeToken(text, ' ') : TakeRest(text);
  if (!(token.size() == 1 || token.size() == 2 || token.size() == 4) || !IsDigits(token)) {
    return false;
  }
  *year = Atoi(token.c_str());
  // Years before 1970 cannot be given as seconds since 1970; without this
  // test 1000..1900 would pass as years after 1900.
  return !(token.size() == 4 && *year < 1970);
}

// "H:M", "H:M:S" or "H:M:S suffix" (the text must contain a ":").
bool ClockTime(std::string* text, std::tm* tm) {
  std::optional<int> hour = TwoDigits(NextTimeToken(text, ':'));
  if (!hour) return false;
  tm->tm_hour = *hour;
  if (text->find(':') == std::string::npos) return OptionalTwoDigits(text, &tm->tm_min);
  std::optional<int> minute = TwoDigits(NextTimeToken(text, ':'));
  if (!minute) return false;
  tm->tm_min = *minute;
  if (text->find(' ') == std::string::npos) return OptionalTwoDigits(text, &tm->tm_sec);
  std::optional<int> second = TwoDigits(NextTimeToken(text, ' '));
  if (!second) return false;
  tm->tm_sec = *second;
  return true;
}

bool DateAndTime(std::string* text, std::tm* tm) {
  int month = 0;
  int day = 0;
  int year = 0;
  if (!DateField(text, &month) || !DateField(text, &day) || !Year(text, &year)) return false;
  tm->tm_mon = month - 1;
  tm->tm_mday = day;
  tm->tm_year = year;
  if (text->find(':') == std::string::npos) return OptionalTwoDigits(text, &tm->tm_hour);
  return ClockTime(text, tm);
}

void ApplySuffix(const std::string& left, std::tm* tm) {
  std::string upper = UpperAscii(left);
  if (upper.find("PM") != std::string::npos && tm->tm_hour != 12) tm->tm_hour += 12;
  if (upper.find("AM") != std::string::npos && tm->tm_hour == 12) tm->tm_hour = 0;
}

bool InRange(const std::tm& tm) {
  return tm.tm_mday >= 1 && tm.tm_mday <= 31 && tm.tm_mon >= 0 && tm.tm_mon <= 11 &&
         tm.tm_year >= 70 && tm.tm_hour >= 0 && tm.tm_hour <= 23 && tm.tm_min >= 0 &&
         tm.tm_min <= 59 && tm.tm_sec >= 0 && tm.tm_sec <= 59;
}

}  // namespace

std::string NextTimeToken(std::string* text, char separator) {
  size_t at = text->find(separator);
  if (at == std::string::npos) {
    text->clear();
    return {};
  }
  std::string token = text->substr(0, at);
  *text = text->substr(at + 1);
  size_t first = token.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = token.find_last_not_of(" \t");
  return token.substr(first, last - first + 1).substr(0, kMaxTimeToken);
}

int64_t ParseTimeText(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  std::string rest(text, ::strnlen(text, kMaxTimeText));
  // Today, midnight: a time-only text keeps the date, a date-only the hour.
  std::tm tm = LocalNow();
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  const bool has_date = rest.find_first_of("/-") != std::string::npos;
  if (has_date) {
    if (!DateAndTime(&rest, &tm)) return 0;
  } else {
    if (rest.find(':') == std::string::npos || !ClockTime(&rest, &tm)) return 0;
  }
  ApplySuffix(rest, &tm);
  // Years counted from 1900; two-digit years below 70 are 2000 and later.
  if (tm.tm_year < 70) tm.tm_year += 100;
  if (tm.tm_year > 1900) tm.tm_year -= 1900;
  if (!InRange(tm)) return 0;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace vorn::global
