// Exact request bytes and the reply loops, against a scripted peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/scripted_peer.h"
#include "transport/socket.h"

namespace vorn::testing {
namespace {

// Serializes each (name, value) pair as a string followed by a 32-bit value, back to back in the
// given order, through the writer that BuildBody hands in.
std::vector<uint8_t> PerfRecords(std::initializer_list<std::pair<std::string, uint32_t>> recs) {
  return BuildBody([&](WireWriter& w) {
    for (const auto& [name, value] : recs) {
      w.Str(name);
      w.U32(value);
    }
  });
}

// Builds one PerformanceCheck reply packet holding n records named "c" plus their number, each
// valued at that number, with n as the header's record count. For example, PerfPacket(2, 2, true)
// holds c2=2 and c3=3 and says that another packet follows.
std::vector<uint8_t> PerfPacket(uint16_t n, int first, bool more, int16_t status = 0) {
  std::vector<uint8_t> body;
  for (int i = 0; i < n; ++i) {
    auto rec = PerfRecords({{"c" + std::to_string(first + i), static_cast<uint32_t>(first + i)}});
    body.insert(body.end(), rec.begin(), rec.end());
  }
  return ReplyPacket(Cmd::kPerformanceCheck, status, n, body, more);
}

// Every test starts with a fresh key already connected to the scripted peer, and the key is
// disposed of afterwards. count_ starts at -1, so a test can tell whether a call wrote it.
class ProxyWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitCommunicationKey(&key_, 0, "", 0), VORN_OK);
    ASSERT_EQ(ConnectToServer(key_, "127.0.0.1", peer_.port()), VORN_OK);
    // Waiting for the accepted connection first means that packet and connection counts start from
    // this one connection.
    ASSERT_TRUE(peer_.WaitForConnections(1));
  }
  void TearDown() override { DisposeKey(key_); }

  ScriptedPeer peer_;
  uint32_t key_ = 0;
  PerformanceInfo perf_[8];
  int32_t count_ = -1;
};

TEST_F(ProxyWire, LoginRequestBytes) {
  EXPECT_EQ(Login(key_, "op", "pw1"), VORN_OK);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  // Each text is sent with a two-byte length in front of it. The length byte 21 is the 12-byte
  // header plus 2+2 for the user and 2+3 for the password.
  const std::vector<uint8_t> want = {
      0x20, 0x4E, 1,   0,   0,  0, 0, 0, 21, 0, 0, 1,  // header: Login, one record, reply flag 1
      2,    0,    'o', 'p',                            // user
      3,    0,    'p', 'w', '1'};                      // password
  EXPECT_EQ(peer_.Packets()[0].bytes, want);
}

TEST_F(ProxyWire, PerformanceCheckIsABareHeaderAndReadsEveryPacket) {
  // The first two packets have more set, so the call has to keep reading until the packet that
  // clears it.
  peer_.AddAnswer(
      Concat({PerfPacket(2, 0, true), PerfPacket(2, 2, true), PerfPacket(1, 4, false)}));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_OK);
  ASSERT_TRUE(peer_.WaitForPackets(1));
  // A length of 12 is the header alone, so the request carries no body.
  const std::vector<uint8_t> want = {0x47, 0x4E, 1, 0, 0, 0, 0, 0, 12, 0, 0, 1};
  EXPECT_EQ(peer_.Packets()[0].bytes, want);
  // The 2+2+1 records of the three packets are gathered into one list.
  ASSERT_EQ(count_, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(perf_[i].name, ("c" + std::to_string(i)).c_str());
    EXPECT_EQ(perf_[i].value, static_cast<uint32_t>(i));
  }
}

TEST_F(ProxyWire, ListOverCapacityKeepsWholePacketsAndStaysUsable) {
  // Capacity 3: the first packet (2) fits, the second (2 more) does not and is
  // skipped whole, the third (1 more) fits again.
  peer_.AddAnswer(
      Concat({PerfPacket(2, 0, true), PerfPacket(2, 2, true), PerfPacket(1, 4, false)}));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 3, &count_), VORN_E_CAPACITY);
  // The 3 is two records from the first packet and one from the third.
  EXPECT_EQ(count_, 3);
  // Slot 2 holds c4 because c2 and c3, from the skipped second packet, were never stored.
  EXPECT_STREQ(perf_[2].name, "c4");
  // The second call reads only the new packet, which shows that the first call drained its whole
  // answer.
  peer_.AddAnswer(PerfPacket(1, 9, false));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 3, &count_), VORN_OK);
  EXPECT_EQ(count_, 1);
  EXPECT_STREQ(perf_[0].name, "c9");
}

