/*
 * Turns the instance, instance-point, instance-description and point-extend-data calls into
 * requests of requests.h. Each public function picks a command code, a wire form for the records
 * and a check of its text arguments. It hands these to ListRequest, StatusRequest or one of the
 * name helpers, which send the request and decode the reply. The list calls describe their reply
 * with a ListShape: the form and array to fill, the capacity, and how the array is cleared. Two
 * local helpers hold what the instance lists and the instance-point lists have in common.
 */
#include "config/instances.h"

#include "records/record_forms.h"
#include "transport/requests.h"

namespace vorn {
namespace {

// Shared by the three instance lists. All of them decode kInstanceListForm into InstanceInfo
// records and ask for the whole array to be cleared; only the command, the argument check and the
// body differ.
int InstanceList(Proxy& proxy, Cmd cmd, bool args_ok, BodyWriter body, InstanceInfo* out,
                 uint32_t capacity, int32_t* count) {
  ListShape shape{.cmd = cmd,
                  .capacity = capacity,
                  .target = {&kInstanceListForm, out},
                  .clear_whole_array = true,
                  .args_ok = args_ok};
  return ListRequest(proxy, shape, body, count);
}

// The point lists of an instance: the name, then the two selectors.
int InstancePointList(Proxy& proxy, Cmd cmd, const char* instance, uint32_t selector1,
                      uint32_t selector2, const WireForm& form, void* out, uint32_t capacity,
                      bool clear_whole_array, int32_t* count) {
  // header_count_is_capacity puts the capacity in the request header's record count. Only the
  // instance name is checked, with FitsName; the two selectors are sent as whatever u32 values
  // they hold.
  ListShape shape{.cmd = cmd,
                  .capacity = capacity,
                  .target = {&form, out},
                  .clear_whole_array = clear_whole_array,
                  .header_count_is_capacity = true,
                  .args_ok = FitsName(instance)};
  return ListRequest(
      proxy, shape,
      [&](WireWriter& w) {
        // Body order is name, selector1, selector2, each selector as a four-byte little-endian
        // u32.
        w.Str(instance);
        w.U32(selector1);
        w.U32(selector2);
      },
      count);
}

}  // namespace

int GetPointInstances(Proxy& proxy, InstanceInfo* out, uint32_t capacity, int32_t* count) {
  // There are no arguments, so args_ok is true and the body writer writes nothing.
  return InstanceList(
      proxy, Cmd::kGetPointInstances, true, [](WireWriter&) {}, out, capacity, count);
}

int GetPointInstancesUnderType(Proxy& proxy, const char* type_name, InstanceInfo* out,
                               uint32_t capacity, int32_t* count) {
  return InstanceList(
      proxy, Cmd::kGetPointInstancesUnderType, FitsName(type_name),
      [&](WireWriter& w) { w.Str(type_name); }, out, capacity, count);
}

int SearchInstance(Proxy& proxy, const char* text1, const char* text2, const char* text3,
                   const char* text4, InstanceInfo* out, uint32_t capacity, int32_t* count) {
  const char* texts[] = {text1, text2, text3, text4};
  // The four texts are only tested for null, not fitted to a field. Each goes out as a wire string
  // whose length travels as its low 16 bits.
  bool args_ok = text1 != nullptr && text2 != nullptr && text3 != nullptr && text4 != nullptr;
  return InstanceList(
      proxy, Cmd::kSearchInstance, args_ok,
      [&](WireWriter& w) {
        for (const char* t : texts) w.Str(t);
      },
      out, capacity, count);
}

int GetInstancePoints(Proxy& proxy, const char* instance, uint32_t selector1, uint32_t selector2,
                      PointInfo* out, uint32_t capacity, int32_t* count) {
  // Passing true clears the whole PointInfo array first; the string and image variants below pass
  // false.
  return InstancePointList(proxy, Cmd::kGetInstancePoints, instance, selector1, selector2,
                           kPointListForm, out, capacity, true, count);
}

int GetInstanceStringPoints(Proxy& proxy, const char* instance, uint32_t selector1,
                            uint32_t selector2, StringPointInfo* out, uint32_t capacity,
                            int32_t* count) {
  return InstancePointList(proxy, Cmd::kGetInstanceStringPoints, instance, selector1, selector2,
                           kStringPointInfoForm, out, capacity, false, count);
}

int GetInstanceImagePoints(Proxy& proxy, const char* instance, uint32_t selector1,
                           uint32_t selector2, ImagePointInfo* out, uint32_t capacity,
                           int32_t* count) {
  return InstancePointList(proxy, Cmd::kGetInstanceImagePoints, instance, selector1, selector2,
                           kImagePointInfoForm, out, capacity, false, count);
}

int CreateOrUpdateInstanceDesc(Proxy& proxy, const InstanceDesc& desc) {
  return RecordStatusRequest(proxy, Cmd::kCreateOrUpdateInstanceDesc, kInstanceDescForm, &desc);
}

int RemoveInstanceDesc(Proxy& proxy, const char* instance) {
  return NameStatusRequest(proxy, Cmd::kRemoveInstanceDesc, instance);
}

int GetInstanceDescID(Proxy& proxy, const char* instance, uint32_t* out) {
  return NameU32Request(proxy, Cmd::kGetInstanceDescID, instance, out);
}

// Only the point name feeds the check. The extend data is then encoded after the name by
// kExtendDataForm, and its fields take no part in args_ok.
int CreateOrUpdatePointExtendData(Proxy& proxy, const char* point, const PointExtendData& data) {
  return StatusRequest(proxy, Cmd::kCreateOrUpdatePointExtendData, FitsName(point),
                       [&](WireWriter& w) {
                         w.Str(point);
                         EncodeRecord(kExtendDataForm, &data, w);
                       });
}

int SearchPointExtendData(Proxy& proxy, const char* point, PointExtendData* out) {
  return NameFormRequest(proxy, Cmd::kSearchPointExtendData, point, kExtendDataForm, out);
}

int DeletePointExtendData(Proxy& proxy, const char* point) {
  return NameStatusRequest(proxy, Cmd::kDeletePointExtendData, point);
}

int SearchPointExtendBackUpData(Proxy& proxy, const char* point, uint32_t start, uint32_t end,
                                PointExtendBackUpData* out, uint32_t capacity, int32_t* count) {
  // The range holds the two bounds read as signed 32-bit numbers. So start 5, end 3 is refused,
  // while start 0xFFFFFFFF (that is -1) with end 3 passes. The body still sends both bounds as
  // unsigned u32.
  ListShape shape{.cmd = Cmd::kSearchPointExtendBackUpData,
                  .capacity = capacity,
                  .target = {&kExtendBackUpForm, out},
                  .capacity_per_record = true,
                  .range = TimeRange{static_cast<int32_t>(start), static_cast<int32_t>(end)},
                  .args_ok = FitsName(point)};
  return ListRequest(
      proxy, shape,
      [&](WireWriter& w) {
        w.Str(point);
        w.U32(start);
        w.U32(end);
      },
      count);
}

}  // namespace vorn
