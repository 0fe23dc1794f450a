// The client-side steps of the history queries, fed records directly: the
// sampling and statistics rules, and the skip-ahead of a full sink checked
// against a literal run of the sampling loops.
#include "history/history_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vorn {
namespace {

using codec::HistoryRecord;

// Feeds HistoryRecord sequences straight into SnapStep, SnapRawStep and StatStep and collects
// their output in a GrowingSink, which keeps up to a limit and counts every record it refuses.
// Snap and Stats call Close after the last record so trailing sample times and intervals are
// emitted; SnapRaw has no closing step. Val and Stat reduce the output to comparable, printable
// values. LiteralSnap and LiteralSnapRaw walk every sample time one by one and serve as the
// reference for random rounds. Other tests check that a full sink keeps the prefix and reports the
// rest without visiting each sample time.
struct Val {
  int64_t time;
  double value;
  uint16_t status;
  bool operator==(const Val&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Val& v) {
  return os << "(" << v.time << ", " << v.value << ", " << v.status << ")";
}

Val Of(const NumericValue& v) { return {v.time, v.value, v.status}; }

std::vector<Val> Vals(const std::vector<NumericValue>& in) {
  std::vector<Val> out;
  for (const NumericValue& v : in) out.push_back(Of(v));
  return out;
}

template <class Step>
void FeedAll(Step& step, const std::vector<HistoryRecord>& records) {
  for (const HistoryRecord& r : records) step.Feed(r);
}

// The limit defaults to unbounded. When dropped is given, it receives the number of records the
// sink refused.
std::vector<Val> Snap(const std::vector<HistoryRecord>& records, int32_t start, int32_t end,
                      int64_t interval, size_t limit = SIZE_MAX, uint64_t* dropped = nullptr) {
  GrowingSink<NumericValue> sink(limit);
  SnapStep<HistoryRecord, NumericValue> step(start, end, interval, sink);
  FeedAll(step, records);
  step.Close();
  if (dropped) *dropped = sink.dropped();
  return Vals(sink.records());
}

std::vector<Val> SnapRaw(const std::vector<HistoryRecord>& records, int32_t start, int32_t end,
                         int64_t interval, size_t limit = SIZE_MAX, uint64_t* dropped = nullptr) {
  GrowingSink<NumericValue> sink(limit);
  SnapRawStep<HistoryRecord, NumericValue> step(start, end, interval, sink);
  FeedAll(step, records);
  // The raw step is read without a Close call, so it emits only while records are fed.
  if (dropped) *dropped = sink.dropped();
  return Vals(sink.records());
}

struct Stat {
  Val max, min, avg;
  bool operator==(const Stat&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stat& s) {
  return os << "{max " << s.max << " min " << s.min << " avg " << s.avg << "}";
}

std::vector<Stat> Stats(const std::vector<HistoryRecord>& records, int32_t start, int32_t end,
                        int64_t interval, StatFill fill, size_t limit = SIZE_MAX,
                        uint64_t* dropped = nullptr) {
  GrowingSink<StatisticsValue> sink(limit);
  // The fill argument picks between the kTimeFilling and kRealTime variants compared below.
  StatStep step(start, end, interval, fill, sink);
  FeedAll(step, records);
  step.Close();
  if (dropped) *dropped = sink.dropped();
  std::vector<Stat> out;
  for (const StatisticsValue& s : sink.records())
    out.push_back({Of(s.maximum), Of(s.minimum), Of(s.average)});
  return out;
}

TEST(SnapStep, SampleTimesBeforeTheFirstValueGetThatValue) {
  // Samples 0, 10 and 20 come before the first value at 25 and take it. Samples 30 and 40 keep it,
  // and 50 takes the value from 45.
  const std::vector<HistoryRecord> records = {{25, 7, 1.0}, {45, 8, 2.0}};
  const std::vector<Val> want = {{0, 1.0, 7},  {10, 1.0, 7}, {20, 1.0, 7},
                                 {30, 1.0, 7}, {40, 1.0, 7}, {50, 2.0, 8}};
  EXPECT_EQ(Snap(records, 0, 50, 10), want);
}

TEST(SnapStep, ValueOnASampleTimeWinsOverTheOneBefore) {
  // The sample at 10 takes the value exactly at 10 rather than the one from 5, and the sample at
  // 20 takes the value from 15.
  const std::vector<HistoryRecord> records = {{5, 1, 1.0}, {10, 2, 2.0}, {15, 3, 3.0}};
  const std::vector<Val> want = {{0, 1.0, 1}, {10, 2.0, 2}, {20, 3.0, 3}};
  EXPECT_EQ(Snap(records, 0, 20, 10), want);
}

TEST(SnapStep, NoValueNoRecordAndTheMarkerCountsAsNoValue) {
  EXPECT_TRUE(Snap({}, 0, 100, 10).empty());
  // A lone record carrying kNoValue is treated like no record at all.
  EXPECT_TRUE(Snap({{5, 0, kNoValue}}, 10, 100, 10).empty());
}

TEST(SnapRawStep, OnlyValuesOnSampleTimes) {
  // The value at 15 falls between sample times and is dropped.
  const std::vector<HistoryRecord> records = {{0, 1, 1.0}, {15, 2, 2.0}, {20, 3, 3.0}};
  const std::vector<Val> want = {{0, 1.0, 1}, {20, 3.0, 3}};
  EXPECT_EQ(SnapRaw(records, 0, 20, 10), want);
}

TEST(StatStep, WholeRangeWithFilledAndUnfilledTails) {
  // In [10,20), value 1.0 holds for 2 seconds and 3.0 for 8, so the average is (2 + 24) / 10 =
  // 2.6. In [30,40), 3.0 holds for 1 second and 2.0 for 9, giving 2.1.
  const std::vector<HistoryRecord> records = {{5, 1, 1.0}, {12, 2, 3.0}, {31, 4, 2.0}};
  const std::vector<Stat> head = {
      {{5, 1.0, 1}, {5, 1.0, 1}, {0, 1.0, 3}},
      {{12, 3.0, 2}, {10, 1.0, 1}, {10, 2.6, 3}},
  };
  // [20, 30] holds no value of its own: the value of 12 carries through it.
  const Stat carried_filled = {{20, 3.0, 2}, {20, 3.0, 2}, {20, 3.0, 3}};
  // The real-time variant reports the carried value under its own time 12, while the filled one
  // uses the interval start 20.
  const Stat carried_real = {{12, 3.0, 2}, {12, 3.0, 2}, {12, 3.0, 3}};
  const Stat last = {{30, 3.0, 2}, {31, 2.0, 4}, {30, 2.1, 3}};

  std::vector<Stat> filled = head;
  filled.push_back(carried_filled);
  filled.push_back(last);
  for (int64_t s = 40; s <= 90; s += 10) {
    filled.push_back({{s, 3.0, 2}, {s, 2.0, 4}, {s, 2.1, 3}});
  }
  std::vector<Stat> real = head;
  real.push_back(carried_real);
  // After the last value, the real-time variant repeats the [30,40) result unchanged for each of
  // the seven intervals from 30 to 90.
  for (int i = 0; i < 7; ++i) real.push_back(last);

  const std::vector<Stat> got_filled = Stats(records, 0, 99, 10, StatFill::kTimeFilling);
  ASSERT_EQ(got_filled.size(), 10u);
  for (size_t i = 0; i < filled.size(); ++i) {
    EXPECT_EQ(got_filled[i].max, filled[i].max) << i;
    EXPECT_EQ(got_filled[i].min, filled[i].min) << i;
    EXPECT_EQ(got_filled[i].avg.time, filled[i].avg.time) << i;
    EXPECT_DOUBLE_EQ(got_filled[i].avg.value, filled[i].avg.value) << i;
  }
  const std::vector<Stat> got_real = Stats(records, 0, 99, 10, StatFill::kRealTime);
  ASSERT_EQ(got_real.size(), 10u);
  for (size_t i = 0; i < real.size(); ++i) {
    EXPECT_EQ(got_real[i].max, real[i].max) << i;
    EXPECT_EQ(got_real[i].min, real[i].min) << i;
    EXPECT_EQ(got_real[i].avg.time, real[i].avg.time) << i;
    EXPECT_DOUBLE_EQ(got_real[i].avg.value, real[i].avg.value) << i;
  }
}

TEST(StatStep, PartialIntervalAtTheEndIsDropped) {
  // Start 0, end 94 and interval 10 give nine whole intervals up to [80,90); the partial [90,94]
  // is dropped. The real-time tail repeats [50,60), the interval holding the last value at 57.
  const std::vector<HistoryRecord> records = {{3, 0, 1.0}, {57, 0, 2.0}};
  for (StatFill fill : {StatFill::kTimeFilling, StatFill::kRealTime}) {
    const auto stats = Stats(records, 0, 94, 10, fill);
    ASSERT_EQ(stats.size(), 9u);
    EXPECT_EQ(stats.back().avg.time, fill == StatFill::kTimeFilling ? 80 : 50);
  }
}

TEST(StatStep, CarriedValueCountsFromTheStartInBothVariants) {
  // The value 10 from 990 counts from 1000 to 1050 and 20 from 1050 to 1100, so the average is
  // (500 + 1000) / 100 = 15.
  const std::vector<HistoryRecord> records = {{990, 0, 10.0}, {1050, 0, 20.0}};
  for (StatFill fill : {StatFill::kTimeFilling, StatFill::kRealTime}) {
    const auto stats = Stats(records, 1000, 1099, 100, fill);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_DOUBLE_EQ(stats[0].avg.value, 15.0);
    EXPECT_EQ(stats[0].avg.time, 1000);
    EXPECT_EQ(stats[0].max, (Val{1050, 20.0, 0}));
  }
}

TEST(StatStep, EarliestOfEqualExtremesIsReported) {
  // Ties on 5.0 at times 2 and 4, and on 1.0 at times 6 and 8, report the earlier times 2 and 6.
  const std::vector<HistoryRecord> records = {{2, 1, 5.0}, {4, 2, 5.0}, {6, 3, 1.0}, {8, 4, 1.0}};
  const auto stats = Stats(records, 0, 9, 10, StatFill::kTimeFilling);
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0].max, (Val{2, 5.0, 1}));
  EXPECT_EQ(stats[0].min, (Val{6, 1.0, 3}));
}

TEST(StatStep, ValuesOnlyAtOrBeforeStartGiveNothing) {
  // With no value after start, no interval is ever closed.
  EXPECT_TRUE(Stats({{-5, 0, 1.0}, {0, 0, 2.0}}, 0, 99, 10, StatFill::kTimeFilling).empty());
  EXPECT_TRUE(Stats({}, 0, 99, 10, StatFill::kRealTime).empty());
}

// The sampling loops written out one sample time at a time, as the
// reference for the steps' arithmetic skipping.
std::vector<Val> LiteralSnap(const std::vector<HistoryRecord>& records, int64_t start, int64_t end,
                             int64_t interval) {
  std::vector<Val> out;
  int64_t s = start;
  bool has = false;
  Val last{};
  for (const HistoryRecord& r : records) {
    const Val v{0, r.value, r.status};
    if (r.time >= s) {
      // A record at or after the current sample time replaces last only when it lands exactly on
      // that time or no value was seen yet. This is why sample times before the first value take
      // the first value.
      if (r.time == s || !has) last = v, has = true;
      while (s <= r.time) {
        if (s > end) break;
        // Only the final sample time of this pass can equal r.time, and it takes the new value.
        if (r.time == s) last = v;
        out.push_back({s, last.value, last.status});
        s += interval;
      }
    }
    // The record becomes the carried value for later sample times, whether or not it emitted
    // anything.
    last = v;
    has = true;
  }
  // The closing part fills the remaining sample times up to end, but only if any record was seen.
  while (has && s <= end) {
    out.push_back({s, last.value, last.status});
    s += interval;
  }
  return out;
}

std::vector<Val> LiteralSnapRaw(const std::vector<HistoryRecord>& records, int64_t start,
                                int64_t end, int64_t interval) {
  std::vector<Val> out;
  int64_t s = start;
  for (const HistoryRecord& r : records) {
    // Records before the current sample time are skipped, and the inner loop emits only on an
    // exact match.
    if (r.time < s) continue;
    while (s <= r.time) {
      if (s > end) break;
      if (r.time == s) out.push_back({s, r.value, r.status});
      s += interval;
    }
  }
  return out;
}

// Times are drawn uniformly in [from, to] and sorted, so duplicates are possible. Status ranges
// over 0–3 and value over 0–99.
std::vector<HistoryRecord> RandomRecords(std::mt19937& rng, int32_t from, int32_t to, size_t n) {
  std::uniform_int_distribution<int32_t> time(from, to);
  std::vector<int32_t> times(n);
  for (int32_t& t : times) t = time(rng);
  std::sort(times.begin(), times.end());
  std::vector<HistoryRecord> out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back({times[i], static_cast<uint16_t>(rng() % 4), static_cast<double>(rng() % 100)});
  }
  return out;
}

