// History point lists: the points whose history the server keeps, as full
// point definition records. Four lists select by a service (only its Name is
// sent) and six filter texts, three by a name and two selectors; the meaning
// of the selection is the server's.
//
// Every request carries the capacity's low 16 bits as its record count. A
// packet that would raise the count above the capacity is skipped whole
// (-1004); a server status ends the answer, -1004 included. Only
// GetPointsUnderHistory clears the whole array first; the others zero each
// element just before filling it.
#pragma once

#include <cstdint>

#include "VornProxyApi.h"

namespace vorn {

class Proxy;

// The six filter texts of the service-selected lists, in argument order.
struct HistoryFilters {
  const char* text[6];
};

int GetHistoryPoints(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                     PointInfo* out, uint32_t capacity, int32_t* count);
// A record whose presence flag is 0 leaves its `extend` part zero.
int GetHistoryPointsEX(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                       HistoryPointInfoEx* out, uint32_t capacity, int32_t* count);
int GetStringHistoryPoints(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                           StringPointInfo* out, uint32_t capacity, int32_t* count);
int GetImageHistoryPoints(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                          ImagePointInfo* out, uint32_t capacity, int32_t* count);

int GetPointsUnderHistory(Proxy& proxy, const char* name, uint32_t selector1, uint32_t selector2,
                          PointInfo* out, uint32_t capacity, int32_t* count);
int GetPointsUnderStringHistory(Proxy& proxy, const char* name, uint32_t selector1,
                                uint32_t selector2, StringPointInfo* out, uint32_t capacity,
                                int32_t* count);
int GetPointsUnderImageHistory(Proxy& proxy, const char* name, uint32_t selector1,
                               uint32_t selector2, ImagePointInfo* out, uint32_t capacity,
                               int32_t* count);

}  // namespace vorn
