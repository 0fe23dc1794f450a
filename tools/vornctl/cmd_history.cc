// vornctl history: a point's history over a time range, raw, sampled or as
// interval statistics.
//
// Numeric raw history comes through VornGetHistRawEach: one request whose
// records are written as each reply packet is decoded, so memory stays flat
// whatever the range holds. The sampled modes know their record count (one
// per sample time or interval) and read the range at once; string and image
// raw history, whose length is not known before, is asked again with twice
// the room until it fits. Both are bounded by kMostBytes.
//
// An empty answer for a point the server does not know fails ("no such
// point"), as the point's real-time read tells; a known point without values
// in the range is an empty, successful result.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "choices.h"
#include "commands.h"
#include "console.h"
#include "failure.h"
#include "point_kind.h"
#include "shown_text.h"
#include "time_text.h"

namespace vornctl {
namespace {

enum class Mode { kRaw, kSnap, kSnapRaw, kStat };

struct HistoryArgs {
  std::string name;
  std::string start;
  std::string end;
  Mode mode = Mode::kRaw;
  int64_t interval = 0;
  Kind kind = Kind::kNumeric;
};

// The most a read held at once may take.
constexpr uint64_t kMostBytes = uint64_t{256} << 20;
// Room of the first string or image raw read.
constexpr size_t kFirstStringRoom = 4096;
constexpr size_t kFirstImageRoom = 64;

// A progress line on standard error, only on a terminal and only once a read
// has run past a second.
class Progress {
 public:
  Progress() : terminal_(StandardErrorIsTerminal()), began_(Clock::now()) {}
  ~Progress() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }

  void Update(uint64_t records, int64_t reached, int64_t end) {
    if (!terminal_) return;
    const auto now = Clock::now();
    if (now - began_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) {
      return;
    }
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\r\033[K%llu records, up to %s of %s",
                 static_cast<unsigned long long>(records), FormatIsoTime(reached).c_str(),
                 FormatIsoTime(end).c_str());
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool terminal_;
  bool shown_ = false;
  Clock::time_point began_;
  Clock::time_point last_{};
};

std::string What(const HistoryArgs& a) { return "history of " + a.name; }

// Fails with "no such point" when the server does not know the point:
// asked only of an empty answer.
void CheckKnown(const Session& session, const HistoryArgs& a) {
  if (!PointKnown(session.key(), a.kind, a.name)) {
    throw Failure(kNoSuchPoint, What(a), "no such point " + a.name);
  }
}

// An answer of unknown length, read at once: asked again with twice the
// room while it does not fit. fetch(out, capacity, &count) is the library
// read.
template <class Record, class Count, class Fetch>
std::vector<Record> ReadGrowing(const HistoryArgs& a, size_t room, Fetch fetch) {
  std::vector<Record> records;
  while (true) {
    records.assign(room, Record{});
    Count count = 0;
    const int32_t rc = fetch(records.data(), static_cast<uint32_t>(room), &count);
    const size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), room);
    if (rc != VORN_E_CAPACITY || n < room) {
      Check(rc, What(a));
      records.resize(n);
      return records;
    }
    if (2 * room * sizeof(Record) > kMostBytes) {
      throw Failure(rc, What(a),
                    "more than " + std::to_string(room) + " values; ask for a shorter range");
    }
    room *= 2;
  }
}

// The sampled modes: one record per sample time or interval (snap-raw may
// find several values on one time), so the first read has room for them all.
template <class Record, class Count, class Fetch>
std::vector<Record> ReadSamples(const HistoryArgs& a, int64_t start, int64_t end, Fetch fetch) {
  const uint64_t samples = static_cast<uint64_t>((end - start) / a.interval + 1);
  if (samples * sizeof(Record) > kMostBytes) {
    throw UsageError("the range has " + std::to_string(samples) +
                     " sample times; use a larger --interval or a shorter range");
  }
  return ReadGrowing<Record, Count>(a, static_cast<size_t>(samples), fetch);
}

// Writes each record of a raw numeric answer as its packet arrives.
struct RawWriter {
  Output* out;
  const std::string* name;
  int64_t end;
  uint64_t total = 0;
  Progress progress;