TEST(SamplingSteps, MatchTheLiteralLoopsAndStopCleanlyWhenFull) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int32_t start = static_cast<int32_t>(rng() % 50);
    const int32_t end = start + static_cast<int32_t>(rng() % 200);
    const int64_t interval = 1 + rng() % 25;
    const auto records = RandomRecords(rng, start - 30, end + 30, rng() % 20);
    const auto snap = LiteralSnap(records, start, end, interval);
    const auto snap_raw = LiteralSnapRaw(records, start, end, interval);
    ASSERT_EQ(Snap(records, start, end, interval), snap) << round;
    ASSERT_EQ(SnapRaw(records, start, end, interval), snap_raw) << round;
    // A full sink keeps the prefix that fits and reports every record it
    // had to refuse.
    const size_t limit = rng() % 8;
    uint64_t dropped = 0;
    auto cut = Snap(records, start, end, interval, limit, &dropped);
    // A cut run equals the first min(limit, size) records of the uncut run.
    EXPECT_EQ(cut, std::vector<Val>(snap.begin(), snap.begin() + std::min(limit, snap.size())))
        << round;
    EXPECT_EQ(dropped, snap.size() - cut.size()) << round;
    cut = SnapRaw(records, start, end, interval, limit, &dropped);
    // Only the dropped count is checked for SnapRaw; cut is still asserted for Snap alone.
    EXPECT_EQ(dropped, snap_raw.size() - cut.size()) << round;
  }
}

