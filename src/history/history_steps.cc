/*
 * Folds a time-ordered stream of numeric history records into one maximum, minimum and
 * time-weighted average per whole interval, stored in a sink. Feed adds each record to the open
 * interval, weighting the previous value by how long it held. A record at or past e_ first closes
 * every interval it passes, up to end + 1, through Emit and NextInterval. Close finishes the open
 * interval and repeats the last stored record. Once the sink refuses, SkipIntervalsThrough counts
 * the rest as drops.
 */
#include "history/history_steps.h"

#include <cfloat>

namespace vorn {
namespace {

// The average of an interval always carries this status.
constexpr uint16_t kAverageStatus = 3;

NumericValue MakeValue(int64_t time, double value, uint16_t status) {
  NumericValue v;
  v.time = static_cast<uint32_t>(time);
  v.value = value;
  v.status = status;
  return v;
}

}  // namespace

// limit_ is computed in 64 bits, so an end of INT32_MAX still works; the extremes start at
// -DBL_MAX and DBL_MAX so the first reading replaces both.
StatStep::StatStep(int32_t start, int32_t end, int64_t interval, StatFill fill,
                   RecordSink<StatisticsValue>& sink)
    : limit_(int64_t{end} + 1),
      interval_(interval),
      fill_(fill),
      sink_(sink),
      s_(start),
      e_(start + interval),
      max_{-DBL_MAX, 0, 0},
      min_{DBL_MAX, 0, 0} {}

void StatStep::SetLast(double v, uint16_t q, int64_t time) {
  has_last_ = true;
  last_value_ = v;
  last_status_ = q;
  last_time_ = time;
}

void StatStep::AddSum(double x) {
  sum_ = (has_sum_ ? sum_ : 0.0) + x;
  has_sum_ = true;
}

// Ties never replace: the earliest reading of an extreme is the one reported.
void StatStep::RaiseExtremes(const Reading& r) {
  if (r.value > max_.value) max_ = r;
  if (r.value < min_.value) min_ = r;
}

void StatStep::Feed(const codec::HistoryRecord& rec) {
  const int64_t t = rec.time;
  const Reading r{rec.value, t, rec.status};
  if (t <= s_) {
    // A value at or before the interval's start: it is what holds from there.
    SetLast(r.value, r.status, fill_ == StatFill::kTimeFilling ? s_ : t);
    // Only the latest reading at or before the start seeds the extremes.
    max_ = min_ = r;
    return;
  }
  if (t < e_) {
    if (!has_last_) {
      // The first value counts from the interval's start.
      SetLast(r.value, r.status, t);
      // Example: s_ 100 and a first value 5 at 110 add 10 × 5 = 50, counting the value back to the
      // start.
      AddSum(static_cast<double>(t - s_) * r.value);
    } else {
      AddSum(static_cast<double>(t - WeightStart()) * last_value_);
      SetLast(r.value, r.status, t);
    }
    RaiseExtremes(r);
    return;
  }
  // The value closes one or more intervals.
  double closing;
  if (!has_last_) {
    SetLast(r.value, r.status, t);
    max_ = min_ = r;
    closing = r.value * static_cast<double>(interval_);
  } else {
    closing = static_cast<double>(e_ - WeightStart()) * last_value_;
  }
  AddSum(closing);
  // Example: s_ 0, interval 10, end 100 and a record at 35 emit the intervals starting at 0, 10
  // and 20, leaving s_ 30 and e_ 40.
  const int64_t last = std::min(t, limit_);
  while (e_ <= last) {
    if (!Emit()) {
      SkipIntervalsThrough(last);
      break;
    }
    NextInterval();
  }
  if (s_ == t) {
    sum_ = 0;
    max_ = min_ = r;
  } else {
    // In the example above this is 5 × the previous value, which held from 30 up to 35.
    sum_ = static_cast<double>(t - s_) * last_value_;
    max_ = min_ = Reading{last_value_, s_, last_status_};
  }
  has_sum_ = true;
  SetLast(r.value, r.status, t);
  RaiseExtremes(r);
}

void StatStep::Close() {
  // Records only at or before start leave has_sum_ false and nothing stored, so Close then stores
  // nothing.
  if (has_sum_ && e_ <= limit_) {
    AddSum(static_cast<double>(e_ - WeightStart()) * last_value_);
    if (!Emit()) {
      SkipIntervalsThrough(limit_);
      return;
    }
    NextInterval();
  }
  // The whole intervals after the last value repeat the last record.
  if (!last_stored_) return;
  while (e_ <= limit_) {
    StatisticsValue copy = *last_stored_;
    if (fill_ == StatFill::kTimeFilling) {
      const auto start = static_cast<uint32_t>(s_);
      copy.maximum.time = copy.minimum.time = copy.average.time = start;
    }
    StatisticsValue* slot = sink_.Next();
    if (slot == nullptr) {
      SkipIntervalsThrough(limit_);
      return;
    }
    *slot = copy;
    last_stored_ = copy;
    NextInterval();
  }
}

bool StatStep::Emit() {
  const bool filling = fill_ == StatFill::kTimeFilling;
  // An extreme from before the interval is the value that held through it.
  const int64_t carried_time = filling ? s_ : last_time_;
  const NumericValue carried = MakeValue(carried_time, last_value_, last_status_);
  StatisticsValue rec;
  rec.maximum = InInterval(max_.time) ? MakeValue(max_.time, max_.value, max_.status) : carried;
  rec.minimum = InInterval(min_.time) ? MakeValue(min_.time, min_.value, min_.status) : carried;
  const double mean = sum_ / static_cast<double>(interval_);
  // The mean is used only when the last value was set inside the interval; otherwise the average
  // is that value itself.
  if (InInterval(last_time_)) {
    rec.average = MakeValue(s_, mean, kAverageStatus);
  } else {
    rec.average = MakeValue(carried_time, last_value_, kAverageStatus);
  }
  StatisticsValue* slot = sink_.Next();
  if (slot == nullptr) return false;
  *slot = rec;
  last_stored_ = rec;
  return true;
}

void StatStep::NextInterval() {
  s_ = e_;
  e_ = s_ + interval_;
}

void StatStep::SkipIntervalsThrough(int64_t last) {
  const int64_t n = SamplesThrough(e_, last, interval_);
  // The refused interval was already counted by Next, hence n - 1: with e_ 10, interval 10 and
  // last 35, n is 3, so two more drops are added.
  if (n > 0) sink_.Drop(static_cast<uint64_t>(n - 1));
  s_ += n * interval_;
  e_ = s_ + interval_;
}

}  // namespace vorn
