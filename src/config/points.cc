/*
 * Maps each numeric point operation onto one request helper with a command code and a wire form;
 * create and update share one body builder. Name lookups go through NameFormRequest or
 * NameU32Request, and lists go through ListRequest with a ListShape naming the form and array to
 * fill.
 */
#include "config/points.h"

#include "records/record_forms.h"
#include "transport/requests.h"

namespace vorn {
namespace {

int SendPointDefinition(Proxy& proxy, Cmd cmd, const PointInfo& point) {
  // KeysFit computes args_ok from the key fields of the create form, so a key that does not fit
  // its field makes args_ok false.
  return StatusRequest(proxy, cmd, KeysFit(kPointCreateForm, &point), [&](WireWriter& w) {
    EncodeRecord(kPointCreateForm, &point, w);
    w.U16(0);  // identity count: the exported operations send no identity entries
  });
}

}  // namespace

int CreatePoint(Proxy& proxy, const PointInfo& point) {
  return SendPointDefinition(proxy, Cmd::kCreatePoint, point);
}

int UpdatePoint(Proxy& proxy, const PointInfo& point) {
  return SendPointDefinition(proxy, Cmd::kUpdatePoint, point);
}

int DeletePoint(Proxy& proxy, const PointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kDeletePoint, kPointDeleteKeyForm, &point);
}

int GetPointInfo(Proxy& proxy, const char* name, PointInfo* out) {
  return NameFormRequest(proxy, Cmd::kGetPointInfo, name, kPointInfoReplyForm, out);
}

int GetPointID(Proxy& proxy, const char* name, uint32_t* out) {
  return NameU32Request(proxy, Cmd::kGetPointID, name, out);
}

int GetPointIndexes(Proxy& proxy, const char* selection, PointIndexEntry* out, uint16_t capacity,
                    uint32_t* count) {
  // The selection is only tested for null, not fitted to a field. The capacity is a u16 here,
  // unlike the u32 taken by the typed index lists.
  ListShape shape{.cmd = Cmd::kGetPointIndexes,
                  .capacity = capacity,
                  .target = {&kPointIndexEntryForm, out},
                  .clear_whole_array = true,
                  .args_ok = selection != nullptr};
  return ListRequest(
      proxy, shape, [&](WireWriter& w) { w.Str(selection); }, count);
}

int GetPointStat(Proxy& proxy, const char* name, NumericValue* out) {
  return NameFormRequest(proxy, Cmd::kGetPointStat, name, kNumericValueForm, out);
}

int TracePoint(Proxy& proxy, const char* name) {
  return NameStatusRequest(proxy, Cmd::kTracePoint, name);
}

int GetPointIdentities(Proxy& proxy, const char* name, IdentityInfo* identities, uint16_t* values,
                       uint16_t capacity, int32_t* count) {
  // Two targets are filled in step, one record per index i. Both arrays are cleared to capacity
  // entries, so each must hold that many.
  ListShape shape{.cmd = Cmd::kGetPointIdentities,
                  .capacity = capacity,
                  .target = {&kIdentityKeyForm, identities},
                  .second_target = {&kIdentityValueForm, values},
                  .clear_whole_array = true,
                  .args_ok = FitsName(name)};
  return ListRequest(
      proxy, shape, [&](WireWriter& w) { w.Str(name); }, count);
}

}  // namespace vorn
