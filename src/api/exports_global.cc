// The global-connection API: exports without communication keys, working on
// the process-wide primary (and redundant) proxy through the keyed exports.
#include "VornProxyApi.h"
#include "global/cursors.h"
#include "global/global_connection.h"
#include "global/history_by_name.h"
#include "global/point_table.h"
#include "global/time_queries.h"
#include "global/universal_feed.h"
#include "global/value_readers.h"
#include "transport/keyed_calls.h"

namespace global = vorn::global;
using vorn::Guarded;

namespace {

// The refusal of a name that selects a point but does not fit its field.
bool TooLong(const char* name) { return !vorn::FitsField(name, VORN_NAME_SIZE); }

// The double-returning exports report an escaping failure as this value.
template <class F>
double GuardedValue(double on_failure, F&& f) noexcept {
  // The scope object is built before the try block, so it spans both the call and the catch path.
  vorn::CallScope scope;
  try {
    // The callable's result is converted to double on return.
    return f();
  } catch (...) {
    // Every exception type lands here and yields the caller's chosen value, which keeps the
    // noexcept promise; nothing of the failure is kept.
    return on_failure;
  }
}

// Same scope and catch-all as GuardedValue for exports with no result, so a failure leaves the
// caller no trace.
template <class F>
void GuardedVoid(F&& f) noexcept {
  vorn::CallScope scope;
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

VORN_API int32_t VORN_CALL GlobalConnect(const char* host, int32_t port) {
  // host and port go unchecked to global::GlobalConnect, whose status becomes the export's result.
  return Guarded([&] { return global::GlobalConnect(host, port); });
}

/* Point-name table */

VORN_API int32_t VORN_CALL FindPointIndex(const char* name, uint32_t* index) {
  return Guarded([&]() -> int32_t {
    // Names that do not fit a VORN_NAME_SIZE field are refused with VORN_E_INVALID_ARGUMENT before
    // the table is searched.
    if (TooLong(name)) return VORN_E_INVALID_ARGUMENT;
    return global::PointTable::Instance().FindIndex(name, index);
  });
}

VORN_API int32_t VORN_CALL FindPointNameByIndex(int32_t index, char* name) {
  // The reverse lookup has no length check; index is signed here although FindPointIndex writes an
  // unsigned one.
  return Guarded([&] { return global::PointTable::Instance().FindShortName(index, name); });
}

VORN_API void VORN_CALL InitPB(uint32_t time) {
  // Playback state lives on the PointTable singleton; the time is stored before the flag is
  // raised, so playback is never switched on with the previous time still set.
  global::PointTable& table = global::PointTable::Instance();
  table.SetPlaybackTime(time);
  table.SetPlayback(true);
}

VORN_API void VORN_CALL UpdatePB(uint32_t time) {
  // Moves only the time, not the flag, so a time stored before InitPB is kept until InitPB
  // overwrites it.
  global::PointTable::Instance().SetPlaybackTime(time);
}

// Clears only the flag; the last playback time stays in the table until InitPB or UpdatePB
// replaces it.
VORN_API void VORN_CALL StopPB(void) { global::PointTable::Instance().SetPlayback(false); }

/* Reads by name */

VORN_API int32_t VORN_CALL ReadVal(uint32_t index, double* value, ValueReport* report) {
  // Reads by numeric index rather than by name.
  return Guarded([&] { return global::ReadVal(index, value, report); });
}

VORN_API int32_t VORN_CALL ReadOrginalVal(const char* name, double* value, uint32_t* time,
                                          uint16_t* status) {
  return Guarded([&] { return global::ReadOrginalVal(name, value, time, status); });
}

VORN_API int32_t VORN_CALL ReadValByFullName(const char* name, double* value, ValueReport* report) {
  return Guarded([&] { return global::ReadValByFullName(name, value, report); });
}

VORN_API int32_t VORN_CALL VBAReadVal(const char* name, double* value) {
  return Guarded([&] { return global::VBAReadVal(name, value); });
}

VORN_API int32_t VORN_CALL DelphiGetRTVal(const char* name, double* value, uint32_t* time,
                                          uint16_t* status) {
  return Guarded([&] { return global::DelphiGetRTVal(name, value, time, status); });
}

VORN_API int32_t VORN_CALL DelphiGetImageRTVal(const char* name, uint8_t* data, uint32_t* time,
                                               uint16_t* status) {
  return Guarded([&] { return global::DelphiGetImageRTVal(name, data, time, status); });
}

VORN_API int32_t VORN_CALL GetRTFull(const char* name, double* value, char* value_text, intptr_t,
                                     uint32_t* time, intptr_t, intptr_t, uint16_t* status, intptr_t,
                                     intptr_t, char* description, intptr_t, char* unit) {
  return Guarded([&] {
    // Six output pointers are gathered into one struct by designated initializers; members not
    // named there take their defaults.
    return global::GetRTFull(name, {.value = value,
                                    .value_text = value_text,
                                    .time = time,
                                    .status = status,
                                    .description = description,
                                    .unit = unit});
  });
}

VORN_API int32_t VORN_CALL GetValueList(uint16_t count, const char* const* names, double* values) {
  // names and values are parallel arrays of count entries; the 16-bit count caps one call at 65535
  // names.
  return Guarded([&] { return global::GetValueList(count, names, values); });
}

/* History cursors */

VORN_API int32_t VORN_CALL GetHist(const char* name, uint32_t start, uint32_t end, int32_t interval,
                                   uint32_t mode, uint32_t* handle) {
  return Guarded([&] {
    // The four history openers differ only in the CursorKind they pass to global::OpenCursor,
    // which writes the handle that the GetNext readers below take.
    return global::OpenCursor(global::CursorKind::kGetHist, name, start, end, interval, mode,
                              handle);
  });
}

VORN_API int32_t VORN_CALL GetHistVal(intptr_t, const char* name, uint32_t start, uint32_t end,
                                      int32_t interval, uint32_t mode, uint32_t* handle) {
  return Guarded([&] {
    return global::OpenCursor(global::CursorKind::kGetHistVal, name, start, end, interval, mode,
                              handle);
  });
}

VORN_API int32_t VORN_CALL DelphiGetHist(const char* name, uint32_t start, uint32_t end,
                                         int32_t interval, uint32_t mode, uint32_t* handle) {
  return Guarded([&] {
    return global::OpenCursor(global::CursorKind::kDelphi, name, start, end, interval, mode,
                              handle);
  });
}

VORN_API int32_t VORN_CALL DelphiGetImageHist(const char* name, uint32_t start, uint32_t end,
                                              int32_t interval, uint32_t mode, uint32_t* handle) {
  return Guarded([&] {
    return global::OpenCursor(global::CursorKind::kDelphiImage, name, start, end, interval, mode,
                              handle);
  });
}

VORN_API int32_t VORN_CALL GetNextHistUTC(uint32_t handle, double* value, uint32_t* time) {
  return Guarded([&] { return global::GetNextHistUTC(handle, value, time); });
}

VORN_API int32_t VORN_CALL DelphiGetNextHistUTC(uint32_t handle, double* value, uint32_t* time,
                                                uint16_t* status) {
  return Guarded([&] { return global::DelphiGetNextHistUTC(handle, value, time, status); });
}

VORN_API int32_t VORN_CALL DelphiGetNextImageHistUTC(uint32_t handle, uint8_t* data, uint32_t* time,
                                                     uint16_t* status) {
  return Guarded([&] { return global::DelphiGetNextImageHistUTC(handle, data, time, status); });
}

VORN_API int32_t VORN_CALL GetHistValueAllList(uint32_t count, const char* const* names,
                                               uint32_t* time, double* values, uint16_t* statuses) {
  // names, values and statuses are parallel arrays of count entries; count is 32-bit here, unlike
  // GetValueList.
  return Guarded([&] { return global::GetHistValueAllList(count, names, time, values, statuses); });
}

VORN_API int32_t VORN_CALL HistUpdateInsertValues(intptr_t, const char* name, uint16_t count,
                                                  const uint32_t* times, const uint16_t* statuses,
                                                  const char* const* values) {
  // times, statuses and values are parallel arrays of count entries, with each value given as
  // text.
  return Guarded(
      [&] { return global::HistUpdateInsertValues(name, count, times, statuses, values); });
}

VORN_API int32_t VORN_CALL DelphiAddRec(const char* name, uint32_t time, intptr_t, uint16_t status,
                                        double value) {
  return Guarded([&] { return global::DelphiAddRec(name, time, status, value); });
}

VORN_API int32_t VORN_CALL DelphiAddImageRec(const char* name, uint32_t time, intptr_t,
                                             uint16_t status, const uint8_t* data) {
  return Guarded([&] { return global::DelphiAddImageRec(name, time, status, data); });
}

/* Queries by time text */

VORN_API double VORN_CALL QueryData(const char* name, const char* start, const char* end,
                                    const char* mode) {
  // An exception yields global::kNoAnswer here, while SumData yields VORN_E_INTERNAL as a double,
  // so each export must be tested against its own failure value.
  return GuardedValue(global::kNoAnswer, [&] { return global::QueryData(name, start, end, mode); });
}

VORN_API double VORN_CALL SumData(const char* name, const char* start, const char* end) {
  return GuardedValue(VORN_E_INTERNAL, [&] { return global::SumData(name, start, end); });
}

/* Universal record feed */

VORN_API int32_t VORN_CALL MxUniversalInitialize(uint32_t* handle) {
  // The handle written here is the one the other Mx exports take to address the feed.
  return Guarded([&] { return global::MxUniversalInitialize(handle); });
}

VORN_API int32_t VORN_CALL MxUniversalDataConnect(uint32_t handle, intptr_t, uint16_t port) {
  return Guarded([&] { return global::MxUniversalDataConnect(handle, port); });
}

VORN_API void VORN_CALL MxUniversalCloseSocket(uint32_t handle) {
  // GuardedVoid swallows any failure, so a caller cannot tell a failed close from a completed one.
  GuardedVoid([&] { global::MxUniversalCloseSocket(handle); });
}

VORN_API int32_t VORN_CALL MxAddRec(uint32_t handle, const char* name, uint32_t time, intptr_t,
                                    uint16_t status, double value) {
  return Guarded([&] { return global::MxAddRec(handle, name, time, status, value); });
}

VORN_API int32_t VORN_CALL MxFlushUniversalRecord(uint32_t handle) {
  return Guarded([&] { return global::MxFlushUniversalRecord(handle); });
}

VORN_API int32_t VORN_CALL ISMxUniversalConnected(uint32_t handle) {
  // The connection state comes back as 1 or 0 rather than as a status code.
  return Guarded([&]() -> int32_t { return global::ISMxUniversalConnected(handle) ? 1 : 0; });
}

}  // extern "C"
