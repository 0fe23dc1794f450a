/*
 * These tests check PacketFramer, which takes bytes in any split through Feed and hands out whole
 * frames through Next. Next returns kNeedMore until a packet's full length has arrived, and
 * kMalformed once a header has a bad length or mark. Once it is malformed, the framer stays that
 * way for all later input. They also check ExpectsAnswer, which decides from a header whether a
 * request is owed an answer.
 */
#include "devserver/packet_framer.h"

#include <gtest/gtest.h>

#include "support/scripted_peer.h"

namespace vorn::dev {
namespace {

using testing::MakePacket;

TEST(PacketFramerTest, ReassemblesPacketsFedOneByteAtATime) {
  std::vector<uint8_t> stream =
      testing::Concat({MakePacket(0x41, 1, 0, 0, {'a', 'b', 'c'}), MakePacket(0x47, 1, 0, 0),
                       MakePacket(0x36, 2, 0, 0, {9}, 0)});
  PacketFramer framer;
  std::vector<Frame> got;
  Frame f;
  // Next is drained after every byte, since a single byte can complete a packet. The loop stops at
  // kNeedMore.
  for (uint8_t b : stream) {
    framer.Feed(&b, 1);
    while (framer.Next(&f) == PacketFramer::Result::kPacket) got.push_back(f);
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].header.command, 0x41);
  EXPECT_EQ(std::vector<uint8_t>(got[0].body(), got[0].body() + got[0].body_size()),
            (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(got[1].body_size(), 0u);  // length 12: no body, the next packet follows at once
  EXPECT_EQ(got[2].header.count, 2);
  // Frame::bytes holds the whole packet, header included, exactly as it was fed.
  EXPECT_EQ(got[2].bytes, MakePacket(0x36, 2, 0, 0, {9}, 0));
}

TEST(PacketFramerTest, MalformedHeaderFailsForGood) {
  struct Case {
    const char* name;
    uint16_t length;
    uint8_t mark;
  };
  // Lengths 0 and 11 are shorter than a 12-byte header. The other two cases have marks that differ
  // from kProtocolMark.
  const Case cases[] = {
      {"length 0", 0, kProtocolMark},
      {"length 11", 11, kProtocolMark},
      {"wrong mark", 12, 0x4F},
      {"zero mark", 20, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketHeader h;
    h.command = 0x47;
    h.length = c.length;
    h.mark = c.mark;
    // Eight bytes past the header complete the length-20 case, so there kMalformed can only come
    // from the zero mark and not from a missing body.
    std::vector<uint8_t> bytes(kHeaderSize + 8);
    EncodeHeader(h, bytes.data());
    PacketFramer framer;
    framer.Feed(bytes.data(), bytes.size());
    Frame f;
    EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kMalformed);
    // A good packet behind it cannot be trusted to start where it seems to.
    std::vector<uint8_t> good = MakePacket(0x47, 1, 0, 0);
    framer.Feed(good.data(), good.size());
    EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kMalformed);
  }
}

TEST(PacketFramerTest, WaitsForTheWholeBody) {
  std::vector<uint8_t> p = MakePacket(0x41, 1, 0, 0, std::vector<uint8_t>(300, 7));
  PacketFramer framer;
  Frame f;
  // Every byte but the last of the 300-byte body is fed first.
  framer.Feed(p.data(), p.size() - 1);
  EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kNeedMore);
  framer.Feed(p.data() + p.size() - 1, 1);
  ASSERT_EQ(framer.Next(&f), PacketFramer::Result::kPacket);
  EXPECT_EQ(f.bytes, p);
  // The buffer is empty after the packet, so Next asks for more instead of returning the frame
  // again.
  EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kNeedMore);
}

TEST(PacketFramerTest, OnlyRequestsWithReplyFlagOrTheNumericUpdateExpectAnswers) {
  struct Case {
    uint8_t command;
    uint8_t reply;
    bool expects;
  };
  // Both reply-1 cases expect an answer, and 0x45 expects one even with reply 0. With reply 0, the
  // codes 0x36, 0x5A, 0x7B and 0x80 do not.
  const Case cases[] = {
      {0x41, 1, true},  {0x45, 0, true},  {0x36, 0, false}, {0x5A, 0, false},
      {0x7B, 0, false}, {0x80, 0, false}, {0x36, 1, true},
  };
  for (const Case& c : cases) {
    PacketHeader h;
    h.command = c.command;
    h.reply = c.reply;
    EXPECT_EQ(ExpectsAnswer(h), c.expects)
        << std::hex << int(c.command) << " reply " << int(c.reply);
  }
}

}  // namespace
}  // namespace vorn::dev
