// The remaining operating-system services: local time, the default folder of
// the global connection's files, and waiting for a stop request (Ctrl-C or a
// termination signal) in a program's main thread.
#pragma once

#include <ctime>

namespace vorn::platform {

// The broken-down local time of `t`, safe to call from any thread.
std::tm LocalTime(std::time_t t);
// Seconds since 1970 of a broken-down UTC time (timegm); -1 when it cannot
// be represented.
std::time_t UtcToTime(std::tm tm);

// The folder of the global connection's configuration and map files when the
// environment does not name one: "C:/" on Windows, "/etc/vorn" elsewhere.
const char* DefaultConfigDir();

// Call before any thread starts: stop requests are then taken only by
// WaitForStopRequest, which blocks until one arrives.
void PrepareForStopRequest();
void WaitForStopRequest();

}  // namespace vorn::platform
