// What a proxy tells about its delivery path, for VornGetStatistics: the
// counters it keeps while it runs and the state it reports as one line of
// JSON with stable key names (docs/api.md lists them).
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Counted by the proxy under its mutex, from construction on.
struct DeliveryCounters {
  uint64_t reconnects = 0;              // connections rebuilt after a loss
  uint64_t confirmations_asked = 0;     // confirmation requests sent
  uint64_t confirmations_answered = 0;  // answered with status 0
  uint64_t replayed_files = 0;          // cache files delivered and removed
  uint64_t replayed_bytes = 0;
  uint64_t values_not_kept = 0;  // values of writes refused with -1010
};

// One report: the counters and the state at the moment of the call.
struct DeliveryReport {
  bool started = false;
  bool connected = false;
  uint32_t since = 0;  // when `connected` last changed (seconds since 1970; 0: never started)
  bool caching = false;
  int32_t cache_sync_ms = 0;
  uint64_t bytes_waiting = 0;      // in memory, not yet sent
  uint64_t bytes_unconfirmed = 0;  // sent, not yet confirmed by the server
  uint64_t cache_files = 0;        // cache files of the directory, the one being filled included
  uint64_t cache_bytes = 0;
  uint32_t oldest_cache_file = 0;  // last change of the oldest of them (0: none)
  DeliveryCounters counters;
};

// The report as one line of JSON, without a line end.
std::string DeliveryReportJson(const DeliveryReport& report);

// Copies `json` with its NUL into out[0 .. size-1]: 0 when it fits. When it
// does not, out gets the size needed (NUL included) as decimal text, as much
// of it as fits, and the result is -1007.
int32_t CopyReport(const std::string& json, char* out, uint32_t size);

}  // namespace vorn
