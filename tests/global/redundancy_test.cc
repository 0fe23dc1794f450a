// The redundant server is a fallback for reads of current values only:
// writes, history queries and cursors use the primary alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/global_fixture.h"

namespace vorn::testing {
namespace {

class RedundancyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("PortPrefixMap.csv", "502,abc\n");
    primary_ = StartDevServerWith([&](dev::HandlerTable& t) {
      primary_rt_.Install(t);
      primary_history_.Install(t);
    });
    redundant_ = StartDevServerWith([&](dev::HandlerTable& t) {
      redundant_rt_.Install(t);
      redundant_history_.Install(t);
    });
    ASSERT_TRUE(primary_ && redundant_);
    ASSERT_TRUE(ConnectGlobal(dir_, primary_->port(), redundant_->port()));
    for (HistoryScript* h : {&primary_history_, &redundant_history_}) {
      h->Add("G.T", {1000, 1.0, 0});
    }
    redundant_rt_.Set("G.T", {1000, 2.0, 0});
  }

  uint64_t RedundantPackets(Cmd c) {
    return redundant_->counters().by_command[static_cast<uint8_t>(c)];
  }

  ConfigDir dir_;
  RealtimeScript primary_rt_;
  RealtimeScript redundant_rt_;
  HistoryScript primary_history_;
  HistoryScript redundant_history_;
  std::unique_ptr<dev::DevServer> primary_;
  std::unique_ptr<dev::DevServer> redundant_;
};

TEST_F(RedundancyTest, HistoryNeverFallsBack) {
  primary_history_.FailWith(-7);
  primary_rt_.FailWith(-7);
  uint32_t handle = 0;
  EXPECT_EQ(GetHist("N.G.T", 0, 2000, 0, 0, &handle), -7);
  EXPECT_EQ(DelphiGetHist("G.T", 0, 2000, 0, 0, &handle), -7);
  EXPECT_EQ(DelphiGetImageHist("G.T", 0, 2000, 0, 0, &handle), -7);
  const char* names[] = {"N.G.T"};
  uint32_t time = 1000;
  double value = 0;
  uint16_t status = 0;
  EXPECT_EQ(GetHistValueAllList(1, names, &time, &value, &status), -7);
  EXPECT_DOUBLE_EQ(QueryData("G.T", "1/1/1970", "1/1/2000", "max"), -1.0);
  EXPECT_DOUBLE_EQ(SumData("G.T", "1/1/1970", "1/1/2000"), -7.0);
  EXPECT_TRUE(redundant_history_.Queries().empty());
  EXPECT_TRUE(redundant_history_.Matrices().empty());
  // Nor do the readers that are not marked for it.
  EXPECT_EQ(DelphiGetRTVal("G.T", &value, &time, &status), -7);
  EXPECT_TRUE(redundant_rt_.SingleReads().empty());
  // While the current-value readers do.
  EXPECT_EQ(VBAReadVal("G.T", &value), 0);
  EXPECT_EQ(value, 2.0);
}

TEST_F(RedundancyTest, WritesNeverFallBack) {
  primary_->Stop();  // the primary is gone
  // Streamed writes may still find the socket open before the library
  // notices; whatever their result, they are meant for the primary alone.
  DelphiAddRec("G.T", 1, 0, 0, 1.0);
  std::vector<uint8_t> image(VORN_IMAGE_SIZE, 1);
  DelphiAddImageRec("G.I", 1, 0, 0, image.data());
  const uint32_t times[] = {1};
  const uint16_t statuses[] = {0};
  const char* values[] = {"1"};
  EXPECT_NE(HistUpdateInsertValues(0, "N.G.T", 1, times, statuses, values), 0);
  uint32_t feed = 0;
  ASSERT_EQ(MxUniversalInitialize(&feed), 0);
  ASSERT_EQ(MxUniversalDataConnect(feed, 0, 502), 0);
  EXPECT_EQ(MxAddRec(feed, "T", 1, 0, 0, 1.0), 0);
  EXPECT_EQ(MxFlushUniversalRecord(feed), 0);  // a failed batch is not reported
  // The redundant server got none of it (a request after the writes shows
  // that everything sent to it has arrived).
  double value = 0;
  EXPECT_EQ(VBAReadVal("G.T", &value), 0);
  EXPECT_EQ(RedundantPackets(Cmd::kSendMultiPoint), 0u);
  EXPECT_EQ(RedundantPackets(Cmd::kSendMultiImagePoint), 0u);
  EXPECT_EQ(RedundantPackets(Cmd::kUpdatePointData), 0u);
}

}  // namespace
}  // namespace vorn::testing
