// Basic Data decoder: the worked blocks, the plain form, every failure code
// with its message, and the bounds of the output.
#include "history/codec/basic_data_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "devserver/basic_data_encoder.h"
#include "history/codec/codec_error.h"
#include "history/codec/value_text.h"

namespace vorn::codec {
namespace {

using devserver::BitWriter;
using testing::Decode;
using testing::Hex;

TEST(BasicDataDecoder, WorkedBlockVersion0) {
  // One-leaf status, exponent (255: e = 127, 1.0) and mantissa (length 0)
  // tables, so only the ten sign bits are coded; first time 100, step 60,
  // one time leaf of symbol 0.
  const auto block =
      Hex("00 01 00 0A 00 00 01 00 0A FF 08 00 50 00 00 00 00 06 40 00 00 03 C0 10 00 90 00");
  const auto d = Decode(10, block);
  ASSERT_EQ(d.code, 10) << CodecLastError();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(d.records[i].time, 100 + 60 * i);
    EXPECT_EQ(d.records[i].status, 0);
    EXPECT_EQ(d.records[i].value, i + 1.0);
  }
}

TEST(BasicDataDecoder, WorkedBlockVersion1) {
  // Statuses 192 (code 0) and 0 (code 1); deltas +1.5 then nine times +0.25;
  // time codes 1 (symbol 0), 00 (symbol 2), 01 (symbol 0x81).
  const auto block =
      Hex("00 02 00 05 00 C0 00 05 00 00 07 C0 80 00 7F C0 02 7F 40 02 10 00 08 20 01 20 0B 6D B6 "
          "DB 00 00 00 64 00 00 "
          "00 3C 03 00 07 00 00 01 02 00 01 81 F2 BC");
  const auto d = Decode(10, block);
  ASSERT_EQ(d.code, 10) << CodecLastError();
  const int32_t times[] = {100, 160, 220, 280, 340, 402, 462, 521, 581, 641};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(d.records[i].time, times[i]) << i;
    EXPECT_EQ(d.records[i].status, i < 5 ? 192 : 0) << i;
    EXPECT_EQ(d.records[i].value, 1.5 + 0.25 * i) << i;
  }
}

// A block of one-leaf tables whose parts a case may change. Unchanged it
// decodes to ten records: status 0, value 0, times 100, 160, ..., 640.
struct MinimalBlock {
  uint32_t records = 10;
  uint32_t status_leaves = 1;
  uint16_t status_weight = 10;
  uint32_t exponent_leaves = 1;
  uint16_t exponent_weight = 10;
  uint16_t exponent_symbol = 128;  // e = 0: zero deltas
  uint32_t version = 1;            // 0: the mantissa head is the leaf count
  uint32_t mantissa_leaves = 1;
  uint16_t mantissa_weight = 10;
  uint16_t mantissa_symbol = 0;
  // The value deltas; by default a zero sign bit per record (every table has
  // one leaf, so no codes).
  std::function<void(BitWriter&)> deltas;
  std::vector<HuffmanLeaf> time_leaves = {{9, 0}};
  std::function<void(BitWriter&)> time_codes;

  std::vector<uint8_t> Bytes() const {
    BitWriter w;
    // A table's count and its first leaf: the decoder checks the first leaf
    // before the count and reads no further when either fails.
    auto table = [&w](uint32_t count, unsigned count_bits, unsigned symbol_bits, uint16_t weight,
                      uint16_t symbol) {
      w.Write(count, count_bits);
      if (count > 0) {
        w.Write(weight, 16);
        w.Write(symbol, symbol_bits);
      }
    };
    table(status_leaves, 16, 16, status_weight, 0);
    table(exponent_leaves, 8, 8, exponent_weight, exponent_symbol);
    if (version == 0) {
      table(mantissa_leaves, 5, 5, mantissa_weight, mantissa_symbol);
    } else {
      w.Write(0, 5);
      w.Write(version, 8);
      table(mantissa_leaves, 6, 6, mantissa_weight, mantissa_symbol);
    }
    if (deltas) {
      deltas(w);
    } else {
      w.Write(0, records);
    }
    w.Write(100, 32);
    w.Write(60, 32);
    devserver::WriteTable(w, time_leaves, 8, 8);
    if (time_codes) time_codes(w);
    return w.bytes();
  }
};