TEST_F(ProxyWire, ServerCapacityStatusDoesNotEndThePerformanceAnswer) {
  // The first packet has no records and a nonzero status but keeps more set, so the second
  // packet's record must still be read and stored.
  peer_.AddAnswer(Concat({PerfPacket(0, 0, true, -1004), PerfPacket(1, 7, false)}));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_E_CAPACITY);
  EXPECT_EQ(count_, 1);
  EXPECT_STREQ(perf_[0].name, "c7");
}

TEST_F(ProxyWire, StatusOfAPacketWithMoreSetStillReadsToTheLastPacket) {
  peer_.AddAnswer(Concat({PerfPacket(1, 0, true, 5), PerfPacket(1, 1, false)}));
  // The call returns the status 5 but still reads the second packet. The next call finding c3
  // rather than c1 shows that nothing was left behind.
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), 5);
  peer_.AddAnswer(PerfPacket(1, 3, false));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_OK);
  EXPECT_STREQ(perf_[0].name, "c3");
}

TEST_F(ProxyWire, FinalStatusAnswerTakesTheLastPacketsStatus) {
  struct Case {
    int16_t first, last;
    int want;
  } cases[] = {{-5, 0, 0}, {0, 7, 7}, {0, -1, -1}, {0, static_cast<int16_t>(0x8000), -32768}};
  for (const Case& c : cases) {
    peer_.AddAnswer(Concat({ReplyPacket(Cmd::kLogin, c.first, 0, {}, true),
                            ReplyPacket(Cmd::kLogin, c.last, 0, {}, false)}));
    EXPECT_EQ(Login(key_, "u", "p"), c.want);
  }
}

TEST_F(ProxyWire, ReplyNamesLongerThanTheFieldAreCut) {
  // The 300-character name is longer than the field, so only 199 characters and a terminator are
  // kept.
  std::string long_name(300, 'n');
  peer_.AddAnswer(ReplyPacket(Cmd::kPerformanceCheck, 0, 1, PerfRecords({{long_name, 42}})));
  // Filling with 0x55 marks every byte, so a write past the single allowed slot would show in
  // perf_[1].
  std::memset(perf_, 0x55, sizeof perf_);
  EXPECT_EQ(PerformanceCheck(key_, perf_, 1, &count_), VORN_OK);
  EXPECT_EQ(std::string(perf_[0].name), std::string(199, 'n'));
  EXPECT_EQ(perf_[0].value, 42u);
  EXPECT_EQ(static_cast<unsigned char>(reinterpret_cast<char*>(&perf_[1])[0]), 0x55u);
}

TEST_F(ProxyWire, RecordCountLyingAboutTheBodyIsABadReply) {
  // Five records announced, one present: the body is rejected, not overread,
  // the count covers the record read whole, and the next request still works
  // on the same connection.
  peer_.AddAnswer(ReplyPacket(Cmd::kPerformanceCheck, 0, 5, PerfRecords({{"a", 1}})));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_E_BAD_REPLY);
  EXPECT_EQ(count_, 1);
  peer_.AddAnswer(PerfPacket(1, 0, false));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_OK);
  // A count of one connection shows the bad body did not cause a reconnection.
  EXPECT_EQ(peer_.Connections(), 1u);
}

TEST_F(ProxyWire, HeaderLengthBelowTwelveFailsTheCallAndReconnects) {
  auto bad = ReplyPacket(Cmd::kPerformanceCheck);
  // Byte 8 is the low byte of the packet length, as the expected requests above show with 12 and
  // 21.
  bad[8] = 11;  // packet length 11
  peer_.AddAnswer(bad);
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_E_TRANSPORT);
  ASSERT_TRUE(peer_.WaitForConnections(2));
  peer_.AddAnswer(PerfPacket(1, 0, false));
  // Polls up to 100 times at 10 ms each for the rebuilt connection before the next call relies on
  // it.
  for (int i = 0; i < 100 && IsConnected(key_) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(PerformanceCheck(key_, perf_, 8, &count_), VORN_OK);
}

TEST_F(ProxyWire, OversizedRequestIsRefusedBeforeAnythingIsSent) {
  // A user and password of 199 bytes each fit one packet; nothing here can
  // pass 65,535 bytes, so check the refusal at the field instead.
  std::string user(200, 'u');
  EXPECT_EQ(Login(key_, user.c_str(), "p"), VORN_E_INVALID_ARGUMENT);
  // Within 100 ms no packet reaches the peer, so the refusal happened before sending.
  EXPECT_FALSE(peer_.WaitForPackets(1, std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace vorn::testing
