// Instances, instance descriptions and point extend data.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

// The three instance lists clear the whole array before anything else.
int GetPointInstances(Proxy& proxy, InstanceInfo* out, uint32_t capacity, int32_t* count);
int GetPointInstancesUnderType(Proxy& proxy, const char* type_name, InstanceInfo* out,
                               uint32_t capacity, int32_t* count);
// The four texts are filters whose meaning is the server's; they travel as
// given.
int SearchInstance(Proxy& proxy, const char* text1, const char* text2, const char* text3,
                   const char* text4, InstanceInfo* out, uint32_t capacity, int32_t* count);

// The points of an instance. The request header's record count carries the
// capacity's low 16 bits; the reply is checked against the full capacity.
// GetInstancePoints clears the whole array first, the string and image forms
// zero each element just before filling it.
int GetInstancePoints(Proxy& proxy, const char* instance, uint32_t selector1, uint32_t selector2,
                      PointInfo* out, uint32_t capacity, int32_t* count);
int GetInstanceStringPoints(Proxy& proxy, const char* instance, uint32_t selector1,
                            uint32_t selector2, StringPointInfo* out, uint32_t capacity,
                            int32_t* count);
int GetInstanceImagePoints(Proxy& proxy, const char* instance, uint32_t selector1,
                           uint32_t selector2, ImagePointInfo* out, uint32_t capacity,
                           int32_t* count);

int CreateOrUpdateInstanceDesc(Proxy& proxy, const InstanceDesc& desc);
int RemoveInstanceDesc(Proxy& proxy, const char* instance);
int GetInstanceDescID(Proxy& proxy, const char* instance, uint32_t* out);

int CreateOrUpdatePointExtendData(Proxy& proxy, const char* point, const PointExtendData& data);
int SearchPointExtendData(Proxy& proxy, const char* point, PointExtendData* out);
int DeletePointExtendData(Proxy& proxy, const char* point);
// -1006 (count 0, nothing sent) when start > end as signed numbers. The
// capacity is applied per record: the records that fit are stored even when
// their packet holds more.
int SearchPointExtendBackUpData(Proxy& proxy, const char* point, uint32_t start, uint32_t end,
                                PointExtendBackUpData* out, uint32_t capacity, int32_t* count);

}  // namespace vorn
