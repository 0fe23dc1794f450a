// The send buffer's blocks: whatever is sent, confirmed, put back, spilled
// or dropped, the bytes that leave next are the stream's own bytes in order.
#include "transport/send_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

// Numbered bytes: byte i of the stream is i * 7 + 1 (mod 256), so a byte
// out of place shows.
uint8_t StreamByte(uint64_t i) { return static_cast<uint8_t>(i * 7 + 1); }

class SendBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(buf_.Map()); }

  // Writes `n` more stream bytes at the tail, opening blocks as a write does.
  void Write(uint32_t n) {
    while (n > 0) {
      if (buf_.room() == 0) {
        ASSERT_TRUE(buf_.OpenBlock());
      }
      uint32_t piece = std::min(n, buf_.room());
      for (uint32_t i = 0; i < piece; ++i) buf_.tail()[i] = StreamByte(written_ + i);
      buf_.Grow(piece);
      written_ += piece;
      n -= piece;
    }
  }
  // Sends every waiting run; returns the bytes in the order they left.
  std::vector<uint8_t> SendAll() {
    std::vector<uint8_t> out;
    uint32_t size = 0;
    while (const uint8_t* at = buf_.FirstWaiting(&size)) {
      out.insert(out.end(), at, at + size);
      buf_.MarkSent();
    }
    return out;
  }
  static std::vector<uint8_t> Stream(uint64_t from, uint64_t to) {
    std::vector<uint8_t> v;
    for (uint64_t i = from; i < to; ++i) v.push_back(StreamByte(i));
    return v;
  }

  SendBuffer buf_;
  uint64_t written_ = 0;
};

TEST_F(SendBufferTest, PutBackSendsTheUnconfirmedBytesAgainInOrderAcrossBlocks) {
  Write(700000);
  EXPECT_EQ(SendAll(), Stream(0, 700000));
  ASSERT_TRUE(buf_.OpenBlock());
  Write(900000);
  EXPECT_EQ(SendAll(), Stream(700000, 1600000));
  Write(300000);  // waiting behind the sent bytes
  buf_.Confirm(500000);
  EXPECT_EQ(buf_.unconfirmed(), 1100000u);
  buf_.PutBack();
  EXPECT_EQ(buf_.unconfirmed(), 0u);
  EXPECT_EQ(buf_.waiting(), 1400000u);
  EXPECT_EQ(SendAll(), Stream(500000, 1900000));
  buf_.Confirm(buf_.sent_position());
  EXPECT_TRUE(buf_.empty());
}

TEST_F(SendBufferTest, FourUnconfirmedBlocksLeaveNoRoomUntilAConfirmationFreesThem) {
  for (int block = 0; block < 4; ++block) {
    if (block > 0) {
      ASSERT_TRUE(buf_.OpenBlock());
    }
    Write(kSendBufferSize);
    SendAll();
  }
  EXPECT_EQ(buf_.room(), 0u);
  EXPECT_FALSE(buf_.OpenBlock());
  EXPECT_TRUE(buf_.UnconfirmedBefore(1));
  buf_.Confirm(2 * uint64_t{kSendBufferSize});  // the first two blocks
  EXPECT_FALSE(buf_.UnconfirmedBefore(2 * uint64_t{kSendBufferSize}));
  EXPECT_TRUE(buf_.UnconfirmedBefore(2 * uint64_t{kSendBufferSize} + 1));
  ASSERT_TRUE(buf_.OpenBlock());
  EXPECT_EQ(buf_.room(), kSendBufferSize);
  Write(10);
  EXPECT_EQ(SendAll(), Stream(4 * uint64_t{kSendBufferSize}, 4 * uint64_t{kSendBufferSize} + 10));
  buf_.PutBack();
  EXPECT_EQ(SendAll(), Stream(2 * uint64_t{kSendBufferSize}, written_));
}

TEST_F(SendBufferTest, KeepWaitingDropsOnlyTheNewestBytes) {
  Write(100);
  SendAll();
  Write(500000);
  ASSERT_TRUE(buf_.OpenBlock());
  Write(5000);  // in a second block: this write's bytes
  buf_.KeepWaiting(500000);
  EXPECT_EQ(buf_.waiting(), 500000u);
  buf_.PutBack();
  EXPECT_EQ(SendAll(), Stream(0, 500100));
}

TEST_F(SendBufferTest, AConfirmedOpenBlockStartsAgainAtItsFrontWithWhatItStillHolds) {
  Write(400000);
  SendAll();
  const uint8_t* front = buf_.tail() - 400000;
  Write(20000);
  SendAll();
  Write(3000);  // waiting
  buf_.Confirm(400000);
  // The 20,000 unconfirmed and 3,000 waiting bytes moved to the front.
  EXPECT_EQ(buf_.tail(), front + 23000);
  EXPECT_EQ(buf_.unconfirmed(), 20000u);
  buf_.PutBack();
  EXPECT_EQ(SendAll(), Stream(400000, 423000));
  buf_.Confirm(buf_.sent_position());
  EXPECT_TRUE(buf_.empty());
  EXPECT_EQ(buf_.tail(), front);
}

TEST_F(SendBufferTest, TakenAndDroppedRunsLeaveTheRestInOrder) {
  Write(1000);
  uint32_t size = 0;
  ASSERT_NE(buf_.FirstWaiting(&size), nullptr);
  buf_.TakeWaiting(400);  // a cache file took the first 400 bytes
  EXPECT_EQ(SendAll(), Stream(400, 1000));
  Write(500);
  buf_.DropWaiting();
  EXPECT_EQ(buf_.waiting(), 0u);
  EXPECT_EQ(buf_.unconfirmed(), 600u);
}

}  // namespace
}  // namespace vorn
