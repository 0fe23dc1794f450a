/*
 * Builds the delivery report as a single flat JSON object through a chained builder whose members
 * appear in call order. It then copies the text into the caller's buffer, or tells the caller how
 * many bytes that copy needs.
 */
#include "transport/statistics.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "VornProxyApi.h"

namespace vorn {
namespace {

// Writes the members of one flat JSON object; the keys are plain ASCII
// names, so nothing needs escaping.
class JsonObject {
 public:
  // Starting with "{" lets Raw treat a length above 1 as "a member is already written".
  JsonObject() : text_("{") {}
  JsonObject& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  JsonObject& Unsigned(const char* key, uint64_t value) {
    char digits[24];
    // 24 bytes hold any 64-bit value in decimal, up to 20 digits or a sign and 19 digits, plus the
    // NUL.
    std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    return Raw(key, digits);
  }
  JsonObject& Signed(const char* key, int64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRId64, value);
    return Raw(key, digits);
  }
  std::string Close() { return text_ + "}"; }

 private:
  JsonObject& Raw(const char* key, const char* value) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    text_ += key;
    text_ += "\":";
    // The value goes in unquoted, so the only values passed here are numbers and true or false.
    text_ += value;
    return *this;
  }
  std::string text_;
};

}  // namespace

std::string DeliveryReportJson(const DeliveryReport& r) {
  const DeliveryCounters& c = r.counters;
  return JsonObject()
      .Bool("started", r.started)
      .Bool("connected", r.connected)
      .Unsigned("since", r.since)
      .Bool("caching", r.caching)
      .Signed("cache_sync_ms", r.cache_sync_ms)
      .Unsigned("bytes_waiting", r.bytes_waiting)
      .Unsigned("bytes_unconfirmed", r.bytes_unconfirmed)
      .Unsigned("cache_files", r.cache_files)
      .Unsigned("cache_bytes", r.cache_bytes)
      .Unsigned("oldest_cache_file", r.oldest_cache_file)
      .Unsigned("replayed_files", c.replayed_files)
      .Unsigned("replayed_bytes", c.replayed_bytes)
      .Unsigned("reconnects", c.reconnects)
      .Unsigned("confirmations_asked", c.confirmations_asked)
      .Unsigned("confirmations_answered", c.confirmations_answered)
      .Unsigned("values_not_kept", c.values_not_kept)
      .Close();
}

int32_t CopyReport(const std::string& json, char* out, uint32_t size) {
  // The test is strictly less, which leaves room for the NUL. A 50-byte text fits a size of 51 but
  // not a size of 50.
  if (json.size() < size) {
    std::memcpy(out, json.c_str(), json.size() + 1);
    return VORN_OK;
  }
  // The size needed, so that the caller can call again with room enough.
  if (size > 0) std::snprintf(out, size, "%zu", json.size() + 1);
  return VORN_E_INVALID_ARGUMENT;
}

}  // namespace vorn
