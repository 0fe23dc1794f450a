// QueryData and SumData: a history question asked with time texts (see
// time_text.h), answered with one number. Both run on the primary proxy
// alone, take the server name unchanged and never connect by themselves.
#pragma once

namespace vorn::global {

// QueryData's answer when there is none.
inline constexpr double kNoAnswer = -1.0;
// SumData's raw query holds at most this many values.
inline constexpr unsigned kSumCapacity = 1000;

double QueryData(const char* name, const char* start, const char* end, const char* mode);
double SumData(const char* name, const char* start, const char* end);

}  // namespace vorn::global
