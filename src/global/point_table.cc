#include "global/point_table.h"

#include <cstring>

#include "global/name_forms.h"
#include "global/refresh_thread.h"

namespace vorn::global {

PointTable& PointTable::Instance() {
  // Lives for the whole process: indexes stay valid until it ends.
  static PointTable* table = new PointTable;
  return *table;
}

bool PointTable::LookupLocked(const std::string& name, uint32_t* index) const {
  auto raw = raw_names_.find(name);
  if (raw != raw_names_.end()) {
    *index = raw->second;
    return true;
  }
  // A caller may pass back a keyed name it was given, e.g. "N.G.00000007".
  auto keyed = keyed_names_.find(name);
  if (keyed != keyed_names_.end()) {
    *index = keyed->second;
    return true;
  }
  return false;
}

int PointTable::FindIndex(const std::string& name, uint32_t* index) {
  bool known = false;
  {
    ReaderLock lock(mu_);
    known = LookupLocked(name, index);
  }
  if (!known) Register(name, index);
  // Outside the table lock, which is never held while another is taken. A
  // thread the system would not start is tried again at the next lookup.
  StartRefreshThread();
  return 0;
}

void PointTable::Register(const std::string& name, uint32_t* index) {
  WriterLock lock(mu_);
  // Another thread may have registered the name since the shared lookup.
  if (LookupLocked(name, index)) return;
  const uint32_t n = next_index_;
  raw_names_.emplace(name, n);
  // An empty keyed name would hand this index to every later lookup of "".
  std::string keyed = KeyedName(name, n);
  if (!keyed.empty()) keyed_names_.emplace(std::move(keyed), n);
  *index = n;
  std::string short_name = ShortName(name);
  short_names_.emplace(static_cast<int32_t>(n), short_name);
  cache_.emplace(std::move(short_name), NumericValue{});
  ++next_index_;
}

int PointTable::FindShortName(int32_t index, char* out) const {
  ReaderLock lock(mu_);
  auto it = short_names_.find(index);
  if (it == short_names_.end()) return -1;
  std::memcpy(out, it->second.c_str(), it->second.size() + 1);
  return 0;
}

bool PointTable::CachedValue(const std::string& short_name, NumericValue* out) const {
  ReaderLock lock(mu_);
  auto it = cache_.find(short_name);
  if (it == cache_.end()) return false;
  *out = it->second;
  return true;
}

std::vector<std::string> PointTable::CachedNames() const {
  ReaderLock lock(mu_);
  std::vector<std::string> names;
  names.reserve(cache_.size());
  for (const auto& entry : cache_) names.push_back(entry.first);
  return names;
}

void PointTable::StoreValues(const std::vector<std::string>& names, const NumericValue* records) {
  WriterLock lock(mu_);
  for (size_t i = 0; i < names.size(); ++i) {
    auto it = cache_.find(names[i]);
    if (it != cache_.end()) it->second = records[i];
  }
}

}  // namespace vorn::global
