// Self tests of the scripted peer: the parts wire tests lean on.
#include <gtest/gtest.h>

#include "support/dev_fixture.h"
#include "support/scripted_peer.h"

namespace vorn::testing {
namespace {

using std::chrono::milliseconds;

TEST(ScriptedPeerTest, AnswersStepsInOrderAndOnlyForRequestsExpectingAnswers) {
  ScriptedPeer peer;
  const auto answer1 = Concat({ReplyPacket(Cmd::kGetRTValueList, 0, 1, {1}, true),
                               ReplyPacket(Cmd::kGetRTValueList, 0, 1, {2})});
  const auto answer2 = ReplyPacket(Cmd::kUpdatePointData, -5);
  peer.AddAnswer(answer1);
  peer.AddAnswer(answer2);

  RawClient client(peer.port());
  const auto write = MakePacket(0x37, 1, 0, 0, {7, 7}, 0);
  ASSERT_TRUE(client.SendBytes(write));  // streamed: recorded, no step used
  ASSERT_TRUE(client.SendRequest(Cmd::kGetRTValueList, 2, {'a'}));
  auto a = client.ReadAnswer();
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 2u);
  EXPECT_EQ(Concat({(*a)[0].bytes, (*a)[1].bytes}), answer1);

  // 0x45 travels with reply flag 0 and is answered all the same.
  ASSERT_TRUE(client.SendBytes(MakePacket(0x45, 1, 0, 0, {}, 0)));
  a = client.ReadAnswer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->front().bytes, answer2);

  // Script empty: one empty status-0 packet with the request's code.
  a = client.Call(Cmd::kLoadAllTypes);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->front().bytes, MakePacket(0x5E, 0, 0, 0));

  ASSERT_TRUE(peer.WaitForPackets(4));
  std::vector<Packet> got = peer.Packets();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].bytes, write);
  EXPECT_EQ(got[0].body, (std::vector<uint8_t>{7, 7}));
  EXPECT_EQ(got[1].header.count, 2);
  EXPECT_EQ(peer.RawStream(0).size(), 14u + 13 + 12 + 12);
}

TEST(ScriptedPeerTest, CloseActionEndsTheConnectionAndTheNextOneIsRecordedApart) {
  ScriptedPeer peer;
  peer.AddStep({Send(ReplyPacket(Cmd::kPerformanceCheck, 0, 0, {}, true)), CloseConnection()});
  RawClient client(peer.port());
  // A write that arrives together with the request is recorded, though the
  // step closes the connection before it.
  const auto first = Concat({MakePacket(0x47, 1, 0, 0), MakePacket(0x37, 1, 0, 0, {5}, 0)});
  ASSERT_TRUE(client.SendBytes(first));
  auto p = client.ReadPacket();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->header.more, 1);
  EXPECT_TRUE(client.WaitForClose());

  ASSERT_TRUE(client.Connect(peer.port()));
  ASSERT_TRUE(client.Call(Cmd::kLogin, 1, LoginBody("u", "p")));
  ASSERT_TRUE(peer.WaitForConnections(2));
  EXPECT_EQ(peer.RawStream(0), first);
  EXPECT_EQ(peer.RawStream(1), MakePacket(0x20, 1, 0, 0, LoginBody("u", "p")));
  ASSERT_TRUE(peer.WaitForPackets(3));
  std::vector<Packet> got = peer.Packets();
  EXPECT_EQ(got[1].header.command, 0x37);
  EXPECT_EQ(got[1].connection, 0u);
  EXPECT_EQ(got[2].connection, 1u);
}

TEST(ScriptedPeerTest, ReleaseGivenBeforeTheStallIsKept) {
  ScriptedPeer peer;
  peer.AddStep({StallUntilReleased(), Send(ReplyPacket(Cmd::kLogin, 3))});
  peer.Release();
  RawClient client(peer.port());
  auto a = client.Call(Cmd::kLogin, 1, LoginBody("u", "p"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->front().header.status, 3);
}

TEST(ScriptedPeerTest, StallHoldsTheAnswerUntilReleasedOrTheClientLeaves) {
  ScriptedPeer peer;
  peer.AddStep({StallUntilReleased(), Send(ReplyPacket(Cmd::kLogin, 3))});
  peer.AddStep({StallUntilReleased(), Send(ReplyPacket(Cmd::kLogin, 4))});
  peer.AddStep({Stall(milliseconds(100)), Send(ReplyPacket(Cmd::kLogin, 5))});
  RawClient client(peer.port());
  ASSERT_TRUE(client.SendRequest(Cmd::kLogin, 1));
  EXPECT_TRUE(client.QuietFor(milliseconds(100)));
  peer.Release();
  auto a = client.ReadAnswer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->front().header.status, 3);

  // A client that gives up and reconnects is served at once: the stalled
  // connection ends when its client closes it.
  ASSERT_TRUE(client.SendRequest(Cmd::kLogin, 1));
  ASSERT_TRUE(peer.WaitForPackets(2));
  client.Close();
  ASSERT_TRUE(peer.WaitForClosed(1));
  ASSERT_TRUE(client.Connect(peer.port()));
  a = client.Call(Cmd::kLogin, 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->front().header.status, 5);
}

TEST(ScriptedPeerTest, MalformedHeaderIsRecordedAndClosesTheConnection) {
  ScriptedPeer peer;
  RawClient client(peer.port());
  std::vector<uint8_t> bad = MakePacket(0x47, 1, 0, 0);
  bad[8] = 11;  // packet length below the header size
  ASSERT_TRUE(client.SendBytes(bad));
  EXPECT_TRUE(client.WaitForClose());
  EXPECT_EQ(peer.RawStream(0), bad);
  EXPECT_TRUE(peer.Packets().empty());
}

TEST(ScriptedPeerTest, DiscardModeCountsBytesAndNeverAnswers) {
  ScriptedPeer peer(ScriptedPeer::Mode::kDiscard);
  RawClient client(peer.port());
  std::vector<uint8_t> big(200000, 0xAB);  // not even packets
  ASSERT_TRUE(client.SendBytes(big));
  ASSERT_TRUE(client.SendRequest(Cmd::kPerformanceCheck));
  EXPECT_TRUE(peer.WaitForBytes(big.size() + 12));
  EXPECT_TRUE(client.QuietFor(milliseconds(20)));
  EXPECT_TRUE(peer.Packets().empty());
}

}  // namespace
}  // namespace vorn::testing
