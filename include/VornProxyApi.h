/* TEMPORARY stand-in until the full public header lands. */
#ifndef VORN_PROXY_API_H
#define VORN_PROXY_API_H
#include <stdint.h>
#if defined(__GNUC__)
#define VORN_API __attribute__((visibility("default")))
#else
#define VORN_API
#endif
#define VORN_CALL
#define VORN_OK 0
#define VORN_E_NOT_STARTED (-1001)
#define VORN_E_TRANSPORT (-1002)
#define VORN_E_NO_CONNECTION (-1003)
#define VORN_E_CAPACITY (-1004)
#define VORN_E_KEY (-1005)
#define VORN_E_TIME_RANGE (-1006)
#define VORN_E_INVALID_ARGUMENT (-1007)
#define VORN_E_BAD_REPLY (-1008)
#define VORN_E_INTERNAL (-1009)
#pragma pack(push, 1)
typedef struct PerformanceInfo { char name[200]; uint32_t value; } PerformanceInfo;
#pragma pack(pop)
#ifdef __cplusplus
extern "C" {
#endif
VORN_API int32_t VORN_CALL InitCommunicationKey(uint32_t* key, uint8_t use_cache, const char* cache_dir, uint32_t cache_cap_mib);
VORN_API int32_t VORN_CALL ConnectToServer(uint32_t key, const char* host, uint16_t port);
VORN_API int32_t VORN_CALL IsConnected(uint32_t key);
VORN_API int32_t VORN_CALL DisposeKey(uint32_t key);
VORN_API int32_t VORN_CALL Login(uint32_t key, const char* user, const char* password);
VORN_API int32_t VORN_CALL PerformanceCheck(uint32_t key, PerformanceInfo* out, uint16_t capacity, int32_t* count);
#ifdef __cplusplus
}
#endif
#endif
