// The client-side steps of the single-point history queries: each takes
// the reply's records in order (Feed) and stores what its query reports in
// a sink (history_sink.h); snapshot and statistics finish with Close.
//
//   RawStep       every record with start <= time <= end
//   SnapStep      one record per sample time start, start + I, ... <= end:
//                 the latest value stamped at or before it (sample times
//                 before the first value get that first value)
//   SnapRawStep   the records stamped exactly on a sample time
//   StatStep      per whole interval [start + kI, start + (k+1)I) the
//                 maximum, minimum and time-weighted average
//
// Times are compared as signed 32-bit numbers; sample and interval
// arithmetic runs in 64 bits, so a range near the end of the 32-bit time
// scale cannot overflow into a loop that never ends. Once the sink is full a
// step counts the records it would still store and skips ahead instead of
// offering them one by one, so a tiny interval over a long range costs no
// more than the caller's capacity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "VornProxyApi.h"
#include "history/codec/history_block.h"
#include "history/history_readings.h"
#include "history/history_sink.h"

namespace vorn {

// When a query's closing step runs.
enum class CloseRule {
  kNever,
  kAlways,         // also after a failed exchange (snapshot)
  kAfterCleanEnd,  // only when the last packet carried status 0 (statistics)
};

// Number of sample times from, from + step, ... that are <= last.
inline int64_t SamplesThrough(int64_t from, int64_t last, int64_t step) {
  return from <= last ? (last - from) / step + 1 : 0;
}

template <class Reading, class Out>
class RawStep {
 public:
  static constexpr CloseRule kClose = CloseRule::kNever;

  RawStep(int32_t start, int32_t end, RecordSink<Out>& sink)
      : start_(start), end_(end), sink_(sink) {}

  void Feed(const Reading& r) {
    if (r.time < start_ || r.time > end_) return;
    if (Out* slot = sink_.Next()) Fill(*slot, r);
  }
  void Close() {}

 private:
  int32_t start_;
  int32_t end_;
  RecordSink<Out>& sink_;
};

template <class Reading, class Out>
class SnapStep {
 public:
  static constexpr CloseRule kClose = CloseRule::kAlways;

  SnapStep(int32_t start, int32_t end, int64_t interval, RecordSink<Out>& sink)
      : next_(start), end_(end), interval_(interval), sink_(sink) {}

  void Feed(const Reading& r) {
    const int64_t t = r.time;
    if (t >= next_) {
      if (t == next_ || !has_last_) Remember(r);
      // Every sample time up to this record (and up to end) gets the value
      // that holds then; only the last of them can be the record's own time.
      const int64_t last = std::min(t, end_);
      while (next_ <= last) {
        if (t == next_) Remember(r);
        if (!StoreSample()) {
          SkipThrough(last);
          break;
        }
        next_ += interval_;
      }
    }
    Remember(r);
  }

  // The sample times after the last record repeat the last value.
  void Close() {
    if (!has_last_) return;
    while (next_ <= end_) {
      if (!StoreSample()) {
        SkipThrough(end_);
        return;
      }
      next_ += interval_;
    }
  }

 private:
  void Remember(const Reading& r) {
    Fill(last_, r);
    has_last_ = HoldsValue(last_);
  }

  bool StoreSample() {
    Out* slot = sink_.Next();
    if (slot == nullptr) return false;
    *slot = last_;
    slot->time = static_cast<uint32_t>(next_);
    return true;
  }

  // The sink is full and refused the sample at next_: count the samples up
  // to `last` that it would refuse too, and move past them.
  void SkipThrough(int64_t last) {
    const int64_t n = SamplesThrough(next_, last, interval_);
    sink_.Drop(static_cast<uint64_t>(n - 1));
    next_ += n * interval_;
  }

  int64_t next_;
  int64_t end_;
  int64_t interval_;
  RecordSink<Out>& sink_;
  Out last_{};
  bool has_last_ = false;
};

template <class Reading, class Out>
class SnapRawStep {
 public:
  static constexpr CloseRule kClose = CloseRule::kNever;

  SnapRawStep(int32_t start, int32_t end, int64_t interval, RecordSink<Out>& sink)
      : next_(start), end_(end), interval_(interval), sink_(sink) {}

  // Stores the record when it lies exactly on a sample time, then moves the
  // next sample time past it (or past end). Records before the next sample
  // time are skipped.
  void Feed(const Reading& r) {
    const int64_t t = r.time;
    if (t < next_) return;
    if (t <= end_ && (t - next_) % interval_ == 0) {
      if (Out* slot = sink_.Next()) Fill(*slot, r);
    }
    next_ += SamplesThrough(next_, std::min(t, end_), interval_) * interval_;
  }
  void Close() {}

 private:
  int64_t next_;
  int64_t end_;
  int64_t interval_;
  RecordSink<Out>& sink_;
};

// Which times the statistics carry when an interval's extreme or average
// comes from a value stamped before it.
enum class StatFill {
  kTimeFilling,  // GetHistStat: the interval's start
  kRealTime,     // GetHistStatNoFillTime: the value's own time
};

class StatStep {
 public:
  static constexpr CloseRule kClose = CloseRule::kAfterCleanEnd;

  StatStep(int32_t start, int32_t end, int64_t interval, StatFill fill,
           RecordSink<StatisticsValue>& sink);

  void Feed(const codec::HistoryRecord& r);
  // Emits the open interval and repeats the last record for the whole
  // intervals left before end + 1.
  void Close();

 private:
  struct Reading {
    double value;
    int64_t time;
    uint16_t status;
  };

  bool InInterval(int64_t x) const { return s_ <= x && x <= e_; }
  // Start of the time weight of the last value.
  int64_t WeightStart() const { return std::max(last_time_, s_); }
  void SetLast(double v, uint16_t q, int64_t time);
  void AddSum(double x);
  void RaiseExtremes(const Reading& r);
  // Stores the statistics of [s_, e_]; false when the sink is full.
  bool Emit();
  // Advances s_, e_ by one interval.
  void NextInterval();
  // The sink is full and refused the interval at s_: count the intervals
  // that end at or before `last` and move past them.
  void SkipIntervalsThrough(int64_t last);

  const int64_t limit_;  // end + 1: intervals must end at or before it
  const int64_t interval_;
  const StatFill fill_;
  RecordSink<StatisticsValue>& sink_;

  int64_t s_;
  int64_t e_;
  bool has_last_ = false;
  double last_value_ = 0;
  uint16_t last_status_ = 0;
  int64_t last_time_ = 0;  // T
  Reading max_;
  Reading min_;
  bool has_sum_ = false;
  double sum_ = 0;
  std::optional<StatisticsValue> last_stored_;
};

}  // namespace vorn