  static int32_t VORN_CALL Take(void* context, const NumericValue* records, uint32_t count) {
    auto* self = static_cast<RawWriter*>(context);
    for (uint32_t i = 0; i < count; ++i) {
      const NumericValue& v = records[i];
      self->out->Row({Cell::Text(*self->name), Cell::Time(v.time), Cell::Real(v.value),
                      Cell::Integer(v.status)});
    }
    self->total += count;
    self->progress.Update(self->total, records[count - 1].time, self->end);
    return 0;
  }
};

void Numeric(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end) {
  Session session(s);
  const char* name = a.name.c_str();
  const int32_t from = static_cast<int32_t>(start);
  const int32_t to = static_cast<int32_t>(end);
  const int32_t interval = static_cast<int32_t>(a.interval);
  if (a.mode == Mode::kStat) {
    const auto records = ReadSamples<StatisticsValue, uint32_t>(
        a, start, end, [&](StatisticsValue* o, uint32_t cap, uint32_t* count) {
          return GetHistStat(session.key(), name, from, to, interval, o, cap, count);
        });
    if (records.empty()) CheckKnown(session, a);
    Output out(s.format, s.times,
               {"name", "max_time", "max_value", "max_status", "min_time", "min_value",
                "min_status", "avg_time", "avg_value", "avg_status"});
    for (const StatisticsValue& v : records) {
      out.Row({Cell::Text(a.name), Cell::Time(v.maximum.time), Cell::Real(v.maximum.value),
               Cell::Integer(v.maximum.status), Cell::Time(v.minimum.time),
               Cell::Real(v.minimum.value), Cell::Integer(v.minimum.status),
               Cell::Time(v.average.time), Cell::Real(v.average.value),
               Cell::Integer(v.average.status)});
    }
    return;
  }
  if (a.mode == Mode::kRaw) {
    Output out(s.format, s.times, {"name", "time", "value", "status"});
    RawWriter writer{&out, &a.name, end};
    Check(VornGetHistRawEach(session.key(), name, from, to, &RawWriter::Take, &writer), What(a));
    if (writer.total == 0) CheckKnown(session, a);
    return;
  }
  auto read = a.mode == Mode::kSnap ? &GetHistSnap : &GetHistSnapRaw;
  const auto records = ReadSamples<NumericValue, uint32_t>(
      a, start, end, [&](NumericValue* o, uint32_t cap, uint32_t* count) {
        return read(session.key(), name, from, to, interval, o, cap, count);
      });
  if (records.empty()) CheckKnown(session, a);
  Output out(s.format, s.times, {"name", "time", "value", "status"});
  for (const NumericValue& v : records) {
    out.Row({Cell::Text(a.name), Cell::Time(v.time), Cell::Real(v.value), Cell::Integer(v.status)});
  }
}

// The three reads of one payload kind (strings or images).
template <class Value>
struct PayloadReads {
  int32_t(VORN_CALL* raw)(uint32_t, const char*, int32_t, int32_t, Value*, uint32_t, int32_t*);
  int32_t(VORN_CALL* snap)(uint32_t, const char*, int32_t, int32_t, int32_t, Value*, uint32_t,
                           uint32_t*);
  int32_t(VORN_CALL* snap_raw)(uint32_t, const char*, int32_t, int32_t, int32_t, Value*, uint32_t,
                               int32_t*);
};

// String and image history: the third column is what `cell` makes of a value.
template <class Value>
void Payloads(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end,
              const PayloadReads<Value>& reads, const char* column, size_t first_room,
              Cell (*cell)(const Value&)) {
  Session session(s);
  const char* name = a.name.c_str();
  const int32_t from = static_cast<int32_t>(start);
  const int32_t to = static_cast<int32_t>(end);
  const int32_t interval = static_cast<int32_t>(a.interval);
  std::vector<Value> records;
  if (a.mode == Mode::kRaw) {
    records =
        ReadGrowing<Value, int32_t>(a, first_room, [&](Value* o, uint32_t cap, int32_t* count) {
          return reads.raw(session.key(), name, from, to, o, cap, count);
        });
  } else if (a.mode == Mode::kSnap) {
    records = ReadSamples<Value, uint32_t>(a, start, end, [&](Value* o, uint32_t cap, uint32_t* n) {
      return reads.snap(session.key(), name, from, to, interval, o, cap, n);
    });
  } else {
    records = ReadSamples<Value, int32_t>(a, start, end, [&](Value* o, uint32_t cap, int32_t* n) {
      return reads.snap_raw(session.key(), name, from, to, interval, o, cap, n);
    });
  }
  if (records.empty()) CheckKnown(session, a);
  Output out(s.format, s.times, {"name", "time", column, "status"});
  for (const Value& v : records) {
    out.Row({Cell::Text(a.name), Cell::Time(v.time), cell(v), Cell::Integer(v.status)});
  }
}

