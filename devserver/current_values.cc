/*
 * Copies a point's current value from the store's point maps into the fixed-size API structs. Each
 * function zeroes *out first and returns whether the name exists. A missing point, or a point with
 * no current value yet, therefore leaves *out all zeros.
 */
#include "devserver/current_values.h"

#include <algorithm>
#include <cstring>

namespace vorn::dev {
namespace {

// The returned pointer points into the map, so it stays valid only while the store stays locked.
template <class Record>
const Point<Record>* Find(const PointsByName<Record>& points, const std::string& name) {
  auto it = points.find(name);
  return it == points.end() ? nullptr : &it->second;
}

}  // namespace

bool CurrentNumeric(const StoreData& d, const std::string& name, NumericValue* out) {
  std::memset(out, 0, sizeof *out);
  const NumericPoint* p = Find(d.points, name);
  if (p == nullptr) return false;
  if (p->has_current) {
    out->time = p->current.time;
    out->value = p->current.value;
    out->status = p->current.status;
  }
  return true;
}

bool CurrentString(const StoreData& d, const std::string& name, StringValue* out) {
  std::memset(out, 0, sizeof *out);
  const StringPoint* p = Find(d.string_points, name);
  if (p == nullptr) return false;
  if (p->has_current) {
    out->time = p->current.time;
    // A value may use its field to the last byte (no NUL), as on the wire.
    const std::string& v = p->current.value;
    // A longer value is cut to the field size. A shorter value leaves the rest of the field zero
    // from the memset above.
    std::memcpy(out->value, v.data(), std::min(v.size(), sizeof out->value));
    out->status = p->current.status;
  }
  return true;
}

bool CurrentImage(const StoreData& d, const std::string& name, ImageValue* out) {
  std::memset(out, 0, sizeof *out);
  const ImagePoint* p = Find(d.image_points, name);
  if (p == nullptr) return false;
  if (p->has_current) {
    out->time = p->current.time;
    // Image data is treated the same way: it is cut to the field size, and any unused tail stays
    // zero.
    std::memcpy(out->data, p->current.data.data(),
                std::min(p->current.data.size(), sizeof out->data));
    out->status = p->current.status;
  }
  return true;
}

}  // namespace vorn::dev
