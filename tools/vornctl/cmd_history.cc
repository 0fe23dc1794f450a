// vornctl history: a point's history over a time range, raw, sampled or as
// interval statistics.
//
// Long ranges are read in windows, so memory stays bounded whatever the
// range holds: of a window that overflows the record buffer the complete
// part is kept and the next window is halved; one that comes back small is
// doubled for the next read. Windows of the sampled modes are whole
// multiples of the interval, starting on sample times, so the result equals
// that of one query over the whole range. The modes whose reads do not see
// the value before their start are read at once instead (see Sampling).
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
  size_t page = 0;  // records per read; 0: the kind's default
};

// Records per read by default: about 1 MB of records each.
constexpr size_t kNumericPage = 65536;
constexpr size_t kStringPage = 4096;
constexpr size_t kImagePage = 64;

size_t PageOr(const HistoryArgs& a, size_t fallback) { return a.page > 0 ? a.page : fallback; }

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

// How the records of one read relate to the window's sample times.
enum class Sampling {
  // Every value, ascending in time (raw).
  kEveryValue,
  // Values stamped exactly on a sample time, ascending (snap-raw).
  kOnSamples,
  // One record per sample time or interval from the window's start, once the
  // point has a value at or before the window's end; samples before the
  // point's first value get that value (snap, stat). A window that lies
  // wholly before the first value therefore cannot be answered on its own.
  kPerSample,
  // As kPerSample, but a read does not see the value before its start, so
  // a window would answer differently than the whole range: read at once
  // (numeric statistics; string and image snapshots, sampled from the raw
  // values in the range).
  kWholeRange,
};

// The most a whole-range read may hold.
constexpr uint64_t kWholeRangeBytes = uint64_t{256} << 20;

uint32_t TimeOf(const NumericValue& v) { return v.time; }
uint32_t TimeOf(const StringValue& v) { return v.time; }
uint32_t TimeOf(const ImageValue& v) { return v.time; }
uint32_t TimeOf(const StatisticsValue&) { return 0; }  // read per sample, never by time

// Reads [start, end] window by window. `step` is 1 for raw reads, the
// interval for the sampled ones. fetch(from, to, out, capacity, &count) is
// one library read; emit(record) writes one record.
template <class Record, class Count, class Fetch, class Emit>
void ReadWholeRange(int64_t start, int64_t end, int64_t step, Fetch fetch, Emit emit) {
  const uint64_t samples = static_cast<uint64_t>((end - start) / step + 1);
  if (samples * sizeof(Record) > kWholeRangeBytes) {
    throw UsageError("this mode reads the range at once and it has " + std::to_string(samples) +
                     " samples; use a larger --interval or a shorter range");
  }
  std::vector<Record> buffer(samples);
  Count count = 0;
  Check(fetch(static_cast<int32_t>(start), static_cast<int32_t>(end), buffer.data(),
              static_cast<uint32_t>(samples), &count),
        "reading history");
  for (size_t i = 0; i < std::min(static_cast<size_t>(count), buffer.size()); ++i) emit(buffer[i]);
}

template <class Record, class Count, class Fetch, class Emit>
void Page(int64_t start, int64_t end, int64_t step, Sampling sampling, size_t capacity, Fetch fetch,
          Emit emit) {
  if (sampling == Sampling::kWholeRange) {
    return ReadWholeRange<Record, Count>(start, end, step, fetch, emit);
  }
  std::vector<Record> buffer(capacity);
  // Raw: an hour to start with; sampled: half a buffer of samples.
  int64_t steps = step == 1 ? 3600 : std::max<int64_t>(1, static_cast<int64_t>(capacity / 2));
  const int64_t whole_range = (end - start) / step + 1;
  const int64_t most_steps =
      std::min(whole_range, step == 1 ? int64_t{INT32_MAX} : static_cast<int64_t>(capacity));
  Progress progress;
  uint64_t total = 0;
  for (int64_t from = start; from <= end;) {
    const int64_t to = std::min(end, from + steps * step - 1);
    Count count = 0;
    const int32_t rc = fetch(static_cast<int32_t>(from), static_cast<int32_t>(to), buffer.data(),
                             static_cast<uint32_t>(capacity), &count);
    const size_t n = std::min(static_cast<size_t>(count), capacity);
    size_t keep = n;
    int64_t next = to + 1;
    if (rc == VORN_E_CAPACITY && n > 0) {
      // The buffer is full: keep what is certainly complete and read on
      // from there with a smaller window.
      if (sampling == Sampling::kPerSample) {
        next = from + static_cast<int64_t>(n) * step;
      } else {
        next = TimeOf(buffer[n - 1]);
        while (keep > 0 && TimeOf(buffer[keep - 1]) == next) --keep;
        if (next <= from) {
          throw Failure(rc, "more than " + std::to_string(capacity) + " values stamped " +
                                FormatIsoTime(from) + "; use a larger --page-records");
        }
      }
      steps = std::max<int64_t>(1, steps / 2);
    } else {
      Check(rc, "reading history");
      if (n == 0 && sampling == Sampling::kPerSample && to < end) {
        // No value at or before the window's end: the window lies before the
        // point's first value, which fills these samples once it is reached.
        steps = std::min(steps * 2, whole_range);
        continue;
      }
      if (n < capacity / 4) steps = std::min(steps * 2, most_steps);
    }
    for (size_t i = 0; i < keep; ++i) emit(buffer[i]);
    total += keep;
    progress.Update(total, next - 1, end);
    from = next;
  }
}

