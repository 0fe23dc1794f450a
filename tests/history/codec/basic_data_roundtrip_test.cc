// Encoder to decoder: runs of every shape go out as history block bodies and
// come back as the same times and statuses, and as the values their
// "%15.8G" texts stand for. Compressed blocks must also decode identically
// with the straightforward reference decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "devserver/basic_data_encoder.h"
#include "history/codec/codec_error.h"
#include "history/codec/value_text.h"
#include "history_runs.h"

namespace vorn::codec {
namespace {

using devserver::BlockOptions;
using devserver::EncodeHistoryBlock;
using devserver::EncodeHistoryBlocks;
using testing::Decoded;
using testing::Describe;
using testing::MakeRun;
using testing::Shape;
using testing::Statuses;
using testing::Times;
using testing::Values;

// Decodes every block and checks the run came back, value by value as its
// text reads. Returns the number of compressed (type 5) Basic Data blocks of
// 10 or more records.
int ExpectRoundTrip(const std::vector<HistoryRecord>& run, const BlockOptions& options,
                    const std::string& what) {
  const auto blocks = EncodeHistoryBlocks(run, options);
  EXPECT_EQ(blocks.size(), (run.size() + kMaxBlockRecords - 1) / kMaxBlockRecords) << what;
  size_t next = 0;
  int compressed = 0;
  for (const auto& body : blocks) {
    WireReader in(body.data(), body.size());
    const BlockHead head = ReadBlockHead(in);
    EXPECT_LE(head.record_count, kMaxBlockRecords) << what;
    if (head.type == kBlockTypeBasicData) {
      EXPECT_EQ(body.size(), kBlockHeadSize + head.byte_count) << what;
      EXPECT_LE(head.byte_count, kMaxBlockBytes) << what;
      if (head.record_count >= kPlainBlockRecords) {
        ++compressed;
        std::span<const uint8_t> stream(body.data() + kBlockHeadSize, head.byte_count);
        testing::ExpectSameResult(testing::Decode(head.record_count, stream),
                                  testing::DecodeReference(head.record_count, stream),
                                  what + " reference");
      }
    }
    const Decoded d = testing::DecodeBlockBody(body);
    EXPECT_EQ(d.code, static_cast<int32_t>(head.record_count)) << what << ": " << CodecLastError();
    for (const HistoryRecord& r : d.records) {
      if (next >= run.size()) break;
      const HistoryRecord expected{run[next].time, run[next].status,
                                   RoundToValueTextSlow(run[next].value)};
      EXPECT_TRUE(testing::SameRecord(r, expected))
          << what << ": record " << next << " is (" << r.time << ", " << r.status << ", " << r.value
          << "), expected (" << expected.time << ", " << expected.status << ", " << expected.value
          << ")";
      ++next;
    }
  }
  EXPECT_EQ(next, run.size()) << what;
  return compressed;
}

TEST(BasicDataRoundTrip, EveryShapeVersion1) {
  std::mt19937_64 rng(11);
  const Values all_values[] = {
      Values::kConstant, Values::kIntegerRamp,     Values::kDecimalRamp, Values::kNoise,
      Values::kSigned,   Values::kLarge,           Values::kTiny,        Values::kSine,
      Values::kSteps,    Values::kMixedMagnitudes, Values::kAnyFinite,   Values::kExtreme};
  const Times all_times[] = {Times::kRegular, Times::kIrregular, Times::kJumps, Times::kDescending};
  const Statuses all_statuses[] = {Statuses::kOne, Statuses::kAlternating, Statuses::kFew,
                                   Statuses::kDistinct, Statuses::kRandom};
  for (Values values : all_values) {
    for (Times times : all_times) {
      for (Statuses statuses : all_statuses) {
        for (size_t n : {10, 11, 73, 1000}) {
          const Shape shape{values, times, statuses};
          const auto run = MakeRun(shape, n, rng);
          const std::string what = Describe(shape, n);
          const int compressed = ExpectRoundTrip(run, {}, what);
          // Finite values whose rounded steps fit the delta exponents must
          // travel compressed; only the extremes and arbitrary bit patterns
          // may need plain blocks.
          if (values < Values::kMixedMagnitudes) {
            EXPECT_EQ(compressed, 1) << what;
          }
        }
      }
    }
  }
}

TEST(BasicDataRoundTrip, LongRunsSplitIntoBlocksOfAtMost1000) {
  std::mt19937_64 rng(12);
  const auto run = MakeRun({Values::kNoise, Times::kIrregular, Statuses::kFew}, 2500, rng);
  EXPECT_EQ(ExpectRoundTrip(run, {}, "2500 records"), 3);
  EXPECT_TRUE(EncodeHistoryBlocks({}, {}).empty());
}

TEST(BasicDataRoundTrip, Version0) {
  std::mt19937_64 rng(13);
  const Values exact_in_floats[] = {Values::kConstant, Values::kIntegerRamp, Values::kSteps};
  for (Values values : exact_in_floats) {
    for (size_t n : {10, 500}) {
      const Shape shape{values, Times::kIrregular, Statuses::kFew};
      const std::string what = "v0 " + Describe(shape, n);
      EXPECT_EQ(ExpectRoundTrip(MakeRun(shape, n, rng), {.version = 0}, what), 1) << what;
    }
  }
  // Other values need float deltas the encoder may not find: those blocks go
  // plain, and every value still reads back as its text.
  for (Values values : {Values::kNoise, Values::kDecimalRamp, Values::kSigned, Values::kLarge}) {
    const Shape shape{values, Times::kRegular, Statuses::kOne};
    ExpectRoundTrip(MakeRun(shape, 200, rng), {.version = 0}, "v0 " + Describe(shape, 200));
  }
}

TEST(BasicDataRoundTrip, ValuesTheDeltasCannotCarryGoPlain) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double specials[] = {nan,  -nan,   std::numeric_limits<double>::infinity(),
                             -0.0, 1e-300, 1e300};
  for (double special : specials) {
    std::vector<HistoryRecord> run;
    for (int i = 0; i < 20; ++i) run.push_back({i, 0, i == 7 ? special : i * 1.5});
    const auto block = EncodeHistoryBlock(run);
    EXPECT_EQ(block[0], kBlockTypePlain) << special;
    ExpectRoundTrip(run, {}, "special " + std::to_string(special));
  }
}

TEST(BasicDataRoundTrip, BlockForms) {
  std::mt19937_64 rng(14);
  const auto small = MakeRun({Values::kDecimalRamp, Times::kRegular, Statuses::kFew}, 9, rng);
  EXPECT_EQ(EncodeHistoryBlock(small)[0], kBlockTypePlain);
  EXPECT_EQ(EncodeHistoryBlock(small, {.small_as_basic_data = true})[0], kBlockTypeBasicData);
  ExpectRoundTrip(small, {.small_as_basic_data = true}, "small as Basic Data");
  EXPECT_EQ(EncodeHistoryBlock({}, {.small_as_basic_data = true}).size(), kBlockHeadSize);

  const auto run = MakeRun({Values::kDecimalRamp, Times::kRegular, Statuses::kFew}, 100, rng);
  EXPECT_EQ(EncodeHistoryBlock(run, {.compress = false})[0], kBlockTypePlain);
  EXPECT_EQ(ExpectRoundTrip(run, {.compress = false}, "uncompressed"), 0);
  // A regular ramp compresses to a few bits a record.
  EXPECT_LT(EncodeHistoryBlock(run).size(), 100 * 4u);
}

}  // namespace
}  // namespace vorn::codec
