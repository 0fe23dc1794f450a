/*
 * Turns value-write requests into stored points. Each handler parses its whole body into (name,
 * record) pairs outside the lock. Then, under the store lock, it takes room for all of them in the
 * byte bound, numbers each with the next arrival, and adds or upserts it into the map a member
 * pointer selects. DeletePointData removes a numeric time range and gives back its estimated
 * bytes.
 */
#include "devserver/values_handlers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devserver/status.h"
#include "records/record_forms.h"

namespace vorn::dev {
namespace {

// Reads one value of each kind; the reader's sticky flag reports failure.
void ReadValue(WireReader& r, ValueRecord* v) {
  NumericValue n;
  DecodeRecord(kNumericValueForm, r, &n);
  v->time = n.time;
  v->value = n.value;
  v->status = n.status;
}

void ReadValue(WireReader& r, StringRecord* v) {
  v->time = r.U32();
  v->value = std::string(r.Str());
  v->status = r.U16();
}

void ReadValue(WireReader& r, ImageRecord* v) {
  v->time = r.U32();
  // Take gives null on a body too short for an image, and data is then left empty.
  if (const uint8_t* p = r.Take(kImageBytes)) v->data.assign(p, p + kImageBytes);
  v->status = r.U16();
}

template <class Record>
using Named = std::vector<std::pair<std::string, Record>>;

// What one stored value takes, about, for the store's bound.
uint64_t StoredBytes(const std::string& name, const ValueRecord&) {
  // Only the fixed record and the name count here, since a numeric value has no separate bytes.
  return sizeof(ValueRecord) + name.size();
}
uint64_t StoredBytes(const std::string& name, const StringRecord& r) {
  return sizeof(StringRecord) + r.value.size() + name.size();
}
uint64_t StoredBytes(const std::string& name, const ImageRecord& r) {
  return sizeof(ImageRecord) + r.data.size() + name.size();
}

// Takes room for the values in the store's bound; false (nothing taken)
// when they would pass it.
template <class Record>
bool TakeRoom(StoreData& d, const Named<Record>& values) {
  // Summed over the whole request, so a write is stored entirely or not at all.
  uint64_t bytes = 0;
  for (const auto& [name, v] : values) bytes += StoredBytes(name, v);
  // The room left is max minus stored, clamped at 0. With max 1000 and stored 1200, no write of
  // any size fits, and the subtraction cannot wrap.
  if (bytes > d.max_stored_bytes - std::min(d.stored_bytes, d.max_stored_bytes)) {
    ++d.refused_store_full;
    return false;
  }
  d.stored_bytes += bytes;
  return true;
}

enum class Shape {
  kMulti,   // every record carries its point name
  kSingle,  // one point name, then the records
};

// The body's (name, value) pairs, or false when it does not parse exactly.
template <class Record>
bool Parse(const Request& req, Shape shape, Named<Record>* out) {
  WireReader r = req.reader();
  std::string name;
  // The single shape reads its name once. An empty name there fails even with zero records,
  // through the final check.
  if (shape == Shape::kSingle) name = std::string(r.Str());
  // The loop stops once the reader fails, so a count larger than the body ends in a failed parse
  // instead of running on.
  for (uint16_t i = 0; i < req.header.count && r.ok(); ++i) {
    if (shape == Shape::kMulti) name = std::string(r.Str());
    Record v;
    ReadValue(r, &v);
    if (name.empty()) return false;
    out->emplace_back(name, std::move(v));
  }
  return r.ok() && r.remaining() == 0 && (shape == Shape::kMulti || !name.empty());
}

enum class Mode { kAdd, kUpsert };

// A pointer to a StoreData member lets one ValueWrite serve the numeric, string and image maps.
template <class Record>
using PointMap = PointsByName<Record> StoreData::*;

// `unanswered` counts the writes the store refuses when the command has no
// answer to carry the refusal (null for UpdatePointData).
template <class Record>
Handler ValueWrite(Store& store, PointMap<Record> map, Shape shape, Mode mode,
                   Counters* unanswered) {
  return [&store, map, shape, mode, unanswered](Session&, const Request& req, Reply& reply) {
    Named<Record> values;
    // Parsed before the lock is taken, so decoding never holds other connections off the store.
    const bool ok = Parse(req, shape, &values);
    const bool room = store.Locked([&](StoreData& d) {
      if (!ok) {
        ++d.rejected_value_writes;
        // A parse failure is counted but returns true, so room is false only when the bound
        // refused the write.
        return true;
      }
      if (!TakeRoom(d, values)) return false;
      for (auto& [name, v] : values) {
        // Arrival numbers rise by one per value, in body order, under the same lock.
        v.arrival = ++d.arrivals;
        // operator[] creates the point for a name not seen before.
        Point<Record>& point = (d.*map)[name];
        if (mode == Mode::kAdd) {
          AddValue(point, v);
        } else {
          UpsertValue(point, v);
        }
      }
      return true;
    });
    // Only UpdatePointData's answer is sent; the streamed writes have none.
    if (!ok) reply.Fail(kStatusBadRequest);
    if (!room) reply.Fail(kStatusStoreFull);
    // Only the handlers given a counter count the refusal there; UpdatePointData has nullptr and
    // reports it in its status.
    if (!room && unanswered != nullptr) unanswered->StreamedWriteRefused();
  };
}

void HandleDeletePointData(Store& store, const Request& req, Reply& reply) {
  WireReader r = req.reader();
  std::string name(r.Str());
  uint32_t start = r.U32();
  uint32_t end = r.U32();
  if (!r.ok() || r.remaining() != 0) {
    reply.Fail(kStatusBadRequest);
    return;
  }
  // start == end is allowed and removes the values at that one time.
  if (start > end) {
    reply.Fail(kStatusBadTimeRange);
    return;
  }
  bool found = store.Locked([&](StoreData& d) {
    auto it = d.points.find(name);
    if (it == d.points.end()) return false;
    const size_t removed = DeleteRange(it->second, start, end);
    // Uses the same per-value size as StoredBytes, and the min keeps the total from wrapping below
    // zero.
    d.stored_bytes -=
        std::min<uint64_t>(d.stored_bytes, removed * StoredBytes(name, ValueRecord{}));
    return true;
  });
  if (!found) reply.Fail(kStatusNoSuchPoint);
}

}  // namespace

void RegisterValueHandlers(HandlerTable& table, Store& store, Counters& counters) {
  PointMap<ValueRecord> numeric = &StoreData::points;
  PointMap<StringRecord> strings = &StoreData::string_points;
  PointMap<ImageRecord> images = &StoreData::image_points;
  Counters* streamed = &counters;
  table.Register(Cmd::kSendMultiPoint,
                 ValueWrite(store, numeric, Shape::kMulti, Mode::kAdd, streamed));
  table.Register(Cmd::kInitMultiPoint,
                 ValueWrite(store, numeric, Shape::kMulti, Mode::kAdd, streamed));
  table.Register(Cmd::kSendSinglePoint,
                 ValueWrite(store, numeric, Shape::kSingle, Mode::kAdd, streamed));
  table.Register(Cmd::kUpdatePointData,
                 ValueWrite(store, numeric, Shape::kSingle, Mode::kUpsert, nullptr));
  table.Register(Cmd::kSendMultiStringPoint,
                 ValueWrite(store, strings, Shape::kMulti, Mode::kAdd, streamed));
  table.Register(Cmd::kSendSingleStringPoint,
                 ValueWrite(store, strings, Shape::kSingle, Mode::kAdd, streamed));
  table.Register(Cmd::kUpdateStringPointData,
                 ValueWrite(store, strings, Shape::kSingle, Mode::kUpsert, streamed));
  table.Register(Cmd::kSendMultiImagePoint,
                 ValueWrite(store, images, Shape::kMulti, Mode::kAdd, streamed));
  table.Register(Cmd::kSendSingleImagePoint,
                 ValueWrite(store, images, Shape::kSingle, Mode::kAdd, streamed));
  table.Register(Cmd::kUpdateImagePointData,
                 ValueWrite(store, images, Shape::kSingle, Mode::kUpsert, streamed));
  table.Register(Cmd::kDeletePointData, [&store](Session&, const Request& req, Reply& reply) {
    HandleDeletePointData(store, req, reply);
  });
}

}  // namespace vorn::dev
