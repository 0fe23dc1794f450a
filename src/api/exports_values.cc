// Value-write exports: numeric, string and image values.
#include "VornProxyApi.h"
#include "transport/keyed_calls.h"
#include "values/value_writes.h"

using vorn::Forward;

extern "C" {

// Passes the caller's byte buffer and its length to vorn::SendData unchanged.
VORN_API int32_t VORN_CALL SendData(uint32_t key, const uint8_t* data, uint32_t length) {
  return Forward(key, &vorn::SendData, data, length);
}

// count is a uint16_t, so one call carries at most 65535 values.
VORN_API int32_t VORN_CALL SendSinglePoint(uint32_t key, const char* name,
                                           const NumericValue* values, uint16_t count) {
  return Forward(key, &vorn::SendSinglePoint, name, values, count);
}

VORN_API int32_t VORN_CALL SendMultiPoint(uint32_t key, const MultiPointValue* records,
                                          uint16_t count) {
  return Forward(key, &vorn::SendMultiPoint, records, count);
}

// Forwards to the same vorn::SendMultiPoint as SendMultiPoint; only count widens to uint32_t, so a
// batch of 70000 records, which a uint16_t count cannot hold, can go in one call.
VORN_API int32_t VORN_CALL SendMultiPointBigData(uint32_t key, const MultiPointValue* records,
                                                 uint32_t count) {
  return Forward(key, &vorn::SendMultiPoint, records, count);
}

// Same shape as SendMultiPoint but handed to vorn::InitMultiPoint.
VORN_API int32_t VORN_CALL InitMultiPoint(uint32_t key, const MultiPointValue* records,
                                          uint16_t count) {
  return Forward(key, &vorn::InitMultiPoint, records, count);
}

// Like SendMultiPointBigData, reaches the same vorn::InitMultiPoint as the uint16_t form, with a
// uint32_t count.
VORN_API int32_t VORN_CALL InitMultiPointBigData(uint32_t key, const MultiPointValue* records,
                                                 uint32_t count) {
  return Forward(key, &vorn::InitMultiPoint, records, count);
}

VORN_API int32_t VORN_CALL UpdatePointData(uint32_t key, const char* name,
                                           const NumericValue* values, uint16_t count) {
  return Forward(key, &vorn::UpdatePointData, name, values, count);
}

// Same target as UpdatePointData, vorn::UpdatePointData, with count widened to uint32_t.
VORN_API int32_t VORN_CALL UpdateBigPointData(uint32_t key, const char* name,
                                              const NumericValue* values, uint32_t count) {
  return Forward(key, &vorn::UpdatePointData, name, values, count);
}

// start and end are uint32_t here, while the history reads take int32_t times.
VORN_API int32_t VORN_CALL DeletePointData(uint32_t key, const char* name, uint32_t start,
                                           uint32_t end) {
  return Forward(key, &vorn::DeletePointData, name, start, end);
}

// String writes have no wide-count form: each takes a uint16_t count.
VORN_API int32_t VORN_CALL SendMultiStringPoint(uint32_t key, const MultiStringPointValue* records,
                                                uint16_t count) {
  return Forward(key, &vorn::SendMultiStringPoint, records, count);
}

// SendSingleStringPoint and UpdateStringPointData share a parameter list and differ only in the
// function they reach.
VORN_API int32_t VORN_CALL SendSingleStringPoint(uint32_t key, const char* name,
                                                 const StringValue* values, uint16_t count) {
  return Forward(key, &vorn::SendSingleStringPoint, name, values, count);
}

VORN_API int32_t VORN_CALL UpdateStringPointData(uint32_t key, const char* name,
                                                 const StringValue* values, uint16_t count) {
  return Forward(key, &vorn::UpdateStringPointData, name, values, count);
}

// Image writes likewise take only uint16_t counts.
VORN_API int32_t VORN_CALL SendMultiImagePoint(uint32_t key, const MultiImagePointValue* records,
                                               uint16_t count) {
  return Forward(key, &vorn::SendMultiImagePoint, records, count);
}

VORN_API int32_t VORN_CALL SendSingleImagePoint(uint32_t key, const char* name,
                                                const ImageValue* values, uint16_t count) {
  return Forward(key, &vorn::SendSingleImagePoint, name, values, count);
}

VORN_API int32_t VORN_CALL UpdateImagePointData(uint32_t key, const char* name,
                                                const ImageValue* values, uint16_t count) {
  return Forward(key, &vorn::UpdateImagePointData, name, values, count);
}

}  // extern "C"