TEST(BasicDataDecoder, MinimalBlockDecodes) {
  const auto d = Decode(10, MinimalBlock{}.Bytes());
  ASSERT_EQ(d.code, 10) << CodecLastError();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(d.records[i].time, 100 + 60 * i);
    EXPECT_EQ(d.records[i].status, 0);
    EXPECT_EQ(d.records[i].value, 0.0);
  }
}

TEST(BasicDataDecoder, NegativeTimeSymbolSubtractsItsBits) {
  // Leaves (8, 0) and (1, 0x83): 0x83 gets code 0, symbol 0 code 1.
  MinimalBlock block;
  block.time_leaves = {{8, 0}, {1, 0x83}};
  block.time_codes = [](BitWriter& w) {
    w.Write(0b11, 2);   // records 1, 2: step only
    w.Write(0b0, 1);    // record 3: 0x83 ...
    w.Write(0b101, 3);  // ... c = 5, subtracted
    w.Write(0b111111, 6);
  };
  const auto d = Decode(10, block.Bytes());
  ASSERT_EQ(d.code, 10) << CodecLastError();
  const int32_t times[] = {100, 160, 220, 275, 335, 395, 455, 515, 575, 635};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d.records[i].time, times[i]) << i;
}

TEST(BasicDataDecoder, WidestTimeCorrectionsWrapAround) {
  // Symbol 32 reads 32 bits, added modulo 2^32; symbol 0x9F reads 31 bits.
  MinimalBlock block;
  block.time_leaves = {{1, 32}, {1, 0x9F}, {7, 0}};
  // Leaves 0 and 1 merge first (node 3), then leaf 2 (7) and node 3 (2):
  // node 3 has the lower weight, so it is the zero child. Codes: 32 -> 00,
  // 0x9F -> 01, 0 -> 1.
  block.time_codes = [](BitWriter& w) {
    w.Write(0b00, 2);
    w.Write(0xFFFFFFFFu, 32);  // +2^32 - 1: one second back
    w.Write(0b01, 2);
    w.Write(0x7FFFFFFFu, 31);  // -(2^31 - 1)
    w.Write(0b1111111, 7);
  };
  const auto d = Decode(10, block.Bytes());
  ASSERT_EQ(d.code, 10) << CodecLastError();
  EXPECT_EQ(d.records[1].time, 159);
  EXPECT_EQ(d.records[2].time, static_cast<int32_t>(159u + 60u - 0x7FFFFFFFu));
  EXPECT_EQ(d.records[3].time, static_cast<int32_t>(159u + 120u - 0x7FFFFFFFu));
}

TEST(BasicDataDecoder, LongMantissaSendsItsLowPartFirst) {
  // Exponent symbol 255 (e = 127: 1.x) and a 40-bit mantissa. Each delta
  // carries low part 0x80000000, then high part 0x01: m = 2^32 + 2^31, so the
  // delta is 1 + m / 2^40 = 1 + 2^-8 + 2^-9.
  MinimalBlock block;
  block.exponent_symbol = 255;
  block.mantissa_symbol = 40;
  block.deltas = [](BitWriter& w) {
    for (int i = 0; i < 10; ++i) {
      w.Write(0, 1);
      w.Write(0x80000000u, 32);
      w.Write(0x01, 8);
    }
  };
  const auto d = Decode(10, block.Bytes());
  ASSERT_EQ(d.code, 10) << CodecLastError();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(d.records[i].value, RoundToValueTextSlow((i + 1) * 1.005859375)) << i;
}

