/*
 * These tests check Reply, which builds the packets of one answer to a command. Records fill
 * packets up to a per-packet record count and the body size limit, and every packet except the
 * last carries the more flag. An answer that is failed, or too large to fit, collapses into a
 * single header-only status packet. HeaderOf decodes a packet's header and also checks its length
 * field and mark against the packet's bytes.
 */
#include "devserver/reply.h"

#include <gtest/gtest.h>

#include "devserver/status.h"

namespace vorn::dev {
namespace {

PacketHeader HeaderOf(const std::vector<uint8_t>& packet) {
  EXPECT_GE(packet.size(), kHeaderSize);
  PacketHeader h = DecodeHeader(packet.data());
  EXPECT_EQ(h.length, packet.size());
  EXPECT_EQ(h.mark, kProtocolMark);
  return h;
}

TEST(ReplyTest, EmptyAnswerIsOneStatusZeroPacket) {
  // The second argument is the record limit per packet. Even with no records, Finish returns one
  // header-only packet.
  Reply reply(0x2A, 4);
  auto packets = reply.Finish();
  ASSERT_EQ(packets.size(), 1u);
  const uint8_t expected[] = {0x2A, 0x4E, 0, 0, 0, 0, 0, 0, 12, 0, 0, 1};
  EXPECT_EQ(packets[0], std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(ReplyTest, RecordsAreSplitAndMoreFlagSetOnAllButTheLast) {
  Reply reply(0x47, 3);
  // Seven records with a limit of 3 give packets of 3, 3 and 1 records, read back in order.
  for (uint32_t i = 0; i < 7; ++i) {
    ASSERT_TRUE(reply.AddRecord([&](WireWriter& w) { w.U32(i); }));
  }
  auto packets = reply.Finish();
  ASSERT_EQ(packets.size(), 3u);
  const uint16_t counts[] = {3, 3, 1};
  uint32_t next = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    PacketHeader h = HeaderOf(packets[i]);
    EXPECT_EQ(h.count, counts[i]);
    EXPECT_EQ(h.more, i + 1 < packets.size() ? 1 : 0);
    EXPECT_EQ(h.body_size(), 4u * counts[i]);
    WireReader r(packets[i].data() + kHeaderSize, h.body_size());
    for (int k = 0; k < counts[i]; ++k) EXPECT_EQ(r.U32(), next++);
  }
}

TEST(ReplyTest, RecordThatDoesNotFitTheBodyStartsANewPacket) {
  // Each record is 30002 bytes, so three would need 90006, over 65523. The third record therefore
  // starts a second packet, although the limit of 1000 records is far off.
  Reply reply(0x47, 1000);
  const std::string big(30000, 'x');
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(reply.AddRecord([&](WireWriter& w) { w.Str(big); }));
  }
  auto packets = reply.Finish();
  ASSERT_EQ(packets.size(), 2u);  // two records fill 60004 of 65523 bytes
  EXPECT_EQ(HeaderOf(packets[0]).count, 2);
  EXPECT_EQ(HeaderOf(packets[1]).count, 1);
}

TEST(ReplyTest, OversizedAnswersBecomeOneStatusPacket) {
  {
    SCOPED_TRACE("record larger than a packet body");
    Reply reply(0x47, 4);
    ASSERT_TRUE(reply.AddRecord([](WireWriter& w) { w.U32(1); }));
    // A record one byte over kMaxBodySize cannot fit any packet. AddRecord returns false, and the
    // earlier record is dropped with the rest of the answer.
    EXPECT_FALSE(reply.AddRecord([](WireWriter& w) { w.Zeros(kMaxBodySize + 1); }));
    auto packets = reply.Finish();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(HeaderOf(packets[0]).status, kStatusAnswerTooLarge);
    EXPECT_EQ(packets[0].size(), kHeaderSize);
  }
  {
    SCOPED_TRACE("body overflow");
    Reply reply(0x41, 4);
    // Writing straight to body() bypasses record splitting, so one byte too many makes the whole
    // answer too large.
    reply.body().Zeros(kMaxBodySize);
    reply.body().U8(1);
    auto packets = reply.Finish();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(HeaderOf(packets[0]).status, kStatusAnswerTooLarge);
  }
  {
    SCOPED_TRACE("a body of exactly 65523 bytes fits");
    Reply reply(0x41, 4);
    reply.body().Zeros(kMaxBodySize);
    auto packets = reply.Finish();
    ASSERT_EQ(packets.size(), 1u);
    // A body of 65523 bytes plus the 12-byte header makes kMaxPacketSize.
    EXPECT_EQ(HeaderOf(packets[0]).length, kMaxPacketSize);
  }
}

TEST(ReplyTest, FailReplacesWhatWasBuilt) {
  Reply reply(0x47, 1);
  reply.AddRecord([](WireWriter& w) { w.U32(1); });
  reply.AddRecord([](WireWriter& w) { w.U32(2); });
  // Fail discards both records, leaving a packet with no count and no more flag.
  reply.Fail(-9);
  auto packets = reply.Finish();
  ASSERT_EQ(packets.size(), 1u);
  PacketHeader h = HeaderOf(packets[0]);
  EXPECT_EQ(h.status, -9);
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.more, 0);
}

TEST(ReplyTest, StatusPacketCanFollowData) {
  // A list answer that reports a status midway and goes on: the status
  // packet keeps its place and the more flag chain stays intact.
  Reply reply(0x3F, 2);
  reply.AddRecord([](WireWriter& w) { w.U32(1); });
  // NewPacket closes the data packet and starts one that carries the status.
  reply.NewPacket(-1004);
  reply.NewPacket();  // AddRecord would otherwise fill the status packet
  reply.AddRecord([](WireWriter& w) { w.U32(2); });
  auto packets = reply.Finish();
  // The three packets are the data, the status packet and the second record. The status packet's
  // more flag links it to the last one.
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(HeaderOf(packets[1]).status, -1004);
  EXPECT_EQ(HeaderOf(packets[1]).more, 1);
  EXPECT_EQ(HeaderOf(packets[2]).more, 0);
}

}  // namespace
}  // namespace vorn::dev
