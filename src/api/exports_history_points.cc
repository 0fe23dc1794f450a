// History point lists. The service-selected lists take a record by value but
// forward like the others, so that *count is 0 also when the proxy is not
// started.
#include "VornProxyApi.h"
#include "history/history_points.h"
#include "transport/keyed_calls.h"

using vorn::Forward;
using vorn::HistoryFilters;

extern "C" {

// The six filter strings are bundled into one HistoryFilters before the call, so
// vorn::GetHistoryPoints receives service, the filters, out with capacity entries and count as its
// own arguments.
VORN_API int32_t VORN_CALL GetHistoryPoints(uint32_t key, ServiceInfo service, const char* filter1,
                                            const char* filter2, const char* filter3,
                                            const char* filter4, const char* filter5,
                                            const char* filter6, PointInfo* out, uint32_t capacity,
                                            int32_t* count) {
  // The inner braces fill HistoryFilters' first member in order, filter1 first, so swapping two
  // parameters here would swap the filters the backend sees.
  HistoryFilters f{{filter1, filter2, filter3, filter4, filter5, filter6}};
  // f is a local of this frame and ends when this call returns.
  return Forward(key, &vorn::GetHistoryPoints, service, f, out, capacity, count);
}

// Same filter bundling as GetHistoryPoints, returning HistoryPointInfoEx records into out.
VORN_API int32_t VORN_CALL GetHistoryPointsEX(uint32_t key, ServiceInfo service,
                                              const char* filter1, const char* filter2,
                                              const char* filter3, const char* filter4,
                                              const char* filter5, const char* filter6,
                                              HistoryPointInfoEx* out, uint32_t capacity,
                                              int32_t* count) {
  HistoryFilters f{{filter1, filter2, filter3, filter4, filter5, filter6}};
  return Forward(key, &vorn::GetHistoryPointsEX, service, f, out, capacity, count);
}

// StringPointInfo version; the filter order and the int32_t* count match the numeric list.
VORN_API int32_t VORN_CALL GetStringHistoryPoints(uint32_t key, ServiceInfo service,
                                                  const char* filter1, const char* filter2,
                                                  const char* filter3, const char* filter4,
                                                  const char* filter5, const char* filter6,
                                                  StringPointInfo* out, uint32_t capacity,
                                                  int32_t* count) {
  HistoryFilters f{{filter1, filter2, filter3, filter4, filter5, filter6}};
  return Forward(key, &vorn::GetStringHistoryPoints, service, f, out, capacity, count);
}

// ImagePointInfo version built the same way, so all four service-selected lists share one filter
// layout.
VORN_API int32_t VORN_CALL GetImageHistoryPoints(uint32_t key, ServiceInfo service,
                                                 const char* filter1, const char* filter2,
                                                 const char* filter3, const char* filter4,
                                                 const char* filter5, const char* filter6,
                                                 ImagePointInfo* out, uint32_t capacity,
                                                 int32_t* count) {
  HistoryFilters f{{filter1, filter2, filter3, filter4, filter5, filter6}};
  return Forward(key, &vorn::GetImageHistoryPoints, service, f, out, capacity, count);
}

// Selects points by name and the two selectors rather than by service and filters; no
// HistoryFilters is built, and the arguments go to vorn::GetPointsUnderHistory in the order
// received.
VORN_API int32_t VORN_CALL GetPointsUnderHistory(uint32_t key, const char* name, uint32_t selector1,
                                                 uint32_t selector2, PointInfo* out,
                                                 uint32_t capacity, int32_t* count) {
  return Forward(key, &vorn::GetPointsUnderHistory, name, selector1, selector2, out, capacity,
                 count);
}

// StringPointInfo counterpart of GetPointsUnderHistory, with selector1 before selector2 as there.
VORN_API int32_t VORN_CALL GetPointsUnderStringHistory(uint32_t key, const char* name,
                                                       uint32_t selector1, uint32_t selector2,
                                                       StringPointInfo* out, uint32_t capacity,
                                                       int32_t* count) {
  return Forward(key, &vorn::GetPointsUnderStringHistory, name, selector1, selector2, out, capacity,
                 count);
}

// ImagePointInfo counterpart; like the other point lists it reports through an int32_t* count
// while capacity is uint32_t.
VORN_API int32_t VORN_CALL GetPointsUnderImageHistory(uint32_t key, const char* name,
                                                      uint32_t selector1, uint32_t selector2,
                                                      ImagePointInfo* out, uint32_t capacity,
                                                      int32_t* count) {
  return Forward(key, &vorn::GetPointsUnderImageHistory, name, selector1, selector2, out, capacity,
                 count);
}

}  // extern "C"
