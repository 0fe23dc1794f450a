/*
 * Answers history queries from the store. Range requests for numeric, string and image points
 * return the records between two times, split into encoded blocks. Matrix requests return, for
 * each named point, the value that holds at one time. Each body is parsed strictly, the matching
 * records are copied under the store lock, cut to the settings' max_records and put into packets
 * of kStatusOk; a cut selection ends with an empty kStatusCapacity packet.
 */
#include "devserver/history_handlers.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "devserver/basic_data_encoder.h"
#include "devserver/payload_block_encoder.h"
#include "devserver/status.h"
#include "history/codec/basic_data_decoder.h"
#include "history/codec/history_block.h"

namespace vorn::dev {
namespace {

// Status of the trailing empty packet that tells the client its selection was cut at max_records.
constexpr int16_t kStatusCapacity = -1004;

struct RangeArgs {
  std::string name;
  int32_t start = 0;
  int32_t end = 0;
};

// name, i32 start, i32 end [, i32 interval]; false unless the body is
// exactly that and the range is sound.
bool ParseRange(const Request& req, bool with_interval, RangeArgs* args) {
  WireReader r = req.reader();
  args->name = std::string(r.Str());
  args->start = r.I32();
  args->end = r.I32();
  // The interval is read only so that the body length checks out; its value is never used, and a
  // sampled request returns stored records.
  if (with_interval) r.I32();
  // A read past the end fails ok(). Trailing bytes, an empty name or a start after the end also
  // reject the request.
  return r.ok() && r.remaining() == 0 && !args->name.empty() && args->start <= args->end;
}

// u32 time, then the header's count of names.
bool ParseMatrix(const Request& req, uint32_t* time, std::vector<std::string>* names) {
  WireReader r = req.reader();
  *time = r.U32();
  // The name count comes from the header, not the body; the loop stops at the first failed read.
  for (uint16_t i = 0; i < req.header.count && r.ok(); ++i) names->emplace_back(r.Str());
  return r.ok() && r.remaining() == 0;
}

// A pointer to one of StoreData's per-kind maps, so one routine serves numeric, string and image
// points.
template <class Record>
using PointMap = PointsByName<Record> StoreData::*;

template <class Record>
bool TimeLess(const Record& r, uint32_t t) {
  return r.time < t;
}
template <class Record>
bool LessTime(uint32_t t, const Record& r) {
  return t < r.time;
}

// The stored values of a range (and the last one before it when asked),
// copied out under the store lock.
template <class Record>
std::vector<Record> SelectRange(Store& store, PointMap<Record> map, const RangeArgs& args,
                                bool with_prior) {
  return store.Locked([&](StoreData& d) {
    std::vector<Record> out;
    auto it = (d.*map).find(args.name);
    // A range that ends before 0 can hold nothing, since the times are compared as unsigned.
    if (it == (d.*map).end() || args.end < 0) return out;
    const auto& h = it->second.history;
    // A negative start is clamped to 0: start -5 and end 10 select the times 0 through 10
    // inclusive.
    const uint32_t lo = static_cast<uint32_t>(std::max(args.start, 0));
    const uint32_t hi = static_cast<uint32_t>(args.end);
    auto first = std::lower_bound(h.begin(), h.end(), lo, TimeLess<Record>);
    auto last = std::upper_bound(first, h.end(), hi, LessTime<Record>);
    // The record just before the range shows which value holds at the start: stored times 3, 8 and
    // 12 with range 5..12 give 3, 8 and 12. It is skipped when the start was negative.
    if (with_prior && args.start >= 0 && first != h.begin()) --first;
    out.assign(first, last);
    return out;
  });
}

// The value of each named point that holds at `time`, or nothing.
template <class Record>
std::vector<const Record*> SelectAt(StoreData& d, PointMap<Record> map,
                                    const std::vector<std::string>& names, uint32_t time) {
  std::vector<const Record*> out;
  for (const std::string& name : names) {
    const Record* found = nullptr;
    auto it = (d.*map).find(name);
    if (it != (d.*map).end()) {
      const auto& h = it->second.history;
      // The last record at or before the time is the one that holds then; there is none when every
      // record is later.
      auto after = std::upper_bound(h.begin(), h.end(), time, LessTime<Record>);
      if (after != h.begin()) found = &*(after - 1);
    }
    out.push_back(found);
  }
  return out;
}

HistoryReplySettings Settings(Store& store) {
  return store.Locked([](StoreData& d) { return d.history_replies; });
}

// Cuts a selection to the settings' limit; true when it was cut.
template <class Record>
bool Limit(std::vector<Record>& records, const HistoryReplySettings& s) {
  // A max_records of 0 means no limit; the earliest records are kept.
  if (s.max_records == 0 || records.size() <= s.max_records) return false;
  records.resize(s.max_records);
  return true;
}

// The payload of a stored string or image value.
std::string_view Bytes(const StringRecord& r) { return r.value; }
std::string_view Bytes(const ImageRecord& r) {
  return {reinterpret_cast<const char*>(r.data.data()), r.data.size()};
}

void AddBlock(Reply& reply, uint32_t records, const std::vector<uint8_t>& block) {
  // The header count is a 16-bit field, so it saturates at 0xFFFF.
  reply.NewPacket(kStatusOk, static_cast<uint16_t>(std::min<uint32_t>(records, 0xFFFF)))
      .Bytes(block.data(), block.size());
}

void AnswerNumericRange(Store& store, const Request& req, Reply& reply, bool sampled) {
  RangeArgs args;
  if (!ParseRange(req, sampled, &args)) return reply.Fail(kStatusBadRequest);
  const HistoryReplySettings s = Settings(store);
  std::vector<ValueRecord> values = SelectRange(store, &StoreData::points, args, sampled);
  const bool cut = Limit(values, s);
  std::vector<codec::HistoryRecord> records;
  records.reserve(values.size());
  for (const ValueRecord& v : values)
    records.push_back({static_cast<int32_t>(v.time), v.status, v.value});
  devserver::BlockOptions options;
  options.compress = s.compress;
  options.version = s.basic_data_version;
  // Clamped to 1..kMaxBlockRecords, so a zero setting cannot stall the loop. For example, 1000
  // records at 400 per block give blocks of 400, 400 and 200.
  const size_t per_block =
      std::clamp<uint32_t>(s.numeric_block_records, 1, codec::kMaxBlockRecords);
  const std::span<const codec::HistoryRecord> all(records);
  for (size_t first = 0; first < all.size(); first += per_block) {
    const auto run = all.subspan(first, std::min(per_block, all.size() - first));
    AddBlock(reply, static_cast<uint32_t>(run.size()), devserver::EncodeHistoryBlock(run, options));
  }
  if (cut) reply.NewPacket(kStatusCapacity);
}

template <class Record>
void AnswerPayloadRange(Store& store, PointMap<Record> map, const PayloadKind& kind,
                        const Request& req, Reply& reply) {
  RangeArgs args;
  if (!ParseRange(req, false, &args)) return reply.Fail(kStatusBadRequest);
  const HistoryReplySettings s = Settings(store);
  std::vector<Record> values = SelectRange(store, map, args, false);
  const bool cut = Limit(values, s);
  std::vector<PayloadEntry> entries;
  entries.reserve(values.size());
  for (const Record& v : values)
    entries.push_back({static_cast<int32_t>(v.time), v.status, Bytes(v)});
  const std::span<const PayloadEntry> all(entries);
  for (size_t first = 0; first < all.size(); first += kind.block_records) {
    const auto run = all.subspan(first, std::min<size_t>(kind.block_records, all.size() - first));
    AddBlock(reply, static_cast<uint32_t>(run.size()), EncodePayloadBlock(kind, run, s.compress));
  }
  if (cut) reply.NewPacket(kStatusCapacity);
}

void AnswerNumericMatrix(Store& store, const Request& req, Reply& reply) {
  uint32_t time = 0;
  std::vector<std::string> names;
  if (!ParseMatrix(req, &time, &names)) return reply.Fail(kStatusBadRequest);
  store.Locked([&](StoreData& d) {
    // The time travels as a signed number: before 1970 nothing is stored.
    const bool before_epoch = static_cast<int32_t>(time) < 0;
    for (const ValueRecord* v : SelectAt(d, &StoreData::points, names, time)) {
      if (before_epoch) v = nullptr;
      // One record per requested name, in request order; a missing value is written as zeros so
      // that the positions still line up.
      reply.AddRecord([&](WireWriter& w) {
        w.U32(v ? v->time : 0);
        w.F64(v ? v->value : 0.0);
        w.U16(v ? v->status : 0);
      });
    }
  });
}

template <class Record>
void AnswerPayloadMatrix(Store& store, PointMap<Record> map, const Request& req, Reply& reply) {
  uint32_t time = 0;
  std::vector<std::string> names;
  if (!ParseMatrix(req, &time, &names)) return reply.Fail(kStatusBadRequest);
  store.Locked([&](StoreData& d) {
    for (const Record* v : SelectAt(d, map, names, time)) {
      // A missing value becomes an empty string with time and status 0.
      const std::string_view bytes = v ? Bytes(*v) : std::string_view();
      reply.AddRecord([&](WireWriter& w) {
        w.U32(v ? v->time : 0);
        w.Str(bytes);
        w.U16(v ? v->status : 0);
      });
    }
  });
}

}  // namespace

// Each lambda captures the store by reference, so the store must outlive the table. GetHistSnap
// differs from GetHistRaw only in its interval field and the prior record.
void RegisterHistoryHandlers(HandlerTable& table, Store& store) {
  table.Register(Cmd::kGetHistRaw, [&store](Session&, const Request& req, Reply& reply) {
    AnswerNumericRange(store, req, reply, false);
  });
  table.Register(Cmd::kGetHistSnap, [&store](Session&, const Request& req, Reply& reply) {
    AnswerNumericRange(store, req, reply, true);
  });
  table.Register(Cmd::kGetHistMatrix, [&store](Session&, const Request& req, Reply& reply) {
    AnswerNumericMatrix(store, req, reply);
  });
  table.Register(Cmd::kGetStringHist, [&store](Session&, const Request& req, Reply& reply) {
    AnswerPayloadRange(store, &StoreData::string_points, kStringKind, req, reply);
  });
  table.Register(Cmd::kGetImageHist, [&store](Session&, const Request& req, Reply& reply) {
    AnswerPayloadRange(store, &StoreData::image_points, kImageKind, req, reply);
  });
  table.Register(Cmd::kGetStringHistMatrix, [&store](Session&, const Request& req, Reply& reply) {
    AnswerPayloadMatrix(store, &StoreData::string_points, req, reply);
  });
  table.Register(Cmd::kGetImageHistMatrix, [&store](Session&, const Request& req, Reply& reply) {
    AnswerPayloadMatrix(store, &StoreData::image_points, req, reply);
  });
}

}  // namespace vorn::dev
