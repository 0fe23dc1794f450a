// Real-time reads: the current value of one point, or of a list of points.
//
// The list reads cut the names into requests of at most 118 names (numeric
// and string) or 2 names (image, whose records are 10 KB each), all under one
// hold of the proxy mutex. Each request's answer fills the caller's elements
// from the index of its first name on, in reply order; a record beyond the
// request's names is never stored. An answer with more or fewer records than
// names gives -1008 (the records inside the request's range stay stored). A
// server status or a failure ends the call; later requests are not sent, and
// the answers to those already on their way are read and dropped (the
// requests of a list are kept in flight: transport/name_batches.h).
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

inline constexpr uint32_t kNumericNamesPerRequest = 118;
inline constexpr uint32_t kStringNamesPerRequest = 118;
inline constexpr uint32_t kImageNamesPerRequest = 2;

int GetRTValue(Proxy& proxy, const char* name, NumericValue* out);
int GetStringRTValue(Proxy& proxy, const char* name, StringValue* out);
int GetImageRTValue(Proxy& proxy, const char* name, ImageValue* out);

// A count of 0 returns 0 at once. GetRTValueList zeroes the whole output
// array before any other test (the -1001 of a stopped proxy included).
int GetRTValueList(Proxy& proxy, const char* const* names, NumericValue* out, uint32_t count);
int GetStringRTValueList(Proxy& proxy, const char* const* names, StringValue* out, uint32_t count);
int GetImageRTValueList(Proxy& proxy, const char* const* names, ImageValue* out, uint32_t count);

}  // namespace vorn
