#include "devserver/current_values.h"

#include <cstring>

namespace vorn::dev {

bool CurrentNumeric(const StoreData& d, const std::string& name, NumericValue* out) {
  *out = NumericValue{};
  auto it = d.points.find(name);
  if (it == d.points.end()) return false;
  // The value with the latest time; on equal times the later arrival.
  for (const ValueRecord& r : it->second.history) {
    if (r.time >= out->time) *out = NumericValue{r.time, r.value, r.status};
  }
  return true;
}

bool CurrentString(const StoreData&, const std::string&, StringValue* out) {
  std::memset(out, 0, sizeof *out);
  return false;
}

bool CurrentImage(const StoreData&, const std::string&, ImageValue* out) {
  std::memset(out, 0, sizeof *out);
  return false;
}

}  // namespace vorn::dev
