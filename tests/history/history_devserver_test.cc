// The devserver's history commands seen from a plain socket: the packets
// and blocks they answer with, as the settings say, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/status.h"
#include "history/codec/history_block.h"
#include "support/dev_fixture.h"

namespace vorn::testing {
namespace {

// Each test gets a new devserver and a raw socket client connected to it. The store is seeded
// before the test body runs, so every test starts from the same 25 numeric records and 2 string
// records.
class DevHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartDevServer();
    ASSERT_TRUE(server_);
    ASSERT_TRUE(client_.Connect(server_->port()));
    server_->store().Locked([](dev::StoreData& d) {
      // The loop stops below 100 + 250, giving 25 records at times 100, 110, …, 340, each with
      // value t * 0.5 and status 1.
      for (uint32_t t = 100; t < 100 + 10 * 25; t += 10)
        dev::AddValue(d.points["p"], {t, t * 0.5, 1});
      // String point "s" holds "first" at 100 and "second" at 200, so a lookup at 150 must give
      // "first".
      dev::AddValue(d.string_points["s"], {100, "first", 2});
      dev::AddValue(d.string_points["s"], {200, "second", 3});
    });
  }

  // A missing answer fails the test without aborting and yields no packets, so a caller's size
  // assertion then stops it.
  std::vector<Packet> Ask(Cmd cmd, uint16_t count, const std::vector<uint8_t>& body) {
    auto answer = client_.Call(cmd, count, body);
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::vector<Packet>{});
  }

  std::unique_ptr<dev::DevServer> server_;
  RawClient client_;
};

// The interval is always 60 when present. Passing interval with a command that takes none leaves
// four bytes over, which one refusal case relies on.
std::vector<uint8_t> Range(const std::string& name, int32_t start, int32_t end,
                           bool interval = false) {
  return BuildBody([&](WireWriter& w) {
    w.Str(name);
    w.I32(start);
    w.I32(end);
    if (interval) w.I32(60);
  });
}

// Each packet body starts with a block head, so this reads only the head and leaves the records
// unread.
codec::BlockHead Head(const Packet& p) {
  WireReader r(p.body.data(), p.body.size());
  return codec::ReadBlockHead(r);
}

TEST_F(DevHistory, BlocksFollowTheSettings) {
  struct Case {
    bool compress;
    uint32_t per_block;
    std::vector<uint8_t> types;
  } cases[] = {
      {true, 1000, {5}},      // 25 records in one Basic Data block
      {false, 1000, {4}},     // the same plain
      {true, 10, {5, 5, 4}},  // 10, 10 and a plain run of 5
  };
  // The store settings are changed under its lock before each request, and every request reads the
  // full 25 records.
  for (const Case& c : cases) {
    server_->store().Locked([&](dev::StoreData& d) {
      d.history_replies.compress = c.compress;
      d.history_replies.numeric_block_records = c.per_block;
    });
    const auto packets = Ask(Cmd::kGetHistRaw, 1, Range("p", 0, 1000));
    ASSERT_EQ(packets.size(), c.types.size());
    uint32_t records = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(Head(packets[i]).type, c.types[i]);
      // The packet header's count must agree with its block's record count. The more flag is 1 on
      // every packet except the last, for example 1, 1, 0 for the three-block case.
      EXPECT_EQ(packets[i].header.count, Head(packets[i]).record_count);
      EXPECT_EQ(packets[i].header.more, i + 1 < packets.size() ? 1 : 0);
      records += Head(packets[i]).record_count;
    }
    EXPECT_EQ(records, 25u);
  }
}

