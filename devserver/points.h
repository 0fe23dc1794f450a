// Points and their values: what the value-write commands store and what the
// read commands (real-time values, history) answer from. Part of StoreData;
// every function here runs with the store locked.
//
// Each point, numeric, string or image, keeps:
//   current      the value with the latest time received so far; on equal
//                times the later arrival. `has_current` is false until the
//                first value arrives.
//   history      every received value in time order; values with the same
//                time keep their order of arrival (a streamed write that is
//                sent twice is stored twice).
// Every stored value carries `arrival`, a store-wide running number given
// when it was stored (from 1), so tests can tell in which order values came.
//
// Points are created by their first value: a write to a name the store does
// not know creates a point of the write's kind. Numeric, string and image
// points live in separate maps, so one name may exist in each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::dev {

// One numeric value.
struct ValueRecord {
  uint32_t time = 0;  // seconds since 1970
  double value = 0;
  uint16_t status = 0;
  uint64_t arrival = 0;
};

// One string value: the text as it arrived (no NUL).
struct StringRecord {
  uint32_t time = 0;
  std::string value;
  uint16_t status = 0;
  uint64_t arrival = 0;
};

// One image value: always the full 10,000 bytes.
inline constexpr size_t kImageBytes = 10000;
struct ImageRecord {
  uint32_t time = 0;
  std::vector<uint8_t> data;
  uint16_t status = 0;
  uint64_t arrival = 0;
};

template <class Record>
struct Point {
  bool has_current = false;
  Record current;
  std::vector<Record> history;  // ascending time; arrival order among equal times
};

// The points of one kind by name. Reads look names up one by one (a list
// read of 100,000 names does 100,000 lookups), and nothing lists the points
// in name order, so a hash map rather than a tree.
template <class Record>
using PointsByName = std::unordered_map<std::string, Point<Record>>;

using NumericPoint = Point<ValueRecord>;
using StringPoint = Point<StringRecord>;
using ImagePoint = Point<ImageRecord>;

namespace points_detail {
template <class Record>
void UpdateCurrent(Point<Record>& p, const Record& r) {
  if (!p.has_current || r.time >= p.current.time) {
    p.current = r;
    p.has_current = true;
  }
}
template <class Record>
bool TimeBefore(uint32_t t, const Record& r) {
  return t < r.time;
}
}  // namespace points_detail

// A streamed write: the value joins the history behind any value of the
// same time, and becomes current unless a later time is current.
template <class Record>
void AddValue(Point<Record>& p, const Record& r) {
  auto at = std::upper_bound(p.history.begin(), p.history.end(), r.time,
                             points_detail::TimeBefore<Record>);
  p.history.insert(at, r);
  points_detail::UpdateCurrent(p, r);
}

// A history update (UpdatePointData, UpdateStringPointData,
// UpdateImagePointData): the value replaces every value of the same time, or
// is inserted when there is none. Current as for AddValue.
template <class Record>
void UpsertValue(Point<Record>& p, const Record& r) {
  auto [first, last] =
      std::equal_range(p.history.begin(), p.history.end(), r,
                       [](const Record& a, const Record& b) { return a.time < b.time; });
  first = p.history.erase(first, last);
  p.history.insert(first, r);
  points_detail::UpdateCurrent(p, r);
}

// Removes the history values with start <= time <= end; the current value
// stays. Returns how many were removed.
template <class Record>
size_t DeleteRange(Point<Record>& p, uint32_t start, uint32_t end) {
  auto first = std::lower_bound(p.history.begin(), p.history.end(), start,
                                [](const Record& r, uint32_t t) { return r.time < t; });
  auto last = std::upper_bound(first, p.history.end(), end, points_detail::TimeBefore<Record>);
  size_t n = static_cast<size_t>(last - first);
  p.history.erase(first, last);
  return n;
}

}  // namespace vorn::dev
