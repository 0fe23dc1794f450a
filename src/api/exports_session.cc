// Lifecycle exports and the session operations Login and PerformanceCheck.
#include "VornProxyApi.h"
#include "transport/keyed_calls.h"

using vorn::Forward;
using vorn::Guarded;
using vorn::Proxy;
using vorn::Registry;

extern "C" {

VORN_API int32_t VORN_CALL InitCommunicationKey(uint32_t* key, uint8_t use_cache,
                                                const char* cache_dir, uint32_t cache_cap_mib) {
  // use_cache != 0 maps any nonzero byte, not only 1, to true before vorn::NewKey.
  return vorn::NewKey(key, use_cache != 0, cache_dir, cache_cap_mib);
}

VORN_API int32_t VORN_CALL ConnectToServer(uint32_t key, const char* host, uint16_t port) {
  // Calls vorn::ConnectKey directly rather than through Forward.
  return vorn::ConnectKey(key, host, port);
}

VORN_API int32_t VORN_CALL IsConnected(uint32_t key) {
  return Guarded([&]() -> int32_t {
    auto proxy = Registry::Instance().Find(key);
    // The lambda yields 1 only when Find returns a proxy that reports a connection; an
    // unregistered key yields 0 like a disconnected one, not VORN_E_KEY.
    return proxy && proxy->IsConnected() ? 1 : 0;
  });
}

VORN_API int32_t VORN_CALL DisposeKey(uint32_t key) { return vorn::DropKey(key); }

VORN_API int32_t VORN_CALL Login(uint32_t key, const char* user, const char* password) {
  return Forward(key, &Proxy::Login, user, password);
}

// capacity is a uint16_t here, so at most 65535 PerformanceInfo entries can be offered.
VORN_API int32_t VORN_CALL PerformanceCheck(uint32_t key, PerformanceInfo* out, uint16_t capacity,
                                            int32_t* count) {
  return Forward(key, &Proxy::PerformanceCheck, out, capacity, count);
}

VORN_API int32_t VORN_CALL VornGetStatistics(uint32_t key, char* json, uint32_t size) {
  return Guarded([&]() -> int32_t {
    // A null buffer is refused only when size promises room; a null json with size 0 passes on to
    // Proxy::Statistics.
    if (json == nullptr && size > 0) return VORN_E_INVALID_ARGUMENT;
    return Forward(key, &Proxy::Statistics, json, size);
  });
}

VORN_API int32_t VORN_CALL VornSetCacheSync(uint32_t key, int32_t interval_ms) {
  return Forward(key, &Proxy::SetCacheSync, interval_ms);
}

VORN_API int32_t VORN_CALL VornSetTimeouts(uint32_t key, int32_t connect_ms, int32_t answer_ms) {
  return Forward(key, &Proxy::SetTimeouts, connect_ms, answer_ms);
}

}  // extern "C"
