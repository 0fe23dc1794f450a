// The refresh thread of the value cache: what it polls, when, and from
// which server, in real-time and playback mode.
#include "global/refresh_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "platform/test_faults.h"
#include "support/global_fixture.h"
#include "support/log_capture.h"

namespace vorn::testing {
namespace {

using namespace std::chrono_literals;

class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    primary_ = StartDevServerWith([&](dev::HandlerTable& t) {
      primary_rt_.Install(t);
      primary_history_.Install(t);
    });
    redundant_ = StartDevServerWith([&](dev::HandlerTable& t) { redundant_rt_.Install(t); });
    ASSERT_TRUE(primary_ && redundant_);
    ASSERT_TRUE(ConnectGlobal(dir_, primary_->port(), redundant_->port()));
  }

  // The cached value of a full name, or -10013 when not cached.
  static double Cached(const char* name) {
    double value = 0;
    ValueReport report{};
    EXPECT_EQ(ReadValByFullName(name, &value, &report), 0);
    return value;
  }

  // Waits (bounded) until the cached value of `name` is `expected`.
  static bool CacheShows(const char* name, double expected) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Cached(name) == expected) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  ConfigDir dir_;
  RealtimeScript primary_rt_;
  RealtimeScript redundant_rt_;
  HistoryScript primary_history_;
  std::unique_ptr<dev::DevServer> primary_;
  std::unique_ptr<dev::DevServer> redundant_;
};

TEST_F(RefreshTest, NothingIsPolledBeforeTheFirstRegistration) {
  // Three refresh periods without a registration.
  std::this_thread::sleep_for(3 * std::chrono::milliseconds(global::kRefreshPauseMs));
  EXPECT_TRUE(primary_rt_.ListReads().empty());
  EXPECT_TRUE(primary_history_.Matrices().empty());
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.A", &index), 0);
  EXPECT_TRUE(primary_rt_.WaitForListReads(1));
}

TEST_F(RefreshTest, OneListReadPerCycleOfEveryShortName) {
  primary_rt_.Set("G.A", {10, 1.0, 0});
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.B", &index), 0);
  ASSERT_EQ(FindPointIndex("N.G.A", &index), 0);
  ASSERT_EQ(FindPointIndex("M.G.A", &index), 0);  // shares the short name G.A
  ASSERT_TRUE(primary_rt_.WaitForListReads(3));
  // Once all three are registered, every cycle reads both short names in key
  // order, in one request.
  const auto lists = primary_rt_.ListReads();
  EXPECT_EQ(lists.back(), (std::vector<std::string>{"G.A", "G.B"}));
  for (const auto& list : lists) EXPECT_LE(list.size(), 2u);
  EXPECT_TRUE(primary_rt_.SingleReads().empty());  // no per-point requests
  EXPECT_TRUE(redundant_rt_.ListReads().empty());

  // The cache follows the server.
  EXPECT_TRUE(CacheShows("X.G.A", 1.0));
  primary_rt_.Set("G.A", {11, 2.0, 0});
  EXPECT_TRUE(CacheShows("X.G.A", 2.0));
  EXPECT_EQ(Cached("X.G.B"), 0.0);
}

TEST_F(RefreshTest, FailedCyclesFallBackToTheRedundantServerOrKeepTheCache) {
  primary_rt_.Set("G.A", {10, 1.0, 0});
  redundant_rt_.Set("G.A", {20, 2.0, 0});
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.A", &index), 0);
  EXPECT_TRUE(CacheShows("N.G.A", 1.0));
  primary_rt_.FailWith(-5);
  EXPECT_TRUE(CacheShows("N.G.A", 2.0));
  // Both fail: the cache keeps the last value.
  redundant_rt_.FailWith(-6);
  const size_t reads = redundant_rt_.ListReads().size();
  ASSERT_TRUE(redundant_rt_.WaitForListReads(reads + 2));
  EXPECT_EQ(Cached("N.G.A"), 2.0);
}

TEST_F(RefreshTest, PlaybackReadsHistoryAtThePlaybackTime) {
  primary_rt_.Set("G.A", {5000, 50.0, 0});
  primary_history_.Add("G.A", {1000, 10.0, 0});
  primary_history_.Add("G.A", {2000, 20.0, 0});
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.A", &index), 0);
  EXPECT_TRUE(CacheShows("N.G.A", 50.0));

  InitPB(1500);
  EXPECT_TRUE(CacheShows("N.G.A", 10.0));
  auto matrices = primary_history_.Matrices();
  ASSERT_FALSE(matrices.empty());
  EXPECT_EQ(matrices.back().first, 1500);
  EXPECT_EQ(matrices.back().second, std::vector<std::string>{"G.A"});

  UpdatePB(2500);
  EXPECT_TRUE(CacheShows("N.G.A", 20.0));

  StopPB();
  EXPECT_TRUE(CacheShows("N.G.A", 50.0));
  const size_t lists = primary_rt_.ListReads().size();
  const size_t matrix_count = primary_history_.Matrices().size();
  ASSERT_TRUE(primary_rt_.WaitForListReads(lists + 2));
  // At most the cycle that was running when StopPB came read history.
  EXPECT_LE(primary_history_.Matrices().size(), matrix_count + 1);
}

// A refresh thread the system will not start: the registration answers,
// the refusal is said once, and the next lookup starts the thread.
TEST_F(RefreshTest, AThreadRefusedAtTheFirstRegistrationStartsAtALaterLookup) {
  LogCapture log;
  platform::FailNextThreadStarts(1);
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("N.G.A", &index), 0);
  EXPECT_EQ(log.Count("no thread for the refresh"), 1u);
  EXPECT_TRUE(primary_rt_.ListReads().empty());
  ASSERT_EQ(FindPointIndex("N.G.A", &index), 0);
  EXPECT_TRUE(primary_rt_.WaitForListReads(1));
}

}  // namespace
}  // namespace vorn::testing
