// History exports: numeric, string and image history and the matrix reads.
#include "VornProxyApi.h"
#include "history/history_queries.h"
#include "transport/keyed_calls.h"

using vorn::Forward;

extern "C" {

// The key picks the proxy; name, start and end, the buffer out of capacity entries and the count
// pointer go unchanged to vorn::GetHistRaw. Per VornResultText, a start after the end reads as
// VORN_E_TIME_RANGE, and too small a capacity reads as VORN_E_CAPACITY with the records that fit
// delivered.
VORN_API int32_t VORN_CALL GetHistRaw(uint32_t key, const char* name, int32_t start, int32_t end,
                                      NumericValue* out, uint32_t capacity, uint32_t* count) {
  return Forward(key, &vorn::GetHistRaw, name, start, end, out, capacity, count);
}

// Takes fn and context in place of a buffer, capacity and count, so no capacity limit is passed;
// both go to vorn::GetHistRawEach after the range.
VORN_API int32_t VORN_CALL VornGetHistRawEach(uint32_t key, const char* name, int32_t start,
                                              int32_t end, VornRecordsFn fn, void* context) {
  return Forward(key, &vorn::GetHistRawEach, name, start, end, fn, context);
}

// Adds interval to the raw read's arguments and passes them in the same order to
// vorn::GetHistSnap.
VORN_API int32_t VORN_CALL GetHistSnap(uint32_t key, const char* name, int32_t start, int32_t end,
                                       int32_t interval, NumericValue* out, uint32_t capacity,
                                       uint32_t* count) {
  return Forward(key, &vorn::GetHistSnap, name, start, end, interval, out, capacity, count);
}

// Same parameter list as GetHistSnap, forwarded instead to vorn::GetHistSnapRaw.
VORN_API int32_t VORN_CALL GetHistSnapRaw(uint32_t key, const char* name, int32_t start,
                                          int32_t end, int32_t interval, NumericValue* out,
                                          uint32_t capacity, uint32_t* count) {
  return Forward(key, &vorn::GetHistSnapRaw, name, start, end, interval, out, capacity, count);
}

// Fills StatisticsValue records rather than NumericValue ones; otherwise its arguments match the
// snapshot reads.
VORN_API int32_t VORN_CALL GetHistStat(uint32_t key, const char* name, int32_t start, int32_t end,
                                       int32_t interval, StatisticsValue* out, uint32_t capacity,
                                       uint32_t* count) {
  return Forward(key, &vorn::GetHistStat, name, start, end, interval, out, capacity, count);
}

// Argument for argument the same as GetHistStat; only the target, vorn::GetHistStatNoFillTime,
// differs.
VORN_API int32_t VORN_CALL GetHistStatNoFillTime(uint32_t key, const char* name, int32_t start,
                                                 int32_t end, int32_t interval,
                                                 StatisticsValue* out, uint32_t capacity,
                                                 uint32_t* count) {
  return Forward(key, &vorn::GetHistStatNoFillTime, name, start, end, interval, out, capacity,
                 count);
}

// Reads the points listed in names at one time; there is no capacity or count pointer, so out's
// extent rests on name_count alone, and time is an int32_t here.
VORN_API int32_t VORN_CALL GetHistMatrix(uint32_t key, const char* const* names, int32_t time,
                                         NumericValue* out, int32_t name_count) {
  return Forward(key, &vorn::GetHistMatrix, names, time, out, name_count);
}

// Here the count pointer is int32_t*, as in GetStringHistSnapRaw, while GetStringHistSnap writes
// through uint32_t*.
VORN_API int32_t VORN_CALL GetStringHistRaw(uint32_t key, const char* name, int32_t start,
                                            int32_t end, StringValue* out, uint32_t capacity,
                                            int32_t* count) {
  return Forward(key, &vorn::GetStringHistRaw, name, start, end, out, capacity, count);
}

// StringValue counterpart of GetHistSnap, with the same argument order.
VORN_API int32_t VORN_CALL GetStringHistSnap(uint32_t key, const char* name, int32_t start,
                                             int32_t end, int32_t interval, StringValue* out,
                                             uint32_t capacity, uint32_t* count) {
  return Forward(key, &vorn::GetStringHistSnap, name, start, end, interval, out, capacity, count);
}

VORN_API int32_t VORN_CALL GetStringHistSnapRaw(uint32_t key, const char* name, int32_t start,
                                                int32_t end, int32_t interval, StringValue* out,
                                                uint32_t capacity, int32_t* count) {
  return Forward(key, &vorn::GetStringHistSnapRaw, name, start, end, interval, out, capacity,
                 count);
}

// Unlike GetHistMatrix, time is a uint32_t here; names and name_count are passed as there.
VORN_API int32_t VORN_CALL GetStringHistMatrix(uint32_t key, const char* const* names,
                                               uint32_t time, StringValue* out,
                                               int32_t name_count) {
  return Forward(key, &vorn::GetStringHistMatrix, names, time, out, name_count);
}

// ImageValue version of the raw read, with count again an int32_t*.
VORN_API int32_t VORN_CALL GetImageHistRaw(uint32_t key, const char* name, int32_t start,
                                           int32_t end, ImageValue* out, uint32_t capacity,
                                           int32_t* count) {
  return Forward(key, &vorn::GetImageHistRaw, name, start, end, out, capacity, count);
}

VORN_API int32_t VORN_CALL GetImageHistSnap(uint32_t key, const char* name, int32_t start,
                                            int32_t end, int32_t interval, ImageValue* out,
                                            uint32_t capacity, uint32_t* count) {
  return Forward(key, &vorn::GetImageHistSnap, name, start, end, interval, out, capacity, count);
}

// Mirrors GetStringHistSnapRaw for ImageValue records, including the int32_t* count.
VORN_API int32_t VORN_CALL GetImageHistSnapRaw(uint32_t key, const char* name, int32_t start,
                                               int32_t end, int32_t interval, ImageValue* out,
                                               uint32_t capacity, int32_t* count) {
  return Forward(key, &vorn::GetImageHistSnapRaw, name, start, end, interval, out, capacity, count);
}

// Like GetStringHistMatrix, takes time as uint32_t and out without a capacity.
VORN_API int32_t VORN_CALL GetImageHistMatrix(uint32_t key, const char* const* names, uint32_t time,
                                              ImageValue* out, int32_t name_count) {
  return Forward(key, &vorn::GetImageHistMatrix, names, time, out, name_count);
}

}  // extern "C"