void Strings(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end) {
  Payloads<StringValue>(
      s, a, start, end, {GetStringHistRaw, GetStringHistSnap, GetStringHistSnapRaw}, "value",
      kFirstStringRoom,
      [](const StringValue& v) { return Cell::Text(FieldText(v.value, sizeof v.value)); });
}

void Images(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end) {
  Payloads<ImageValue>(
      s, a, start, end, {GetImageHistRaw, GetImageHistSnap, GetImageHistSnapRaw}, "bytes",
      kFirstImageRoom, [](const ImageValue& v) {
        return Cell::Integer(static_cast<int64_t>(ImageLength(v.data, sizeof v.data)));
      });
}

int64_t RangeEnd(const std::string& text, const char* which) {
  auto t = ParseTime(text);
  if (!t) throw UsageError(BadTime(std::string(which) + " ", Quoted(text)));
  // History reads take signed 32-bit times.
  if (*t > INT32_MAX) throw UsageError(std::string(which) + " time after 2038-01-19T03:14:07Z");
  return *t;
}

void History(const Settings& s, const HistoryArgs& a) {
  char field[VORN_NAME_SIZE];
  CopyName(a.name, field, sizeof field);
  const int64_t start = RangeEnd(a.start, "start");
  const int64_t end = RangeEnd(a.end, "end");
  if (start > end) throw UsageError("the start lies after the end");
  if (a.mode != Mode::kRaw && a.interval < 1) {
    throw UsageError("--interval of at least 1 second is needed for snap, snap-raw and stat");
  }
  if (a.mode == Mode::kRaw && a.interval != 0) throw UsageError("--interval goes with snap modes");
  if (a.mode == Mode::kStat && a.kind != Kind::kNumeric) {
    throw UsageError("stat is for numeric points");
  }
  switch (a.kind) {
    case Kind::kNumeric:
      return Numeric(s, a, start, end);
    case Kind::kString:
      return Strings(s, a, start, end);
    case Kind::kImage:
      return Images(s, a, start, end);
  }
}

}  // namespace

void AddHistory(CLI::App& app, const Settings& settings) {
  auto args = std::make_shared<HistoryArgs>();
  CLI::App* cmd = app.add_subcommand("history", "a point's history from --start to --end");
  cmd->add_option("name", args->name, "point name")->required();
  cmd->add_option("--start", args->start, "first time, ISO-8601 UTC or seconds")->required();
  cmd->add_option("--end", args->end, "last time (included), ISO-8601 UTC or seconds")->required();
  const std::map<std::string, Mode> modes{{"raw", Mode::kRaw},
                                          {"snap", Mode::kSnap},
                                          {"snap-raw", Mode::kSnapRaw},
                                          {"stat", Mode::kStat}};
  cmd->add_option("--mode", args->mode,
                  "raw: every value; snap: the value at each sample time; snap-raw: values "
                  "stamped on a sample time; stat: max, min and average per interval")
      ->transform(Choices(modes, "raw, snap, snap-raw or stat"))
      ->type_name("raw|snap|snap-raw|stat");
  cmd->add_option("--interval", args->interval,
                  "seconds between sample times (snap, snap-raw, stat)")
      ->check(CLI::Range(int64_t{1}, int64_t{INT32_MAX}));
  AddKindOption(*cmd, &args->kind);
  cmd->callback([&settings, args] { History(settings, *args); });
}

}  // namespace vornctl