TEST(BasicDataDecoder, NanSumKeepsItsSign) {
  // Version 0, exponent symbol 127 (e = 255) and one mantissa bit 1: every
  // delta is a NaN. The first is negative, the rest positive; the running
  // sum stays the first NaN, so every value reads back from "-NAN".
  MinimalBlock block;
  block.version = 0;
  block.exponent_symbol = 127;
  block.mantissa_symbol = 1;
  block.deltas = [](BitWriter& w) {
    for (int i = 0; i < 10; ++i) w.Write(i == 0 ? 0b11 : 0b01, 2);  // sign, mantissa bit
  };
  const auto d = Decode(10, block.Bytes());
  ASSERT_EQ(d.code, 10) << CodecLastError();
  for (const auto& r : d.records) {
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_TRUE(std::signbit(r.value));
  }
}

TEST(BasicDataDecoder, SmallBlocksArePlainRecords) {
  std::vector<HistoryRecord> records;
  for (int i = 0; i < 9; ++i)
    records.push_back({1000 + i, static_cast<uint16_t>(i), i * 1.125 - 3.0});
  std::vector<uint8_t> bytes(9 * kWireRecordSize);
  WireWriter out(bytes.data(), bytes.size());
  for (const auto& r : records) WriteWireRecord(out, r);
  ASSERT_TRUE(out.ok());

  const auto d = Decode(9, bytes);
  ASSERT_EQ(d.code, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(d.records[i].time, records[i].time);
    EXPECT_EQ(d.records[i].status, records[i].status);
    EXPECT_EQ(d.records[i].value, records[i].value);
  }
  EXPECT_EQ(Decode(0, {}).code, 0);
  bytes.push_back(0);  // extra bytes are ignored
  EXPECT_EQ(Decode(9, bytes).code, 9);
}

struct FailureCase {
  const char* name;
  uint32_t records;
  std::vector<uint8_t> bytes;
  size_t capacity;
  int32_t code;
  const char* message;
};

MinimalBlock With(std::function<void(MinimalBlock&)> change) {
  MinimalBlock block;
  change(block);
  return block;
}

