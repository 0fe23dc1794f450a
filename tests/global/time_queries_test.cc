// QueryData and SumData: modes, time texts, failures and the overflow of
// SumData's 1000 values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "VornProxyApi.h"
#include "support/global_fixture.h"
#include "support/os.h"

namespace vorn::testing {
namespace {

// Times in UTC keep the texts simple: "1/1/2021 0:16:40" is 1609460200.
class TimeQueryTest : public ::testing::Test {
 protected:
  // Pins the process to UTC so each time text below maps straight onto a kBase offset. The three
  // samples it stores are 5.0 at kBase, 9.0 at kBase+30 and 1.0 at kBase+60, and every query in
  // this fixture reads them.
  void SetUp() override {
    SetEnv("TZ", "UTC0");
    ReloadTimeZone();
    server_ = StartDevServerWith([&](dev::HandlerTable& t) { history_.Install(t); });
    ASSERT_TRUE(server_);
    ASSERT_TRUE(ConnectGlobal(dir_, server_->port()));
    history_.Add("G.T", {kBase + 0, 5.0, 0});
    history_.Add("G.T", {kBase + 30, 9.0, 0});
    history_.Add("G.T", {kBase + 60, 1.0, 0});
  }
  // Drops TZ and reloads the zone, so later tests in the same process read local time again
  // instead of inheriting UTC.
  void TearDown() override {
    UnsetEnv("TZ");
    ReloadTimeZone();
  }

  static constexpr uint32_t kBase = 1609459200;  // 2021-01-01 00:00:00 UTC

  ConfigDir dir_;
  HistoryScript history_;
  std::unique_ptr<dev::DevServer> server_;
};

TEST_F(TimeQueryTest, Modes) {
  const char* start = "1/1/2021 0:00:00";
  const char* end = "1/1/2021 0:01:39";  // kBase + 99
  EXPECT_DOUBLE_EQ(QueryData("G.T", start, end, "max"), 9.0);
  EXPECT_DOUBLE_EQ(QueryData("G.T", start, end, "min"), 1.0);
  // 5 for 30 s, 9 for 30 s, 1 for 40 s over 100 s.
  EXPECT_DOUBLE_EQ(QueryData("G.T", start, end, "avg"), 4.6);
  // The last request the script recorded shows that max, min and avg all go out as a raw history
  // read over the exact start and end seconds, kBase and kBase+99.
  auto q = history_.Queries().back();
  EXPECT_EQ(q.command, static_cast<uint8_t>(Cmd::kGetHistRaw));
  EXPECT_EQ(q.start, static_cast<int32_t>(kBase));
  EXPECT_EQ(q.end, static_cast<int32_t>(kBase + 99));

  // "raw" and "snap" use the end time only.
  EXPECT_DOUBLE_EQ(QueryData("G.T", "garbage", "1/1/2021 0:00:30", "raw"), 9.0);
  // A raw read asks for the single second at the end time. No sample sits at kBase+31, so the call
  // gives -1, and the recorded request has start equal to end.
  EXPECT_DOUBLE_EQ(QueryData("G.T", "", "1/1/2021 0:00:31", "raw"), -1.0);  // none stamped there
  q = history_.Queries().back();
  EXPECT_EQ(q.start, q.end);
  // Snap also uses only the end time, but it goes out as a snapshot command for the second
  // kBase+30 with an interval of 1.
  EXPECT_DOUBLE_EQ(QueryData("G.T", "", "1/1/2021 0:00:30", "snap"), 9.0);
  q = history_.Queries().back();
  EXPECT_EQ(q.command, static_cast<uint8_t>(Cmd::kGetHistSnap));
  EXPECT_EQ(q.start, static_cast<int32_t>(kBase + 30));
  EXPECT_EQ(q.end, static_cast<int32_t>(kBase + 30));
  EXPECT_EQ(q.interval, 1);
}

TEST_F(TimeQueryTest, ModeTextsCompareWholeAndWithLetterCase) {
  const size_t before = history_.Queries().size();
  // Only the exact lowercase words are accepted. Capitalised, padded, empty and longer forms, and
  // a null mode, all give -1 before any request is built.
  for (const char* mode : {"Snap", "RAW", "Max", "avg ", "", "average"}) {
    EXPECT_DOUBLE_EQ(QueryData("G.T", "1/1/2021", "1/2/2021", mode), -1.0) << mode;
  }
  EXPECT_DOUBLE_EQ(QueryData("G.T", "1/1/2021", "1/2/2021", nullptr), -1.0);
  EXPECT_EQ(history_.Queries().size(), before);  // nothing was asked
}

TEST_F(TimeQueryTest, FailuresGiveMinusOne) {
  // While the script answers -42, QueryData reduces the failure to -1, but SumData returns the
  // server's code itself as the sum. FailWith(0) restores normal answers.
  history_.FailWith(-42);
  EXPECT_DOUBLE_EQ(QueryData("G.T", "1/1/2021", "1/2/2021", "max"), -1.0);
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/1/2021", "1/2/2021"), -42.0);
  history_.FailWith(0);
  // An unreadable time text is time 0: the range 0 .. 0 holds nothing.
  EXPECT_DOUBLE_EQ(QueryData("G.T", "x", "x", "raw"), -1.0);
  // The recorded request's end is 0, which shows the unreadable text became time 0 rather than
  // being refused before sending.
  EXPECT_EQ(history_.Queries().back().end, 0);
}

TEST_F(TimeQueryTest, SumDataAddsTheRawValues) {
  // The range kBase..kBase+60 takes all three samples: 5+9+1 = 15. The range kBase+1..kBase+59
  // catches only the 9 at kBase+30.
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/1/2021", "1/1/2021 0:01"), 15.0);
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/1/2021 0:00:01", "1/1/2021 0:00:59"), 9.0);
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/2/2021", "1/3/2021"), 0.0);  // no value
  // Start after end: the query's own code.
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/3/2021", "1/2/2021"), VORN_E_TIME_RANGE);
}

TEST_F(TimeQueryTest, SumDataOverMoreThan1000ValuesGivesTheOverflowCode) {
  // Stores 1001 samples of 1.0, one second apart, from kBase+1000. The whole-day range holds all
  // 1001 and gives the capacity code. Ending at kBase+1999 holds kBase+1000..kBase+1999, exactly
  // 1000 samples, which sum to 1000.
  for (uint32_t i = 0; i < 1001; ++i) history_.Add("G.MANY", {kBase + 1000 + i, 1.0, 0});
  EXPECT_DOUBLE_EQ(SumData("G.MANY", "1/1/2021", "1/2/2021"), VORN_E_CAPACITY);
  EXPECT_DOUBLE_EQ(SumData("G.MANY", "1/1/2021", "1/1/2021 0:33:19"), 1000.0);  // exactly 1000
}

// Only the server list is written and ConnectGlobal is never called. The server's
// accepted-connection counter staying at 0 shows that neither call tries to connect.
TEST(TimeQueryWithoutConnectionTest, NoConnectionIsAttempted) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  ConfigDir dir;
  dir.WriteServers(server->port());
  EXPECT_DOUBLE_EQ(QueryData("G.T", "1/1/2021", "1/2/2021", "max"), -1.0);
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/1/2021", "1/2/2021"), 0.0);
  EXPECT_EQ(server->counters().connections_accepted, 0u);
}

}  // namespace
}  // namespace vorn::testing