TEST(StatStep, FullSinkKeepsThePrefixAndCountsTheRest) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int32_t start = static_cast<int32_t>(rng() % 50);
    const int32_t end = start + static_cast<int32_t>(rng() % 300);
    const int64_t interval = 1 + rng() % 30;
    const auto records = RandomRecords(rng, start - 30, end + 30, rng() % 25);
    for (StatFill fill : {StatFill::kTimeFilling, StatFill::kRealTime}) {
      const auto all = Stats(records, start, end, interval, fill);
      const size_t limit = rng() % 6;
      uint64_t dropped = 0;
      const auto cut = Stats(records, start, end, interval, fill, limit, &dropped);
      ASSERT_EQ(cut, std::vector<Stat>(all.begin(), all.begin() + std::min(limit, all.size())))
          << round;
      // Stats checks only whether any record was dropped, not how many.
      EXPECT_EQ(dropped > 0, all.size() > limit) << round;
    }
  }
}

TEST(SamplingSteps, LongRangeWithTinyIntervalCostsOnlyTheCapacity) {
  // Two billion sample times: a step that offered each one to the full sink
  // would not finish.
  const std::vector<HistoryRecord> records = {{INT32_MIN + 5, 0, 1.0}, {INT32_MAX - 5, 0, 2.0}};
  uint64_t dropped = 0;
  EXPECT_EQ(Snap(records, INT32_MIN, INT32_MAX, 1, 3, &dropped).size(), 3u);
  // INT32_MIN to INT32_MAX in steps of 1 is 2^32 = UINT32_MAX + 1 sample times. Keeping 3 drops
  // UINT32_MAX - 2 of them.
  EXPECT_EQ(dropped, uint64_t{UINT32_MAX} - 2);
  EXPECT_EQ(Stats(records, INT32_MIN, INT32_MAX, 1, StatFill::kTimeFilling, 3, &dropped).size(),
            3u);
  EXPECT_GT(dropped, 0u);
  // The raw step emits only the two values that sit exactly on sample times.
  const auto raw = SnapRaw(records, INT32_MIN, INT32_MAX, 1);
  EXPECT_EQ(raw.size(), 2u);
}

}  // namespace
}  // namespace vorn
