// Hostile blocks: truncated streams, lying record counts, flipped bits and
// plain garbage. Each block sits in a heap copy of exactly its size, so
// AddressSanitizer reports any read past it. The decoder must fail cleanly
// or decode; whatever it does, the straightforward reference decoder must do
// the same, record for record.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "devserver/basic_data_encoder.h"
#include "history_runs.h"

namespace vorn::codec {
namespace {

using testing::Decode;
using testing::DecodeReference;
using testing::ExpectSameResult;

std::vector<HistoryRecord> NoisyRun(size_t n, std::mt19937_64& rng) {
  return testing::MakeRun(
      {testing::Values::kNoise, testing::Times::kIrregular, testing::Statuses::kFew}, n, rng);
}

// A Basic Data stream of the run, in the given format version.
std::vector<uint8_t> Stream(const std::vector<HistoryRecord>& run, unsigned version) {
  auto stream = devserver::EncodeBasicData(run, version);
  EXPECT_TRUE(stream.has_value());
  return stream.value_or(std::vector<uint8_t>{});
}

// Valid blocks: the two worked blocks, encoder output in both versions.
struct Sample {
  uint32_t records;
  std::vector<uint8_t> stream;
};

std::vector<Sample> Samples() {
  std::mt19937_64 rng(21);
  std::vector<HistoryRecord> ramp;
  for (int i = 0; i < 40; ++i) ramp.push_back({i * 60, 0, static_cast<double>(i)});
  return {
      {10, testing::Hex(
               "00 01 00 0A 00 00 01 00 0A FF 08 00 50 00 00 00 00 06 40 00 00 03 C0 10 00 90 00")},
      {10, testing::Hex("00 02 00 05 00 C0 00 05 00 00 07 C0 80 00 7F C0 02 7F 40 02 10 00 08 20 "
                        "01 20 0B 6D B6 DB "
                        "00 00 00 64 00 00 00 3C 03 00 07 00 00 01 02 00 01 81 F2 BC")},
      {10, Stream(NoisyRun(10, rng), 1)},
      {150, Stream(NoisyRun(150, rng), 1)},
      {40, Stream(ramp, 0)},
  };
}

TEST(BasicDataHostile, EveryTruncatedPrefix) {
  const auto samples = Samples();
  for (size_t s = 0; s < samples.size(); ++s) {
    const uint32_t count = samples[s].records;
    for (size_t length = 0; length <= samples[s].stream.size(); ++length) {
      std::span<const uint8_t> prefix(samples[s].stream.data(), length);
      const auto d = Decode(count, prefix);
      ASSERT_TRUE(d.code < 0 || d.code == static_cast<int32_t>(count))
          << "sample " << s << " length " << length;
      ExpectSameResult(d, DecodeReference(count, prefix),
                       "sample " + std::to_string(s) + " length " + std::to_string(length));
    }
  }
}

TEST(BasicDataHostile, EveryTruncatedPrefixOfAFullBlock) {
  std::mt19937_64 rng(22);
  const auto stream = Stream(NoisyRun(kMaxBlockRecords, rng), 1);
  for (size_t length = 0; length <= stream.size(); ++length) {
    const auto d = Decode(kMaxBlockRecords, {stream.data(), length});
    ASSERT_TRUE(d.code < 0 || d.code == static_cast<int32_t>(kMaxBlockRecords)) << length;
  }
  // The reference is slow; compare at a sample of lengths.
  for (size_t length = 0; length <= stream.size(); length += 97) {
    std::span<const uint8_t> prefix(stream.data(), length);
    ExpectSameResult(Decode(kMaxBlockRecords, prefix), DecodeReference(kMaxBlockRecords, prefix),
                     "length " + std::to_string(length));
  }
}

TEST(BasicDataHostile, LyingRecordCounts) {
  const auto samples = Samples();
  for (size_t s = 0; s < samples.size(); ++s) {
    const auto& stream = samples[s].stream;
    for (uint32_t count :
         {0u, 1u, 9u, 10u, 11u, 149u, 151u, 999u, 1000u, 1001u, 65535u, 0xFFFFFFFFu}) {
      const std::string what = "sample " + std::to_string(s) + " count " + std::to_string(count);
      const auto d = Decode(count, stream);
      ExpectSameResult(d, DecodeReference(count, stream), what);
      if (count > kMaxBlockRecords) {
        EXPECT_EQ(d.code, -204) << what;
      }
    }
    // A caller's array smaller than the block is never overrun.
    EXPECT_EQ(Decode(samples[s].records, stream, samples[s].records - 1).code, -204);
  }
}

TEST(BasicDataHostile, FlippedBitsAndBytes) {
  std::mt19937_64 rng(23);
  const auto samples = Samples();
  for (int i = 0; i < 3000; ++i) {
    const Sample& sample = samples[rng() % samples.size()];
    auto block = sample.stream;
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = rng() % block.size();
      if (rng() & 1) {
        block[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
      } else {
        block[at] = static_cast<uint8_t>(rng());
      }
    }
    ExpectSameResult(Decode(sample.records, block), DecodeReference(sample.records, block),
                     "mutation " + std::to_string(i));
  }
}

TEST(BasicDataHostile, RandomBytes) {
  std::mt19937_64 rng(24);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> block(rng() % 400);
    for (auto& b : block) b = static_cast<uint8_t>(rng());
    // At most 255 status leaves (the reference builds trees in quadratic
    // time; LargestStatusTable covers the big ones), and often very few, to
    // get past the table checks more often.
    if (block.size() > 4) {
      block[0] = 0;
      if (rng() & 1) {
        block[1] = static_cast<uint8_t>(rng() % 4);
        block[2] = 0;
      }
    }
    const uint32_t count = static_cast<uint32_t>(rng() % 1100);
    ExpectSameResult(Decode(count, block), DecodeReference(count, block),
                     "random " + std::to_string(i));
  }
}

// Streams of small random tables whose codes are written as the tables
// define them, with random symbols and bits: they get through the table
// checks and decode random statuses, deltas (version 0 included, with its
// infinities and NaNs) and times. Some symbols are out of range, some
// streams cut short.
TEST(BasicDataHostile, RandomStructuredStreams) {
  std::mt19937_64 rng(26);
  struct RandomTable {
    std::vector<HuffmanLeaf> leaves;
    devserver::CodeBook codes;
  };
  int decoded = 0;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t count = 10 + static_cast<uint32_t>(rng() % 200);
    auto make_table = [&](uint32_t max_symbol) {
      RandomTable t;
      const uint32_t leaves = 1 + static_cast<uint32_t>(rng() % 6);
      for (uint32_t l = 0; l < leaves; ++l) {
        t.leaves.push_back({static_cast<uint16_t>(rng() % (l == 0 ? count + 1 : 300)),
                            static_cast<uint16_t>(rng() % (max_symbol + 1))});
      }
      EXPECT_TRUE(t.codes.Build(t.leaves));
      return t;
    };
    devserver::BitWriter w;
    // Writes the code of a random symbol of the table and returns the symbol.
    auto code_of_any = [&](const RandomTable& t) {
      const uint16_t symbol = t.leaves[rng() % t.leaves.size()].symbol;
      t.codes.Write(w, symbol);
      return symbol;
    };
    auto random_bits = [&](unsigned n) {
      if (n > 32) {
        w.Write(rng(), 32);
        n -= 32;
      }
      w.Write(rng(), n);
    };

    const RandomTable status = make_table(0xFFFF);
    devserver::WriteTable(w, status.leaves, 16, 16);
    for (uint32_t r = 0; r < count; ++r) code_of_any(status);
    const RandomTable exponent = make_table(0xFF);
    devserver::WriteTable(w, exponent.leaves, 8, 8);
    const bool single = rng() & 1;
    const RandomTable mantissa = make_table(single ? (rng() % 8 ? 23 : 31) : (rng() % 8 ? 52 : 63));
    if (single) {
      devserver::WriteTable(w, mantissa.leaves, 5, 5);
    } else {
      w.Write(0, 5);
      w.Write(rng() % 16 ? 1 : 2, 8);
      devserver::WriteTable(w, mantissa.leaves, 6, 6);
    }
    for (uint32_t r = 0; r < count; ++r) {
      random_bits(1);
      code_of_any(exponent);
      random_bits(std::min<unsigned>(code_of_any(mantissa), 52));
    }
    random_bits(64);
    RandomTable time = make_table(0xFF);
    for (HuffmanLeaf& leaf : time.leaves) {
      if (rng() % 4)
        leaf.symbol = static_cast<uint16_t>(rng() & 1 ? rng() % 33 : 0x80 | rng() % 32);
    }
    EXPECT_TRUE(time.codes.Build(time.leaves));
    devserver::WriteTable(w, time.leaves, 8, 8);
    for (uint32_t r = 1; r < count; ++r) {
      const uint16_t y = code_of_any(time);
      random_bits(std::min<unsigned>(y & 0x80 ? y & 0x1F : y, 32));
    }
    auto bytes = w.bytes();
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    const auto d = Decode(count, bytes);
    decoded += d.code > 0;
    ExpectSameResult(d, DecodeReference(count, bytes), "structured " + std::to_string(i));
  }
  EXPECT_GT(decoded, 200);  // the point is to decode, not only to fail
}

TEST(BasicDataHostile, LargestStatusTable) {
  // 5000 status leaves, most of them far heavier than the block: only the
  // first weight is checked, and heavy nodes stop merging at the sentinel
  // weight. The tree is built in full and must match the reference.
  std::mt19937_64 rng(25);
  devserver::BitWriter w;
  w.Write(kMaxTreeLeaves, 16);
  for (uint32_t i = 0; i < kMaxTreeLeaves; ++i) {
    w.Write(i == 0 ? 10 : rng() % 65536, 16);
    w.Write(i, 16);
  }
  for (int i = 0; i < 300; ++i) w.Write(rng(), 64);  // codes and whatever follows
  const auto& block = w.bytes();
  ASSERT_LE(block.size(), kMaxBlockBytes);
  for (uint32_t count : {10u, 1000u}) {
    ExpectSameResult(Decode(count, block), DecodeReference(count, block),
                     "count " + std::to_string(count));
  }
}

}  // namespace
}  // namespace vorn::codec
