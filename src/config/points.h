// Numeric point definitions: create, update, delete, look up, list indexes
// and identities. Each operation is one request of requests.h.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

// Create and update send the definition in create order and an identity
// count of 0: the identity arrays of the exports are accepted and not read.
int CreatePoint(Proxy& proxy, const PointInfo& point);
int UpdatePoint(Proxy& proxy, const PointInfo& point);
// Sends Name, Text1 and Text2 only.
int DeletePoint(Proxy& proxy, const PointInfo& point);
int GetPointInfo(Proxy& proxy, const char* name, PointInfo* out);
int GetPointID(Proxy& proxy, const char* name, uint32_t* out);
// Clears the whole array (capacity entries) before anything else.
int GetPointIndexes(Proxy& proxy, const char* selection, PointIndexEntry* out, uint16_t capacity,
                    uint32_t* count);
int GetPointStat(Proxy& proxy, const char* name, NumericValue* out);
int TracePoint(Proxy& proxy, const char* name);
// Clears both arrays before anything else; each record fills the Name of
// identities[i] and values[i].
int GetPointIdentities(Proxy& proxy, const char* name, IdentityInfo* identities, uint16_t* values,
                       uint16_t capacity, int32_t* count);

}  // namespace vorn