TEST(BasicDataDecoder, FailureCodesAndMessages) {
  const FailureCase cases[] = {
      {"byte count", 10, std::vector<uint8_t>(24001), 1000, -203,
       "Failed Expand Basic Data - Byte count too high 24001"},
      {"short plain block", 9, std::vector<uint8_t>(215), 1000, -202,
       "Failed Expand Basic Data - Invalid data size 215 - expect 216"},
      {"more than 1000 records", 1001, MinimalBlock{}.Bytes(), 2000, -204,
       "Failed Expand Basic Data - Record count too high 1001 - max 1000"},
      {"more records than room", 21, MinimalBlock{}.Bytes(), 20, -204,
       "Failed Expand Basic Data - Record count too high 21 - max 20"},
      {"status weight", 10, With([](auto& b) { b.status_weight = 11; }).Bytes(), 1000, -301,
       "Failed Expand Basic Data - Status counts missmatch 11 vs 10"},
      {"no status leaf", 10, With([](auto& b) { b.status_leaves = 0; }).Bytes(), 1000, -203,
       "Failed Expand Basic Data - Status counts too high 0"},
      {"too many status leaves", 10, With([](auto& b) { b.status_leaves = 5001; }).Bytes(), 1000,
       -203, "Failed Expand Basic Data - Status counts too high 5001"},
      {"weight checked before leaf count", 10, With([](auto& b) {
                                                 b.status_leaves = 5001;
                                                 b.status_weight = 11;
                                               }).Bytes(),
       1000, -301, "Failed Expand Basic Data - Status counts missmatch 11 vs 10"},
      {"exponent weight", 10, With([](auto& b) { b.exponent_weight = 12; }).Bytes(), 1000, -301,
       "Failed Expand Basic Data - Exponent counts missmatch 12 vs 10"},
      {"no exponent leaf", 10, With([](auto& b) { b.exponent_leaves = 0; }).Bytes(), 1000, -203,
       "Failed Expand Basic Data - Exponent value counts too high 0"},
      {"version 2", 10, With([](auto& b) { b.version = 2; }).Bytes(), 1000, -302,
       "Failed Expand Basic Data - Unrecognized version 0x2 (current is 0x1)"},
      {"version 0x7F", 10, With([](auto& b) { b.version = 0x7F; }).Bytes(), 1000, -302,
       "Failed Expand Basic Data - Unrecognized version 0x7F (current is 0x1)"},
      {"mantissa weight", 10, With([](auto& b) { b.mantissa_weight = 11; }).Bytes(), 1000, -301,
       "Failed Expand Basic Data - Mantissa counts missmatch 11 vs 10"},
      {"no mantissa leaf", 10, With([](auto& b) { b.mantissa_leaves = 0; }).Bytes(), 1000, -203,
       "Failed Expand Basic Data - Mantissa counts too high 0"},
      {"mantissa of 53 bits", 10, With([](auto& b) { b.mantissa_symbol = 53; }).Bytes(), 1000, -303,
       "Failed Expand Basic Data - Mantissa length too high 53 - max 52"},
      {"single mantissa of 24 bits", 10, With([](auto& b) {
                                           b.version = 0;
                                           b.mantissa_symbol = 24;
                                         }).Bytes(),
       1000, -303, "Failed Expand Basic Data - Mantissa length too high 24 - max 23"},
      {"time weight", 10, With([](auto& b) {
                            b.time_leaves = {{11, 0}};
                          }).Bytes(),
       1000, -301, "Failed Expand Basic Data - Time counts missmatch 11 vs 10"},
      {"no time leaf", 10, With([](auto& b) { b.time_leaves = {}; }).Bytes(), 1000, -203,
       "Failed Expand Basic Data - Time counts too high 0"},
      {"time symbol 33", 10, With([](auto& b) {
                               b.time_leaves = {{9, 0}, {0, 33}};
                             }).Bytes(),
       1000, -304, "Failed Expand Basic Data - Time symbol too high 33 - max 32"},
  };
  for (const FailureCase& c : cases) {
    const auto d = Decode(c.records, c.bytes, c.capacity);
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_STREQ(CodecLastError(), c.message) << c.name;
  }
}

TEST(BasicDataDecoder, NullDataFails) {
  auto workspace = std::make_unique<BasicDataWorkspace>();
  std::vector<HistoryRecord> out(20);
  EXPECT_EQ(DecodeBasicData(10, nullptr, 0, out.data(), out.size(), *workspace), -1);
  EXPECT_STREQ(CodecLastError(),
               "Failed Expand Basic Data - Open Input Bit Stream failed allocation");
  EXPECT_EQ(DecodeBasicData(3, nullptr, 72, out.data(), out.size(), *workspace), -1);
  EXPECT_EQ(DecodeBasicData(0, nullptr, 0, out.data(), out.size(), *workspace), 0);
}

TEST(BasicDataDecoder, WritesNothingPastTheRecords) {
  auto workspace = std::make_unique<BasicDataWorkspace>();
  const HistoryRecord marker{-7, 0xABCD, -99.0};
  std::vector<HistoryRecord> out(30, marker);
  const auto block = MinimalBlock{}.Bytes();
  ASSERT_EQ(DecodeBasicData(10, block.data(), block.size(), out.data(), 10, *workspace), 10);
  for (size_t i = 10; i < out.size(); ++i) EXPECT_TRUE(testing::SameRecord(out[i], marker)) << i;
  // Failing for lack of room writes nothing at all.
  std::fill(out.begin(), out.end(), marker);
  EXPECT_EQ(DecodeBasicData(10, block.data(), block.size(), out.data(), 9, *workspace), -204);
  for (const auto& r : out) EXPECT_TRUE(testing::SameRecord(r, marker));
}

}  // namespace
}  // namespace vorn::codec
