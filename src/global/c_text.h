// Small text helpers of the global-connection API: the C runtime's number
// conversions without their undefined overflow, ASCII case handling, and the
// "%f" text of a value cut to the caller's field.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vorn::global {

// atoi without its undefined behaviour: leading blanks, a sign and digits,
// saturated to the int range instead of overflowing.
inline int Atoi(const char* text) {
  errno = 0;
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

inline bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// "%f" of a value into a caller's text field of `size` bytes, cut to fit and
// always NUL-terminated.
inline void FormatValueText(char* out, size_t size, double value) {
  if (size > 0) std::snprintf(out, size, "%f", value);
}

}  // namespace vorn::global
