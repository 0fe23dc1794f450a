// The end-to-end fault test of the store-and-forward cache: a writer thread
// streams numbered values for several points with caching on, while the
// devserver is stopped and started again six times, once in the middle of a
// cache replay. In the end the server holds every value, in write order per
// point; the only duplicates are those of a replayed file that was sent
// again whole, and they are counted and reported.
//
// The test stops the server only once it has read everything the writer's
// last delivered write sent, or while a cache replay is waiting for its
// confirmation, so that the order per point can be checked exactly. Stops at
// moments nobody chose, with the duplicates they bring, are the soak test's
// (no_value_lost_mt_test.cc).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/numbered_writer.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

constexpr uint32_t kBaseTime = NumberedWriter::kBaseTime;
constexpr uint32_t kPoints = NumberedWriter::kPoints;
// The writer's pace, a batch per period: a source of process data, well
// below what the server (even under a sanitizer) takes in, so that the
// cache files drain after each restart.
constexpr std::chrono::microseconds kBatchPeriod{1000};
// Values written while the server is away: about two cache files' worth
// (a file holds some 25,000 of these records).
constexpr uint64_t kPerOutage = 60000;
constexpr int kRestarts = 6;
constexpr int kStallRestart = 3;  // this run is stopped during a replay

constexpr char kPointPrefix[] = "plant.area1.unit1.point";
std::string PointName(uint32_t p) { return kPointPrefix + std::to_string(p); }

// True when the running server holds value j.
bool Holds(RestartableServer& server, uint64_t j) {
  if (!server.running()) return false;
  return server.server()->store().Locked([&](dev::StoreData& d) {
    auto it = d.points.find(PointName(static_cast<uint32_t>(j % kPoints)));
    if (it == d.points.end()) return false;
    const auto& h = it->second.history;
    uint32_t t = static_cast<uint32_t>(kBaseTime + j);
    auto at = std::lower_bound(h.begin(), h.end(), t, [](const dev::ValueRecord& r, uint32_t time) {
      return r.time < time;
    });
    return at != h.end() && at->time == t;
  });
}

bool NoCacheFiles(const std::string& dir) { return HoldsNoCacheFiles(dir); }

struct Outcome {
  uint64_t duplicates = 0;
  bool ok = true;
};

// Checks one point over all runs: every value once in write order, except
// for duplicates that open a run (a resent file comes before anything new).
Outcome CheckPoint(const std::vector<dev::PointsByName<dev::ValueRecord>>& runs, uint32_t p,
                   uint64_t total) {
  Outcome out;
  uint64_t next = p;  // the next value not yet seen
  for (size_t run = 0; run < runs.size(); ++run) {
    auto it = runs[run].find(PointName(p));
    if (it == runs[run].end()) continue;
    std::vector<dev::ValueRecord> h = it->second.history;
    std::stable_sort(h.begin(), h.end(),
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    bool new_seen = false;
    for (const dev::ValueRecord& r : h) {
      uint64_t v = static_cast<uint64_t>(r.value);
      if (v == next) {
        next += kPoints;
        new_seen = true;
      } else if (v < next && v % kPoints == p && !new_seen) {
        ++out.duplicates;
      } else {
        ADD_FAILURE() << PointName(p) << ": value " << v << " in run " << run << " where " << next
                      << " was due" << (new_seen ? " (after new values)" : "");
        out.ok = false;
        return out;
      }
    }
  }
  // Every value written for this point arrived.
  uint64_t expected_next = p + ((total - p + kPoints - 1) / kPoints) * kPoints;
  EXPECT_EQ(next, expected_next) << PointName(p) << " is missing values";
  out.ok = out.ok && next == expected_next;
  return out;
}

TEST(RestartFault, EveryValueArrivesOnceInOrderThroughRestarts) {
  TempDir dir;
  RestartableServer server;
  ASSERT_TRUE(server.Start());
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 4096), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);

  NumberedWriter writer(key, kPointPrefix, kBatchPeriod);
  ASSERT_TRUE(WaitUntil([&] { return writer.last_sent() >= 20000; }));
  int64_t waited_for = -1;
  int replays_interrupted = 0;

  for (int restart = 0; restart < kRestarts; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    // Stop, once the server has read what the last delivered write sent.
    writer.Pause();
    int64_t sent = writer.last_sent();
    if (sent != waited_for) {
      ASSERT_TRUE(WaitUntil([&] { return Holds(server, static_cast<uint64_t>(sent)); }));
      waited_for = sent;
    }
    server.Stop();
    PerformanceInfo info[1];
    int32_t count = 0;
    EXPECT_NE(PerformanceCheck(key, info, 1, &count), VORN_OK) << "the proxy notices";
    writer.Resume();

    // The server is away: writes wait and are spilled to cache files.
    uint64_t at_stop = writer.written();
    ASSERT_TRUE(WaitUntil([&] { return writer.written() >= at_stop + kPerOutage; }));
    EXPECT_FALSE(NoCacheFiles(dir.path()));

    if (restart == kStallRestart) {
      // The server comes back and stops again while the first cache file is
      // being replayed: its confirmation is never answered, so the file is
      // sent again whole to the next run.
      ASSERT_TRUE(server.Start([](dev::DevServer& s) { s.StallNextUntilReleased(); }));
      ASSERT_TRUE(WaitUntil([&] {
        return server.server()
                   ->counters()
                   .by_command[static_cast<uint8_t>(Cmd::kPerformanceCheck)] >= 1;
      }));
      server.Stop();
      ++replays_interrupted;
      EXPECT_FALSE(NoCacheFiles(dir.path()));
    }

    // Back again: the files are replayed, then the writes go out directly.
    ASSERT_TRUE(server.Start());
    uint64_t at_start = writer.written();
    ASSERT_TRUE(WaitUntil(
        [&] {
          return NoCacheFiles(dir.path()) && writer.last_sent() >= static_cast<int64_t>(at_start);
        },
        std::chrono::seconds(30)));
  }

  writer.Finish();
  uint64_t total = writer.written();
  EXPECT_EQ(writer.unexpected_results(), 0);
  // Whatever still waits leaves now.
  ASSERT_TRUE(
      WaitUntil([&] { return SendData(key, nullptr, 0) == VORN_OK; }, std::chrono::seconds(30)));
  ASSERT_TRUE(WaitUntil([&] { return Holds(server, total - 1); }, std::chrono::seconds(30)));
  EXPECT_EQ(DisposeKey(key), VORN_OK);

  auto runs = server.NumericRuns();
  EXPECT_EQ(runs.size(), static_cast<size_t>(kRestarts + replays_interrupted + 1));
  uint64_t duplicates = 0;
  for (uint32_t p = 0; p < kPoints; ++p) duplicates += CheckPoint(runs, p, total).duplicates;
  std::printf("values written %llu, server runs %zu, duplicates %llu\n",
              static_cast<unsigned long long>(total), runs.size(),
              static_cast<unsigned long long>(duplicates));
  ::testing::Test::RecordProperty("values", std::to_string(total));
  ::testing::Test::RecordProperty("duplicates", std::to_string(duplicates));
  // The interrupted replay had its file read in full before the stall.
  EXPECT_GT(duplicates, 0u);
}

}  // namespace
}  // namespace vorn::testing
