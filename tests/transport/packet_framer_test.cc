/*
 * Tests the framer that cuts a byte stream into packets. Bytes go in through Feed, or are written
 * into Space and made to count by Commit. Next then returns one whole packet at a time, kNeedMore
 * while a header or body is incomplete, and kMalformed once a header's length is below the header
 * size. A malformed stream stays failed until Reset, and bytes past a packet are kept for the
 * following Next. The last test checks that the devserver's ExpectsAnswer decides from the command
 * and the reply flag.
 */
#include "transport/packet_framer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devserver/request_header.h"
#include "support/scripted_peer.h"

namespace vorn {
namespace {

using testing::MakePacket;

TEST(PacketFramerTest, ReassemblesPacketsFedOneByteAtATime) {
  std::vector<uint8_t> stream =
      testing::Concat({MakePacket(0x41, 1, 0, 0, {'a', 'b', 'c'}), MakePacket(0x47, 1, 0, 0),
                       MakePacket(0x36, 2, 0, 0, {9}, 0)});
  PacketFramer framer;
  std::vector<Frame> got;
  Frame f;
  for (uint8_t b : stream) {
    // Next is drained after every single byte, so each packet is collected as soon as its last
    // byte arrives, and the three come out in stream order.
    framer.Feed(&b, 1);
    while (framer.Next(&f) == PacketFramer::Result::kPacket) got.push_back(f);
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].header.command, 0x41);
  EXPECT_EQ(std::vector<uint8_t>(got[0].body(), got[0].body() + got[0].body_size()),
            (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(got[1].body_size(), 0u);  // length 12: no body, the next packet follows at once
  EXPECT_EQ(got[2].header.count, 2);
  EXPECT_EQ(got[2].bytes, MakePacket(0x36, 2, 0, 0, {9}, 0));
}

TEST(PacketFramerTest, ALengthBelowTheHeaderFailsUntilReset) {
  for (uint16_t length : {0, 1, 11}) {
    SCOPED_TRACE(length);
    PacketHeader h;
    h.command = 0x47;
    h.length = length;
    // The eight spare bytes give the framer more than a header to work with; it must still refuse
    // on the length alone.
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
    // A new connection starts a new stream.
    framer.Reset();
    framer.Feed(good.data(), good.size());
    EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kPacket);
  }
}

TEST(PacketFramerTest, FramesWhateverTheMarkSays) {
  // The mark is the owner's business: the devserver refuses requests without
  // it, the client does not examine it in replies.
  std::vector<uint8_t> p = MakePacket(0x41, 1, 0, 0, {1, 2});
  // Zeroing byte 1 removes the mark, as the false HasProtocolMark shows, yet framing still
  // succeeds.
  p[1] = 0x00;
  PacketFramer framer;
  framer.Feed(p.data(), p.size());
  Frame f;
  ASSERT_EQ(framer.Next(&f), PacketFramer::Result::kPacket);
  EXPECT_FALSE(dev::HasProtocolMark(f.header));
}

TEST(PacketFramerTest, ReceivesStraightIntoItsSpaceAndKeepsTheRestForTheNextPacket) {
  std::vector<uint8_t> stream = testing::Concat(
      {MakePacket(0x41, 1, 0, 0, std::vector<uint8_t>(100, 1)), MakePacket(0x42, 1, 0, 0, {5})});
  PacketFramer framer;
  // A receive that ends inside the second packet.
  size_t first = stream.size() - 3;
  // The copy goes directly into the framer's own space, and Commit is what makes those bytes
  // visible to Next.
  std::memcpy(framer.Space(65536), stream.data(), first);
  framer.Commit(first);
  PacketView v;
  ASSERT_EQ(framer.Next(&v), PacketFramer::Result::kPacket);
  EXPECT_EQ(v.header.command, 0x41);
  EXPECT_EQ(v.body_size(), 100u);
  // The 10 bytes of the second packet already received are kept, not dropped, so 3 more bytes
  // complete it.
  EXPECT_EQ(framer.Next(&v), PacketFramer::Result::kNeedMore);
  std::memcpy(framer.Space(65536), stream.data() + first, 3);
  framer.Commit(3);
  ASSERT_EQ(framer.Next(&v), PacketFramer::Result::kPacket);
  EXPECT_EQ(v.header.command, 0x42);
  EXPECT_EQ(v.body()[0], 5);
}

TEST(PacketFramerTest, WaitsForTheWholeBody) {
  std::vector<uint8_t> p = MakePacket(0x41, 1, 0, 0, std::vector<uint8_t>(300, 7));
  PacketFramer framer;
  Frame f;
  framer.Feed(p.data(), p.size() - 1);
  EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kNeedMore);
  framer.Feed(p.data() + p.size() - 1, 1);
  ASSERT_EQ(framer.Next(&f), PacketFramer::Result::kPacket);
  EXPECT_EQ(f.bytes, p);
  // Nothing is left once the packet is taken, so no stale bytes leak into another frame.
  EXPECT_EQ(framer.Next(&f), PacketFramer::Result::kNeedMore);
}

TEST(PacketFramerTest, OnlyRequestsWithReplyFlagOrTheNumericUpdateExpectAnswers) {
  struct Case {
    uint8_t command;
    uint8_t reply;
    bool expects;
  };
  // 0x45 is the only command here that expects an answer without the flag; 0x36 expects one only
  // when the reply flag is 1.
  const Case cases[] = {
      {0x41, 1, true},  {0x45, 0, true},  {0x36, 0, false}, {0x5A, 0, false},
      {0x7B, 0, false}, {0x80, 0, false}, {0x36, 1, true},
  };
  for (const Case& c : cases) {
    PacketHeader h;
    h.command = c.command;
    h.reply = c.reply;
    EXPECT_EQ(dev::ExpectsAnswer(h), c.expects)
        << std::hex << int(c.command) << " reply " << int(c.reply);
  }
}

}  // namespace
}  // namespace vorn
