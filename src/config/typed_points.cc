/*
 * Defines string and image points with the same request helpers used for numeric points, each call
 * with one command code and one wire form. Create and update share a create form, delete sends a
 * separate key form, and info lookups decode by name. Both index lists go through Indexes,
 * differing only in command code.
 */
#include "config/typed_points.h"

#include "records/record_forms.h"
#include "transport/requests.h"

namespace vorn {
namespace {

// Unlike GetPointIndexes, the typed index lists leave the caller's array as it
// was beyond the returned count.
int Indexes(Proxy& proxy, Cmd cmd, const char* selection, PointIndexEntry* out, uint32_t capacity,
            uint32_t* count) {
  // Leaving clear_whole_array unset is what keeps entries past the count. The selection is tested
  // for null only, and the capacity is a u32, unlike the u16 of GetPointIndexes.
  ListShape shape{.cmd = cmd,
                  .capacity = capacity,
                  .target = {&kPointIndexEntryForm, out},
                  .args_ok = selection != nullptr};
  return ListRequest(
      proxy, shape, [&](WireWriter& w) { w.Str(selection); }, count);
}

}  // namespace

// Create and update encode the same form; only the command code differs between them.
int CreateStringPoint(Proxy& proxy, const StringPointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kCreateStringPoint, kStringPointCreateForm, &point);
}
int UpdateStringPoint(Proxy& proxy, const StringPointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kUpdateStringPoint, kStringPointCreateForm, &point);
}
// Delete uses a key form of its own rather than the create form, so fields outside the key are not
// encoded.
int DeleteStringPoint(Proxy& proxy, const StringPointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kDeleteStringPoint, kStringPointDeleteKeyForm, &point);
}
int GetStringPointInfo(Proxy& proxy, const char* name, StringPointInfo* out) {
  return NameFormRequest(proxy, Cmd::kGetStringPointInfo, name, kStringPointInfoForm, out);
}
int GetStringPointIndexes(Proxy& proxy, const char* selection, PointIndexEntry* out,
                          uint32_t capacity, uint32_t* count) {
  return Indexes(proxy, Cmd::kGetStringPointIndexes, selection, out, capacity, count);
}

int CreateImagePoint(Proxy& proxy, const ImagePointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kCreateImagePoint, kImagePointCreateForm, &point);
}
int UpdateImagePoint(Proxy& proxy, const ImagePointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kUpdateImagePoint, kImagePointCreateForm, &point);
}
// Same shape as DeleteStringPoint, with the image key form.
int DeleteImagePoint(Proxy& proxy, const ImagePointInfo& point) {
  return RecordStatusRequest(proxy, Cmd::kDeleteImagePoint, kImagePointDeleteKeyForm, &point);
}
int GetImagePointInfo(Proxy& proxy, const char* name, ImagePointInfo* out) {
  return NameFormRequest(proxy, Cmd::kGetImagePointInfo, name, kImagePointInfoForm, out);
}
// Same list as the string one apart from the command code; both decode kPointIndexEntryForm.
int GetImagePointIndexes(Proxy& proxy, const char* selection, PointIndexEntry* out,
                         uint32_t capacity, uint32_t* count) {
  return Indexes(proxy, Cmd::kGetImagePointIndexes, selection, out, capacity, count);
}

}  // namespace vorn
