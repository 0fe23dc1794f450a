// Services of the three kinds, types, and a service's history information.
// The nine service operations are one operation on three command-code sets.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

enum class ServiceKind { kNumeric, kString, kImage };

// Create and update send Name, Description, ShortText, Setting1 (u16),
// Setting2 (u32); delete sends Name only.
int CreateService(Proxy& proxy, ServiceKind kind, const ServiceInfo& service);
int UpdateService(Proxy& proxy, ServiceKind kind, const ServiceInfo& service);
int DeleteService(Proxy& proxy, ServiceKind kind, const ServiceInfo& service);

// Zeroes each slot just before filling it; slots beyond the count are left.
int LoadAllServices(Proxy& proxy, ServiceInfo* out, uint16_t capacity, int32_t* count);
// Clears the whole array (capacity entries) before anything else.
int LoadAllTypes(Proxy& proxy, TypeInfo* out, uint32_t capacity, int32_t* count);
// Stores the reply's two u64 numbers; both are left as they were on failure.
int LoadHistoryInfo(Proxy& proxy, const ServiceInfo& service, uint64_t* first, uint64_t* second);

}  // namespace vorn
