/*
 * Answers the history point-list queries by building one list shape per command and handing it,
 * with a body writer, to ListRequest. Points chosen by service send the service key record and
 * then each filter text; points chosen under a name send the name and two 32-bit selectors. Each
 * public query only picks its command and the record form of its output array. Argument checks are
 * not early returns: they become args_ok, which travels in the shape to ListRequest.
 */
#include "history/history_points.h"

#include "records/record_forms.h"
#include "transport/requests.h"

namespace vorn {
namespace {

// Every query here shares these flags, with header_count_is_capacity set and
// capacity_status_continues cleared; only the command, the form, the output array, the capacity
// and the argument verdict differ between calls.
ListShape HistoryListSpec(Cmd cmd, const WireForm& form, void* out, uint32_t capacity,
                          bool args_ok) {
  return ListShape{.cmd = cmd,
                   .capacity = capacity,
                   .target = {&form, out},
                   .header_count_is_capacity = true,
                   .capacity_status_continues = false,
                   .args_ok = args_ok};
}

int ServiceSelected(Proxy& proxy, Cmd cmd, const ServiceInfo& service,
                    const HistoryFilters& filters, const WireForm& form, void* out,
                    uint32_t capacity, int32_t* count) {
  // args_ok turns false when the service keys do not fit their fields, or when any filter text is
  // null; the query still goes to ListRequest, which gets the verdict instead of this function
  // returning an error.
  bool args_ok = KeysFit(kServiceKeyForm, &service);
  for (const char* t : filters.text) args_ok = args_ok && t != nullptr;
  return ListRequest(
      proxy, HistoryListSpec(cmd, form, out, capacity, args_ok),
      [&](WireWriter& w) {
        // The body layout is the service key record first, then each filter text as a wire string
        // in the order filters.text holds them.
        EncodeRecord(kServiceKeyForm, &service, w);
        for (const char* t : filters.text) w.Str(t);
      },
      count);
}

int NameSelected(Proxy& proxy, Cmd cmd, const char* name, uint32_t selector1, uint32_t selector2,
                 const WireForm& form, void* out, uint32_t capacity, bool clear_whole_array,
                 int32_t* count) {
  ListShape shape = HistoryListSpec(cmd, form, out, capacity, FitsName(name));
  // Only the numeric points-under query sets clear_whole_array (true at 775); the string and image
  // variants pass false.
  shape.clear_whole_array = clear_whole_array;
  return ListRequest(
      proxy, shape,
      [&](WireWriter& w) {
        // The body is the name as a wire string, then selector1 and selector2 as u32 in that
        // order; FitsName(name) above feeds args_ok.
        w.Str(name);
        w.U32(selector1);
        w.U32(selector2);
      },
      count);
}

}  // namespace

int GetHistoryPoints(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                     PointInfo* out, uint32_t capacity, int32_t* count) {
  return ServiceSelected(proxy, Cmd::kGetHistoryPoints, service, filters, kPointListForm, out,
                         capacity, count);
}

int GetHistoryPointsEX(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                       HistoryPointInfoEx* out, uint32_t capacity, int32_t* count) {
  return ServiceSelected(proxy, Cmd::kGetHistoryPointsEX, service, filters, kHistoryPointExForm,
                         out, capacity, count);
}

int GetStringHistoryPoints(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                           StringPointInfo* out, uint32_t capacity, int32_t* count) {
  return ServiceSelected(proxy, Cmd::kGetStringHistoryPoints, service, filters,
                         kStringPointInfoForm, out, capacity, count);
}

int GetImageHistoryPoints(Proxy& proxy, const ServiceInfo& service, const HistoryFilters& filters,
                          ImagePointInfo* out, uint32_t capacity, int32_t* count) {
  return ServiceSelected(proxy, Cmd::kGetImageHistoryPoints, service, filters, kImagePointInfoForm,
                         out, capacity, count);
}

int GetPointsUnderHistory(Proxy& proxy, const char* name, uint32_t selector1, uint32_t selector2,
                          PointInfo* out, uint32_t capacity, int32_t* count) {
  return NameSelected(proxy, Cmd::kGetPointsUnderHistory, name, selector1, selector2,
                      kPointListForm, out, capacity, true, count);
}

int GetPointsUnderStringHistory(Proxy& proxy, const char* name, uint32_t selector1,
                                uint32_t selector2, StringPointInfo* out, uint32_t capacity,
                                int32_t* count) {
  return NameSelected(proxy, Cmd::kGetPointsUnderStringHistory, name, selector1, selector2,
                      kStringPointInfoForm, out, capacity, false, count);
}

int GetPointsUnderImageHistory(Proxy& proxy, const char* name, uint32_t selector1,
                               uint32_t selector2, ImagePointInfo* out, uint32_t capacity,
                               int32_t* count) {
  return NameSelected(proxy, Cmd::kGetPointsUnderImageHistory, name, selector1, selector2,
                      kImagePointInfoForm, out, capacity, false, count);
}

}  // namespace vorn
