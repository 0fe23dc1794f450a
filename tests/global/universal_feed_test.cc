// The universal record feed: prefixes, batching by 2000, flush, close.
#include <gtest/gtest.h>

#include <string>

#include "VornProxyApi.h"
#include "global/universal_feed.h"
#include "support/global_fixture.h"

namespace vorn::testing {
namespace {

using global::kFeedCapacity;
using global::kNoPrefix;

// Each test gets a listening peer from GlobalPeerTest, plus a port-to-prefix map written before
// the base fixture's setup runs.
class FeedTest : public GlobalPeerTest {
 protected:
  void SetUp() override {
    // Lines are port,prefix. Port 502 names the prefix abc, which the records show upper-cased as
    // ABC. Port 503 has an empty prefix. Port 504's ten-character prefix is left out at load, so
    // that port has no prefix.
    dir_.Write("PortPrefixMap.csv", "502,abc\n503,\n504,prefix_ten\n");
    GlobalPeerTest::SetUp();
  }

  // Uses EXPECT rather than ASSERT, so a failed initialise or connect is reported but the handle
  // is still returned and used.
  uint32_t NewFeed(uint16_t port) {
    uint32_t handle = 0;
    EXPECT_EQ(MxUniversalInitialize(&handle), 0);
    EXPECT_EQ(MxUniversalDataConnect(handle, 0, port), 0);
    return handle;
  }

  // Every record the peer has received in SendMultiPoint packets.
  std::vector<WireMultiPoint> Sent() {
    // Joins the records of every SendMultiPoint packet in arrival order, so a batch split across
    // packets reads back as one sequence.
    std::vector<WireMultiPoint> all;
    for (const Packet& p : PacketsOf(peer_, Cmd::kSendMultiPoint)) {
      for (WireMultiPoint& r : DecodeMultiPoints(p)) all.push_back(r);
    }
    return all;
  }
};

TEST_F(FeedTest, PrefixOfThePortNamesTheRecords) {
  const uint32_t feed = NewFeed(502);
  EXPECT_EQ(feed, 1u);
  EXPECT_EQ(ISMxUniversalConnected(feed), 1);
  EXPECT_EQ(MxAddRec(feed, "T1", 1000, 0, 7, 2.5), 0);
  EXPECT_EQ(MxFlushUniversalRecord(feed), 0);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  const std::vector<Packet> packets = peer_.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].header.command, static_cast<uint8_t>(Cmd::kSendMultiPoint));
  // The reply field of the outgoing packet is 0.
  EXPECT_EQ(packets[0].header.reply, 0);
  std::vector<WireMultiPoint> records = DecodeMultiPoints(packets[0]);
  ASSERT_EQ(records.size(), 1u);
  // The stored name is the port's prefix, upper-cased, then an underscore, then the caller's name.
  EXPECT_EQ(records[0].name, "ABC_T1");
  EXPECT_EQ(+records[0].value.time, 1000u);
  EXPECT_EQ(+records[0].value.value, 2.5);
  EXPECT_EQ(+records[0].value.status, 7);
}

TEST_F(FeedTest, RecordsBeforeAPortAndWithAnEmptyPrefix) {
  uint32_t feed = 0;
  ASSERT_EQ(MxUniversalInitialize(&feed), 0);
  // This record is added before any port is bound. After port 503's empty prefix is bound, both
  // records come out with a bare leading underscore.
  EXPECT_EQ(MxAddRec(feed, "T1", 1, 0, 0, 1.0), 0);  // no prefix yet
  EXPECT_EQ(MxUniversalDataConnect(feed, 0, 503), 0);  // the map holds an empty prefix
  EXPECT_EQ(MxAddRec(feed, "T2", 2, 0, 0, 2.0), 0);
  EXPECT_EQ(MxFlushUniversalRecord(feed), 0);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  std::vector<WireMultiPoint> records = Sent();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "_T1");
  EXPECT_EQ(records[1].name, "_T2");
}

TEST_F(FeedTest, The2001stRecordSendsTheFirst2000) {
  const uint32_t feed = NewFeed(502);
  for (uint32_t i = 0; i < kFeedCapacity; ++i) {
    ASSERT_EQ(MxAddRec(feed, "T", i, 0, 0, static_cast<double>(i)), 0);
  }
  // Up to kFeedCapacity (2000) records stay in the feed; adding them sends nothing.
  EXPECT_EQ(peer_.Packets().size(), 0u);  // nothing leaves before the batch is full
  EXPECT_EQ(MxAddRec(feed, "T", 2000, 0, 0, 2000.0), 0);
  // One SendMultiPoint of 2000 records: packets of 112 records, 18 of them.
  ASSERT_TRUE(peer_.WaitForPackets(18));
  std::vector<WireMultiPoint> records = Sent();
  ASSERT_EQ(records.size(), 2000u);
  for (uint32_t i = 0; i < 2000; ++i) ASSERT_EQ(+records[i].value.time, i);

  EXPECT_EQ(MxFlushUniversalRecord(feed), 0);
  // Flushing sends the one record left in the feed, time 2000, as a 19th packet.
  ASSERT_TRUE(peer_.WaitForPackets(19));
  records = Sent();
  ASSERT_EQ(records.size(), 2001u);  // the feed held the one record
  EXPECT_EQ(+records.back().value.time, 2000u);
}

