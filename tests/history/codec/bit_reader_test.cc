// Bit reader: most significant bit first, and the two ways of reading past
// the end (a multi-bit read gives 0 and loses the rest of the last byte; a
// code bit reads 0 without being consumed).
#include "history/codec/bit_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::codec {
namespace {

// The data followed by the reader's zero padding.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() + BitReader::kPadding, 0);
  return bytes;
}

TEST(BitReader, ReadsMostSignificantBitFirstAcrossBytes) {
  auto data = Padded({0xAB, 0xCD});
  BitReader in(data.data(), 2);
  EXPECT_EQ(in.Read(12), 0xABCu);
  EXPECT_EQ(in.Read(4), 0xDu);
  EXPECT_TRUE(in.at_end());
}

TEST(BitReader, WidthsUpTo32) {
  auto data = Padded({0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x40});
  BitReader in(data.data(), 9);
  EXPECT_EQ(in.Read(32), 0x80000001u);
  EXPECT_EQ(in.Read(32), 0xFFFFFFFFu);
  EXPECT_EQ(in.Read(1), 0u);
  EXPECT_EQ(in.Read(1), 1u);
  EXPECT_EQ(in.Read(0), 0u);
  EXPECT_EQ(in.bit_position(), 66u);
}

TEST(BitReader, ReadRunningOutGivesZeroAndStaysExhausted) {
  auto data = Padded({0xAB, 0xCD});
  BitReader in(data.data(), 2);
  EXPECT_EQ(in.Read(8), 0xABu);
  // Only one byte remains: the whole read is 0, and the byte is lost.
  EXPECT_EQ(in.Read(12), 0u);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.Read(4), 0u);
  EXPECT_EQ(in.Read(1), 0u);
  EXPECT_EQ(in.Read(0), 0u);
}

TEST(BitReader, ReadWithinTheLastByteStillSucceeds) {
  auto data = Padded({0xAB});
  BitReader in(data.data(), 1);
  EXPECT_EQ(in.Read(3), 0x5u);   // 101
  EXPECT_EQ(in.Read(5), 0x0Bu);  // 01011
  EXPECT_EQ(in.Read(1), 0u);
}

TEST(BitReader, CodeBitsPastTheEndReadZeroAndAreNotConsumed) {
  auto data = Padded({0xFF});
  BitReader in(data.data(), 1);
  in.Skip(6);
  EXPECT_EQ(in.Peek(4), 0xCu);  // 11 then two zeros past the end
  in.Skip(4);
  EXPECT_EQ(in.bit_position(), 8u);
  EXPECT_EQ(in.Peek(1), 0u);
}

TEST(BitReader, EmptyStream) {
  auto data = Padded({});
  BitReader in(data.data(), 0);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.Peek(BitReader::kMaxPeekBits), 0u);
  EXPECT_EQ(in.Read(32), 0u);
}

}  // namespace
}  // namespace vorn::codec
