// Real-time reads.
#include "VornProxyApi.h"
#include "transport/keyed_calls.h"
#include "values/realtime.h"

using vorn::Forward;

extern "C" {

// One name, one out record: no capacity and no count pointer, unlike the history reads.
VORN_API int32_t VORN_CALL GetRTValue(uint32_t key, const char* name, NumericValue* out) {
  return Forward(key, &vorn::GetRTValue, name, out);
}

VORN_API int32_t VORN_CALL GetStringRTValue(uint32_t key, const char* name, StringValue* out) {
  return Forward(key, &vorn::GetStringRTValue, name, out);
}

VORN_API int32_t VORN_CALL GetImageRTValue(uint32_t key, const char* name, ImageValue* out) {
  return Forward(key, &vorn::GetImageRTValue, name, out);
}

// Here count is a value the caller gives, not a pointer the call fills; names and out are passed
// with it to vorn::GetRTValueList.
VORN_API int32_t VORN_CALL GetRTValueList(uint32_t key, const char* const* names, NumericValue* out,
                                          uint32_t count) {
  return Forward(key, &vorn::GetRTValueList, names, out, count);
}

// String variant of the list read, with count again passed by value.
VORN_API int32_t VORN_CALL GetStringRTValueList(uint32_t key, const char* const* names,
                                                StringValue* out, uint32_t count) {
  return Forward(key, &vorn::GetStringRTValueList, names, out, count);
}

// Image variant, same argument order.
VORN_API int32_t VORN_CALL GetImageRTValueList(uint32_t key, const char* const* names,
                                               ImageValue* out, uint32_t count) {
  return Forward(key, &vorn::GetImageRTValueList, names, out, count);
}

}  // extern "C"