TEST_F(FeedTest, EmptyFlushSendsNothingAndClosingDiscardsPendingRecords) {
  const uint32_t first = NewFeed(502);
  // Flushing an empty feed returns 0 and puts no packet on the wire.
  EXPECT_EQ(MxFlushUniversalRecord(first), 0);  // empty: nothing sent
  EXPECT_EQ(MxAddRec(first, "LOST", 1, 0, 0, 1.0), 0);
  // The held record LOST is dropped by the close. After it, adds and flushes on the handle give
  // -1, and a second close is ignored.
  MxUniversalCloseSocket(first);
  EXPECT_EQ(ISMxUniversalConnected(first), 0);
  EXPECT_EQ(MxAddRec(first, "T", 1, 0, 0, 1.0), -1);
  EXPECT_EQ(MxFlushUniversalRecord(first), -1);
  MxUniversalCloseSocket(first);  // closing twice does nothing

  // The only packet the peer ever sees is the second feed's.
  const uint32_t second = NewFeed(502);
  EXPECT_EQ(second, 2u);  // handles are never reused
  EXPECT_EQ(MxAddRec(second, "KEPT", 2, 0, 0, 2.0), 0);
  EXPECT_EQ(MxFlushUniversalRecord(second), 0);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  std::vector<WireMultiPoint> records = Sent();
  ASSERT_EQ(peer_.Packets().size(), 1u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "ABC_KEPT");
}

TEST_F(FeedTest, UnknownPortClosesTheFeed) {
  uint32_t feed = 0;
  ASSERT_EQ(MxUniversalInitialize(&feed), 0);
  // An unmapped port returns kNoPrefix and leaves the feed closed. A later connect to a good port,
  // or an add, on that handle then gives -1.
  EXPECT_EQ(MxUniversalDataConnect(feed, 0, 999), kNoPrefix);
  EXPECT_EQ(ISMxUniversalConnected(feed), 0);
  EXPECT_EQ(MxUniversalDataConnect(feed, 0, 502), -1);
  EXPECT_EQ(MxAddRec(feed, "T", 1, 0, 0, 1.0), -1);
  // A prefix of ten characters was skipped at load: that port has none.
  ASSERT_EQ(MxUniversalInitialize(&feed), 0);
  EXPECT_EQ(MxUniversalDataConnect(feed, 0, 504), kNoPrefix);
}

TEST_F(FeedTest, NamesThatDoNotFitTheRecordAreRefused) {
  const uint32_t feed = NewFeed(502);
  // "ABC_" and 195 characters fill 199: the longest name that fits.
  EXPECT_EQ(MxAddRec(feed, std::string(195, 'n').c_str(), 1, 0, 0, 1.0), 0);
  // 196 characters plus "ABC_" is 200, one more than fits, so the name is refused, as is a null
  // name. Neither is queued, so the flush sends only the 195-character record.
  EXPECT_EQ(MxAddRec(feed, std::string(196, 'n').c_str(), 2, 0, 0, 2.0), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(MxAddRec(feed, nullptr, 3, 0, 0, 3.0), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(MxFlushUniversalRecord(feed), 0);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  std::vector<WireMultiPoint> records = Sent();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "ABC_" + std::string(195, 'n'));
}

TEST_F(FeedTest, HandlesThatNameNoFeed) {
  // Handle 0 and an unissued handle name no feed. The connected check gives 0, the other calls
  // give -1, and close does nothing.
  EXPECT_EQ(ISMxUniversalConnected(0), 0);
  EXPECT_EQ(ISMxUniversalConnected(42), 0);
  EXPECT_EQ(MxUniversalDataConnect(42, 0, 502), -1);
  EXPECT_EQ(MxAddRec(42, "T", 1, 0, 0, 1.0), -1);
  EXPECT_EQ(MxFlushUniversalRecord(42), -1);
  MxUniversalCloseSocket(42);
}

TEST(FeedWithoutConnectionTest, InitializeFailsWithMinusOne) {
  ConfigDir dir;
  ::testing::internal::CaptureStdout();
  uint32_t handle = 77;
  // Without ConnectGlobal, initialise fails with -1 and leaves the caller's handle (77) as it was.
  // Its printed output is captured and discarded.
  EXPECT_EQ(MxUniversalInitialize(&handle), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(handle, 77u);
}

}  // namespace
}  // namespace vorn::testing
