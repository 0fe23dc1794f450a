/*
 * Reads current point values through the global connection and hands each caller its own shape of
 * result. A name is first turned into a server name: by index through the point table, by full
 * name through ResolvePointName, or used unchanged. After EnsureGlobalConnection the record comes
 * from Forward on the primary key, or through ReadWithFallback, which supplies the key for each
 * attempt. The readers differ on failure: some return the code, some return 0 and put the nonzero
 * code in the value. ReadValByFullName looks only in the value cache.
 */
#include "global/value_readers.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/wire.h"
#include "config/points.h"
#include "global/c_text.h"
#include "global/global_connection.h"
#include "global/name_resolution.h"
#include "global/point_table.h"
#include "transport/keyed_calls.h"
#include "values/realtime.h"

namespace vorn::global {
namespace {

// Fills the three fields of a value report that the readers own; the
// caller's other bytes stay as they were.
void Report(ValueReport* report, double value, uint32_t time, bool read) {
  // The status word is "non-zero" only for a successful read of a nonzero value; a failed read
  // that left -5 in the value still gets kStatusWordZeroOrFailed.
  report->status_word = (read && value != 0.0) ? kStatusWordNonZero : kStatusWordZeroOrFailed;
  // A failed read reports time 0, whatever the record holds.
  report->time = read ? time : 0;
  FormatValueText(report->value_text, sizeof report->value_text, value);
}

// ReadWithFallback passes the key for each attempt into the lambda and returns the final code.
int ReadRecord(const char* name, NumericValue* record) {
  return ReadWithFallback(
      [&](uint32_t key) { return Forward(key, &vorn::GetRTValue, name, record); });
}

}  // namespace

// Returns -1 only when the index has no short name or there is no connection. Otherwise it returns
// 0 even when the read fails. In that case the code, for example -3, becomes *value = -3.0, and
// the report shows the failed status word and time 0.
int ReadVal(uint32_t index, double* value, ValueReport* report) {
  char short_name[kServerNameSize] = {};
  if (PointTable::Instance().FindShortName(static_cast<int32_t>(index), short_name) != 0) {
    return -1;
  }
  if (!EnsureGlobalConnection()) return -1;
  NumericValue record{};
  int rc = ReadRecord(short_name, &record);
  const double read_value = record.value;  // packed field: read by value
  *value = rc == 0 ? read_value : rc;
  Report(report, *value, record.time, rc == 0);
  return 0;
}

// A failed resolution returns its code. A failed read returns 0 with the code in *value and leaves
// *time and *status untouched.
int ReadOrginalVal(const char* name, double* value, uint32_t* time, uint16_t* status) {
  char server_name[kServerNameSize] = {};
  int rc = ResolvePointName(name, server_name);
  if (rc != 0) return rc;
  if (!EnsureGlobalConnection()) return -1;
  NumericValue record{};
  rc = ReadRecord(server_name, &record);
  if (rc != 0) {
    *value = rc;
    return 0;
  }
  *value = record.value;
  *time = record.time;
  *status = record.status;
  return 0;
}

// Still needs the connection, but the value comes only from the point table's cache. A name that
// is not cached yields -10013 with the failed status word and time 0.
int ReadValByFullName(const char* name, double* value, ValueReport* report) {
  char server_name[kServerNameSize] = {};
  int rc = ResolvePointName(name, server_name);
  if (rc != 0) return rc;
  if (!EnsureGlobalConnection()) return -1;
  NumericValue record{};
  const bool cached = PointTable::Instance().CachedValue(server_name, &record);
  const double cached_value = record.value;  // packed field: read by value
  *value = cached ? cached_value : kNotCachedValue;
  Report(report, *value, record.time, cached);
  return 0;
}

// Returns the read's code and copies the record's value even on failure, so the value starts from
// the zero-initialised record.
int VBAReadVal(const char* name, double* value) {
  if (!EnsureGlobalConnection()) return -1;
  NumericValue record{};
  int rc = ReadRecord(name, &record);
  *value = record.value;
  return rc;
}

// Uses the primary key only, with no fallback, and writes every output whatever the code.
int DelphiGetRTVal(const char* name, double* value, uint32_t* time, uint16_t* status) {
  if (!EnsureGlobalConnection()) return -1;
  NumericValue record{};
  int rc = Forward(PrimaryKey(), &vorn::GetRTValue, name, &record);
  *value = record.value;
  *time = record.time;
  *status = record.status;
  return rc;
}

int DelphiGetImageRTVal(const char* name, uint8_t* data, uint32_t* time, uint16_t* status) {
  if (!EnsureGlobalConnection()) return -1;
  // 10006 bytes: too large for the stack of a host's thread.
  auto record = std::make_unique<ImageValue>();
  // Zeroing first means a read that writes nothing still copies out zeros.
  std::memset(record.get(), 0, sizeof(ImageValue));
  int rc = Forward(PrimaryKey(), &vorn::GetImageRTValue, name, record.get());
  // Copies the whole data array regardless of rc; the caller's buffer must hold sizeof
  // record->data bytes.
  std::memcpy(data, record->data, sizeof record->data);
  *time = record->time;
  *status = record->status;
  return rc;
}

// Primary key only. Outputs are written only when the read succeeds, and null outputs are skipped.
int GetRTFull(const char* name, const FullReadOutputs& out) {
  char server_name[kServerNameSize] = {};
  int rc = ResolvePointName(name, server_name);
  if (rc != 0) return rc;
  if (!EnsureGlobalConnection()) return -1;
  auto info = std::make_unique<PointInfo>();
  std::memset(info.get(), 0, sizeof(PointInfo));
  rc = Forward(PrimaryKey(), &vorn::GetPointInfo, server_name, info.get());
  if (rc != 0) return rc;
  if (out.value != nullptr) *out.value = info->value;
  if (out.value_text != nullptr) FormatValueText(out.value_text, VORN_VALUE_TEXT_SIZE, info->value);
  if (out.time != nullptr) *out.time = info->time;
  if (out.status != nullptr) *out.status = info->status;
  if (out.description != nullptr) {
    CopyToField(out.description, VORN_NAME_SIZE, FieldText(info->description, VORN_NAME_SIZE));
  }
  if (out.unit != nullptr)
    CopyToField(out.unit, VORN_UNIT_SIZE, FieldText(info->unit, VORN_UNIT_SIZE));
  return 0;
}

// The names are resolved once, before any attempt, and reused by every key tried. On failure
// values stays untouched. values must hold count entries.
int GetValueList(uint16_t count, const char* const* names, double* values) {
  if (!EnsureGlobalConnection()) return -1;
  ResolvedNames resolved(count, names);
  std::vector<NumericValue> records(count);
  int rc = ReadWithFallback([&](uint32_t key) {
    return Forward(key, &vorn::GetRTValueList, resolved.data(), records.data(), count);
  });
  if (rc != 0) return rc;
  for (size_t i = 0; i < count; ++i) values[i] = records[i].value;
  return 0;
}

}  // namespace vorn::global
