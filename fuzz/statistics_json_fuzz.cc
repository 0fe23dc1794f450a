// Fuzz target of the delivery report (VornGetStatistics): a report of
// arbitrary values written as JSON and copied into a caller's buffer of every
// size from 0 to one byte more than it needs.
//
// Input: the report's fields, taken in order from the bytes (missing bytes
// are 0). The JSON must be one line, one object, with no NUL in it. For each
// size the copy goes into a heap block of exactly that size, so
// AddressSanitizer sees any byte written past it: a size that fits gets the
// JSON with its NUL and 0; a smaller one gets -1007 and, when it has room for
// anything, the size needed as decimal text cut to fit, with its NUL. One
// input is one report of at most a few hundred bytes, so each input makes a
// few hundred copies, each into a fresh block: that bounds it at a few
// thousand inputs a second (4,400 while another build ran), which covers
// every report length many times over within a smoke run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VornProxyApi.h"
#include "transport/statistics.h"

namespace {

// Takes the next sizeof(T) bytes (0 past the end) as a T.
class Fields {
 public:
  Fields(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T Next() {
    T value{};
    const size_t n = pos_ < size_ ? std::min(sizeof value, size_ - pos_) : 0;
    std::memcpy(&value, data_ + pos_, n);
    pos_ += sizeof value;
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void CheckCopies(const std::string& json) {
  const std::string needed = std::to_string(json.size() + 1);
  for (uint32_t size = 0; size <= json.size() + 1; ++size) {
    char* out = size > 0 ? static_cast<char*>(std::malloc(size)) : nullptr;
    const int32_t rc = vorn::CopyReport(json, out, size);
    if (size > json.size()) {
      if (rc != VORN_OK || std::memcmp(out, json.c_str(), json.size() + 1) != 0) std::abort();
    } else {
      if (rc != VORN_E_INVALID_ARGUMENT) std::abort();
      if (size > 0) {
        const size_t kept = std::min<size_t>(size - 1, needed.size());
        if (std::memcmp(out, needed.data(), kept) != 0 || out[kept] != '\0') std::abort();
      }
    }
    std::free(out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fields f(data, size);
  vorn::DeliveryReport r;
  r.started = f.Next<uint8_t>() & 1;
  r.connected = f.Next<uint8_t>() & 1;
  r.since = f.Next<uint32_t>();
  r.caching = f.Next<uint8_t>() & 1;
  r.cache_sync_ms = f.Next<int32_t>();
  r.bytes_waiting = f.Next<uint64_t>();
  r.bytes_unconfirmed = f.Next<uint64_t>();
  r.cache_files = f.Next<uint64_t>();
  r.cache_bytes = f.Next<uint64_t>();
  r.oldest_cache_file = f.Next<uint32_t>();
  r.counters.reconnects = f.Next<uint64_t>();
  r.counters.confirmations_asked = f.Next<uint64_t>();
  r.counters.confirmations_answered = f.Next<uint64_t>();
  r.counters.replayed_files = f.Next<uint64_t>();
  r.counters.replayed_bytes = f.Next<uint64_t>();
  r.counters.values_not_kept = f.Next<uint64_t>();

  const std::string json = vorn::DeliveryReportJson(r);
  if (json.empty() || json.front() != '{' || json.back() != '}') std::abort();
  if (json.find('\n') != std::string::npos || json.find('\0') != std::string::npos) std::abort();
  CheckCopies(json);
  return 0;
}
