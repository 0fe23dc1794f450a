/*
 * Answers history questions asked with time texts, using one call on the primary proxy each.
 * QueryData picks a snapshot, raw or statistic read from the exact mode text and returns the first
 * record's value, or kNoAnswer when there is no key, mode or record. SumData adds up the raw
 * values between the two times.
 */
#include "global/time_queries.h"

#include <cstring>
#include <vector>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "global/time_text.h"
#include "history/history_queries.h"
#include "transport/keyed_calls.h"

namespace vorn::global {
namespace {

// The low 32 bits of a time text's seconds, as the history queries take them.
int32_t TimeArg(const char* text) {
  // A refused text comes through as 0. Larger values keep only their low 32 bits, so 4294967301
  // becomes 5.
  return static_cast<int32_t>(static_cast<uint32_t>(ParseTimeText(text)));
}

constexpr uint32_t kSnapCapacity = 2;
constexpr uint32_t kRawCapacity = 10;
constexpr uint32_t kStatCapacity = 10;

double Snap(uint32_t key, const char* name, int32_t end) {
  NumericValue records[kSnapCapacity] = {};
  uint32_t count = 0;
  // Both time arguments are the end time, so snap and raw ignore the start text.
  int rc = Forward(key, &vorn::GetHistSnap, name, end, end, 1, records, kSnapCapacity, &count);
  if (rc != 0 || count == 0) return kNoAnswer;
  return records[0].value;
}

double Raw(uint32_t key, const char* name, int32_t end) {
  NumericValue records[kRawCapacity] = {};
  uint32_t count = 0;
  int rc = Forward(key, &vorn::GetHistRaw, name, end, end, records, kRawCapacity, &count);
  if (rc != 0 || count == 0) return kNoAnswer;
  return records[0].value;
}

// The whole range as one interval; `pick` chooses the statistic.
double Statistic(uint32_t key, const char* name, int32_t start, int32_t end,
                 NumericValue StatisticsValue::*pick) {
  StatisticsValue records[kStatCapacity] = {};
  uint32_t count = 0;
  // Computed in unsigned arithmetic so it wraps instead of overflowing. Start 100 and end 159 give
  // an interval of 60, which covers the range in one piece.
  const int32_t interval =
      static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start) + 1u);
  int rc =
      Forward(key, &vorn::GetHistStat, name, start, end, interval, records, kStatCapacity, &count);
  if (rc != 0 || count == 0) return kNoAnswer;
  // The member pointer selects the maximum, minimum or average of the first record.
  return (records[0].*pick).value;
}

}  // namespace

double QueryData(const char* name, const char* start_text, const char* end_text, const char* mode) {
  const int32_t start = TimeArg(start_text);
  const int32_t end = TimeArg(end_text);
  const uint32_t key = PrimaryKey();
  if (key == kNoKey || mode == nullptr) return kNoAnswer;
  // Modes compare whole and with letter case: "Snap" is no mode.
  if (std::strcmp(mode, "snap") == 0) return Snap(key, name, end);
  if (std::strcmp(mode, "raw") == 0) return Raw(key, name, end);
  if (std::strcmp(mode, "max") == 0)
    return Statistic(key, name, start, end, &StatisticsValue::maximum);
  if (std::strcmp(mode, "min") == 0)
    return Statistic(key, name, start, end, &StatisticsValue::minimum);
  if (std::strcmp(mode, "avg") == 0)
    return Statistic(key, name, start, end, &StatisticsValue::average);
  return kNoAnswer;
}

double SumData(const char* name, const char* start_text, const char* end_text) {
  const int32_t start = TimeArg(start_text);
  const int32_t end = TimeArg(end_text);
  const uint32_t key = PrimaryKey();
  if (key == kNoKey) return 0.0;
  std::vector<NumericValue> records(kSumCapacity);
  uint32_t count = 0;
  int rc = Forward(key, &vorn::GetHistRaw, name, start, end, records.data(), kSumCapacity, &count);
  // A failed read returns its error code, converted to double, in place of a sum.
  if (rc != 0) return rc;
  double sum = 0.0;
  // The bound on kSumCapacity limits the sum to the 1000 records held, even when count reports
  // more.
  for (uint32_t i = 0; i < count && i < kSumCapacity; ++i) sum += records[i].value;
  return sum;
}

}  // namespace vorn::global