// Raw history starting at 155 begins with the first record at or after it (160). A sampled query
// instead begins with the value stamped before the start, which is 150 both for start 155 and for
// start 160, even though a record sits exactly at 160.
TEST_F(DevHistory, SampledRangeStartsWithTheValueBeforeIt) {
  // With replies plain, the first record can be read straight after the block head.
  server_->store().Locked([](dev::StoreData& d) { d.history_replies.compress = false; });
  auto first_time = [&](Cmd cmd, int32_t start, bool interval) {
    const auto packets = Ask(cmd, 1, Range("p", start, 1000, interval));
    WireReader r(packets.at(0).body.data(), packets.at(0).body.size());
    codec::ReadBlockHead(r);
    return codec::ReadWireRecord(r).time;
  };
  EXPECT_EQ(first_time(Cmd::kGetHistRaw, 155, false), 160);
  EXPECT_EQ(first_time(Cmd::kGetHistSnap, 155, true), 150);
  EXPECT_EQ(first_time(Cmd::kGetHistSnap, 160, true), 150);
}

// With a limit of 7, the answer is one block of 7 records followed by a bodiless packet with
// status -1004, which the client library reports as VORN_E_CAPACITY.
TEST_F(DevHistory, LimitEndsTheAnswerWithACapacityPacket) {
  server_->store().Locked([](dev::StoreData& d) { d.history_replies.max_records = 7; });
  const auto packets = Ask(Cmd::kGetHistRaw, 1, Range("p", 0, 1000));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(Head(packets[0]).record_count, 7u);
  EXPECT_EQ(packets[1].header.status, -1004);
  EXPECT_TRUE(packets[1].body.empty());
}

// An empty range on a known name and any range on an unknown name both get one status-0 packet
// with no body, not a refusal.
TEST_F(DevHistory, NothingInRangeIsOneEmptyPacket) {
  for (const char* name : {"p", "unknown"}) {
    const auto packets = Ask(Cmd::kGetHistRaw, 1, Range(name, 5000, 6000));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].header.status, 0);
    EXPECT_TRUE(packets[0].body.empty());
  }
}

TEST_F(DevHistory, MalformedRequestsAreRefused) {
  struct Case {
    Cmd cmd;
    uint16_t count;
    std::vector<uint8_t> body;
  } cases[] = {
      {Cmd::kGetHistRaw, 1, Range("p", 10, 9)},               // start after end
      {Cmd::kGetHistRaw, 1, Range("", 0, 9)},                 // no name
      {Cmd::kGetHistRaw, 1, Range("p", 0, 9, true)},          // bytes left over
      {Cmd::kGetHistSnap, 1, Range("p", 0, 9)},               // interval missing
      {Cmd::kGetStringHist, 1, {1, 0}},                       // name cut short
      {Cmd::kGetHistMatrix, 2, BuildBody([](WireWriter& w) {  // one name of two
         w.U32(0);
         w.Str("p");
       })},
  };
  // Every malformed form gets exactly one packet carrying kStatusBadRequest, never partial data.
  for (const Case& c : cases) {
    const auto packets = Ask(c.cmd, c.count, c.body);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].header.status, dev::kStatusBadRequest);
  }
}

// The time 150 is followed by three names, one unknown. A known name gives the value holding at
// 150, here "first" from time 100, and the unknown name gives time 0 with empty text.
TEST_F(DevHistory, StringMatrixRecordsCarryTheirLength) {
  const auto packets = Ask(Cmd::kGetStringHistMatrix, 3, BuildBody([](WireWriter& w) {
                             w.U32(150);
                             w.Str("s");
                             w.Str("unknown");
                             w.Str("s");
                           }));
  std::vector<std::pair<uint32_t, std::string>> got;
  for (const Packet& p : packets) {
    WireReader r(p.body.data(), p.body.size());
    for (uint16_t i = 0; i < p.header.count; ++i) {
      const uint32_t time = r.U32();
      std::string text(r.Str());
      // The status after each text is read only to step past it.
      r.U16();
      got.emplace_back(time, text);
    }
    // Each body must be used up exactly, which holds only if every record's text length matches
    // the bytes that follow it.
    EXPECT_EQ(r.remaining(), 0u);
  }
  const std::vector<std::pair<uint32_t, std::string>> want = {
      {100, "first"}, {0, ""}, {100, "first"}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vorn::testing
