/*
 * Runs the name-based history helpers and single-record writes through Forward on the primary
 * proxy, returning -1 when EnsureGlobalConnection fails. GetHistValueAllList and
 * HistUpdateInsertValues resolve full names to server names first. The Delphi writes pass the name
 * unchanged after a size check, each packing one zeroed multi-point record.
 */
#include "global/history_by_name.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "VornProxyApi.h"
#include "base/wire.h"
#include "global/global_connection.h"
#include "global/name_resolution.h"
#include "history/history_queries.h"
#include "transport/keyed_calls.h"
#include "values/value_writes.h"

namespace vorn::global {

int GetHistValueAllList(uint32_t count, const char* const* names, const uint32_t* time,
                        double* values, uint16_t* statuses) {
  if (count == 0) return 0;
  // The matrix read takes a signed count.
  if (count > INT32_MAX) return VORN_E_INVALID_ARGUMENT;
  if (!EnsureGlobalConnection()) return -1;
  ResolvedNames resolved(count, names);
  std::vector<NumericValue> records(count);
  // Only *time is read, and it is cast to signed 32-bit.
  int rc = Forward(PrimaryKey(), &vorn::GetHistMatrix, resolved.data(), static_cast<int32_t>(*time),
                   records.data(), static_cast<int32_t>(count));
  // The caller's values and statuses are written only after the whole matrix read succeeds, and
  // stay untouched on failure.
  if (rc != 0) return rc;
  for (uint32_t i = 0; i < count; ++i) {
    values[i] = records[i].value;
    statuses[i] = records[i].status;
  }
  return 0;
}

int HistUpdateInsertValues(const char* name, uint16_t count, const uint32_t* times,
                           const uint16_t* statuses, const char* const* values) {
  char server_name[kServerNameSize] = {};
  int rc = ResolvePointName(name, server_name);
  // The name is resolved before the connection check, so an unresolvable name fails even without a
  // connection.
  if (rc != 0) return rc;
  if (!EnsureGlobalConnection()) return -1;
  std::vector<NumericValue> records(count);
  for (uint16_t i = 0; i < count; ++i) {
    records[i].time = times[i];
    // There is no end check, so text that is not a number stores 0.
    records[i].value = std::strtod(values[i], nullptr);
    records[i].status = statuses[i];
  }
  return Forward(PrimaryKey(), &vorn::UpdatePointData, server_name, records.data(), count);
}

int DelphiAddRec(const char* name, uint32_t time, uint16_t status, double value) {
  if (!EnsureGlobalConnection()) return -1;
  // A cut name would write to another point.
  if (!FitsField(name, VORN_NAME_SIZE)) return VORN_E_INVALID_ARGUMENT;
  MultiPointValue record;
  // Zeroing first leaves every byte after the copied name at zero, padding included.
  std::memset(&record, 0, sizeof record);
  std::memcpy(record.name, name, std::strlen(name));
  record.value.time = time;
  record.value.value = value;
  record.value.status = status;
  return Forward(PrimaryKey(), &vorn::SendMultiPoint, &record, 1);
}

int DelphiAddImageRec(const char* name, uint32_t time, uint16_t status, const uint8_t* data) {
  if (!EnsureGlobalConnection()) return -1;
  if (!FitsField(name, VORN_NAME_SIZE)) return VORN_E_INVALID_ARGUMENT;
  // 10206 bytes: too large for the stack of a host's thread.
  auto record = std::make_unique<MultiImagePointValue>();
  std::memset(record.get(), 0, sizeof(MultiImagePointValue));
  std::memcpy(record->name, name, std::strlen(name));
  record->value.time = time;
  // The whole data field is copied, so data must point to at least that many bytes.
  std::memcpy(record->value.data, data, sizeof record->value.data);
  record->value.status = status;
  return Forward(PrimaryKey(), &vorn::SendMultiImagePoint, record.get(), 1);
}

}  // namespace vorn::global