void Numeric(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end) {
  Session session(s);
  const char* name = a.name.c_str();
  const int32_t interval = static_cast<int32_t>(a.interval);
  if (a.mode == Mode::kStat) {
    Output out(s.format, s.times,
               {"name", "max_time", "max_value", "max_status", "min_time", "min_value",
                "min_status", "avg_time", "avg_value", "avg_status"});
    Page<StatisticsValue, uint32_t>(
        start, end, a.interval, Sampling::kWholeRange, 0,
        [&](int32_t from, int32_t to, StatisticsValue* o, uint32_t cap, uint32_t* count) {
          return GetHistStat(session.key(), name, from, to, interval, o, cap, count);
        },
        [&](const StatisticsValue& v) {
          out.Row({Cell::Text(a.name), Cell::Time(v.maximum.time), Cell::Real(v.maximum.value),
                   Cell::Integer(v.maximum.status), Cell::Time(v.minimum.time),
                   Cell::Real(v.minimum.value), Cell::Integer(v.minimum.status),
                   Cell::Time(v.average.time), Cell::Real(v.average.value),
                   Cell::Integer(v.average.status)});
        });
    return;
  }
  Output out(s.format, s.times, {"name", "time", "value", "status"});
  auto emit = [&](const NumericValue& v) {
    out.Row({Cell::Text(a.name), Cell::Time(v.time), Cell::Real(v.value), Cell::Integer(v.status)});
  };
  if (a.mode == Mode::kRaw) {
    Page<NumericValue, uint32_t>(
        start, end, 1, Sampling::kEveryValue, PageOr(a, kNumericPage),
        [&](int32_t from, int32_t to, NumericValue* o, uint32_t cap, uint32_t* count) {
          return GetHistRaw(session.key(), name, from, to, o, cap, count);
        },
        emit);
  } else {
    const bool snap = a.mode == Mode::kSnap;
    auto read = snap ? &GetHistSnap : &GetHistSnapRaw;
    Page<NumericValue, uint32_t>(
        start, end, a.interval, snap ? Sampling::kPerSample : Sampling::kOnSamples,
        PageOr(a, kNumericPage),
        [&](int32_t from, int32_t to, NumericValue* o, uint32_t cap, uint32_t* count) {
          return read(session.key(), name, from, to, interval, o, cap, count);
        },
        emit);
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
              const PayloadReads<Value>& reads, const char* column, size_t page,
              Cell (*cell)(const Value&)) {
  Session session(s);
  const char* name = a.name.c_str();
  const int32_t interval = static_cast<int32_t>(a.interval);
  Output out(s.format, s.times, {"name", "time", column, "status"});
  auto emit = [&](const Value& v) {
    out.Row({Cell::Text(a.name), Cell::Time(v.time), cell(v), Cell::Integer(v.status)});
  };
  const size_t capacity = PageOr(a, page);
  if (a.mode == Mode::kRaw) {
    Page<Value, int32_t>(
        start, end, 1, Sampling::kEveryValue, capacity,
        [&](int32_t from, int32_t to, Value* o, uint32_t cap, int32_t* count) {
          return reads.raw(session.key(), name, from, to, o, cap, count);
        },
        emit);
  } else if (a.mode == Mode::kSnap) {
    Page<Value, uint32_t>(
        start, end, a.interval, Sampling::kWholeRange, 0,
        [&](int32_t from, int32_t to, Value* o, uint32_t cap, uint32_t* count) {
          return reads.snap(session.key(), name, from, to, interval, o, cap, count);
        },
        emit);
  } else {
    Page<Value, int32_t>(
        start, end, a.interval, Sampling::kOnSamples, capacity,
        [&](int32_t from, int32_t to, Value* o, uint32_t cap, int32_t* count) {
          return reads.snap_raw(session.key(), name, from, to, interval, o, cap, count);
        },
        emit);
  }
}

void Strings(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end) {
  Payloads<StringValue>(
      s, a, start, end, {GetStringHistRaw, GetStringHistSnap, GetStringHistSnapRaw}, "value",
      kStringPage,
      [](const StringValue& v) { return Cell::Text(FieldText(v.value, sizeof v.value)); });
}

void Images(const Settings& s, const HistoryArgs& a, int64_t start, int64_t end) {
  Payloads<ImageValue>(
      s, a, start, end, {GetImageHistRaw, GetImageHistSnap, GetImageHistSnapRaw}, "bytes",
      kImagePage, [](const ImageValue& v) {
        return Cell::Integer(static_cast<int64_t>(ImageLength(v.data, sizeof v.data)));
      });
}

int64_t RangeEnd(const std::string& text, const char* which) {
  auto t = ParseTime(text);
  if (!t) throw UsageError(std::string("bad ") + which + " time " + Quoted(text));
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
      ->transform(CLI::CheckedTransformer(modes, CLI::ignore_case).description(""))
      ->type_name("raw|snap|snap-raw|stat");
  cmd->add_option("--interval", args->interval,
                  "seconds between sample times (snap, snap-raw, stat)")
      ->check(CLI::Range(int64_t{1}, int64_t{INT32_MAX}));
  AddKindOption(*cmd, &args->kind);
  cmd->add_option("--page-records", args->page,
                  "records held at a time, which bounds the memory used (default about 1 MB); "
                  "stat and string or image snap read the whole range at once")
      ->check(CLI::Range(size_t{2}, size_t{1} << 24));
  cmd->callback([&settings, args] { History(settings, *args); });
}

}  // namespace vornctl
