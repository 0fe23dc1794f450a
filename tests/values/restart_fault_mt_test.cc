// The end-to-end fault test of the store-and-forward cache: a writer thread
// streams numbered values for several points with caching on, while the
// devserver is stopped and started again six times, once in the middle of a
// cache replay. In the end the server holds every value, in write order per
// point; the only duplicates are those of a replayed file that was sent
// again whole, and they are counted and reported.
//
// A streamed write has no acknowledgement: bytes the server had not yet read
// when it stopped are gone without anyone knowing (this is the protocol, not
// the library). The test therefore stops the server only once it has read
// everything the writer's last delivered write sent, or while a cache replay
// is waiting for its confirmation (which is exactly the case the
// confirmation is there for).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

constexpr uint32_t kBaseTime = 1600000000;
constexpr uint32_t kPoints = 4;
constexpr uint32_t kBatch = 100;
// The writer's pace, a batch per period: a source of process data, well
// below what the server (even under a sanitizer) takes in, so that the
// cache files drain after each restart.
constexpr std::chrono::microseconds kBatchPeriod{1000};
// Values written while the server is away: about two cache files' worth
// (a file holds some 25,000 of these records).
constexpr uint64_t kPerOutage = 60000;
constexpr int kRestarts = 6;
constexpr int kStallRestart = 3;  // this run is stopped during a replay

std::string PointName(uint32_t p) { return "plant.area1.unit1.point" + std::to_string(p); }

// Value j (the j-th written overall) belongs to point j % kPoints and has
// time kBaseTime + j and value j.
class Writer {
 public:
  explicit Writer(uint32_t key) : key_(key), thread_([this] { Run(); }) {}
  ~Writer() { Finish(); }

  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
      pause_ = false;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Returns once the writer is between two writes and stays there.
  void Pause() {
    std::unique_lock<std::mutex> lock(mu_);
    pause_ = true;
    changed_.wait(lock, [&] { return paused_ || done_; });
  }
  void Resume() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      pause_ = false;
    }
    changed_.notify_all();
  }
  uint64_t written() const { return written_.load(); }
  // The last value of the last write that returned 0 (everything up to it
  // was handed to the socket), or -1.
  int64_t last_sent() const { return last_sent_.load(); }
  int unexpected_results() const { return unexpected_.load(); }

 private:
  void Run() {
    std::vector<MultiPointValue> batch(kBatch);
    uint64_t next = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        if (pause_ && !done_) {
          paused_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return !pause_ || done_; });
          paused_ = false;
        }
        if (done_) return;
      }
      for (uint32_t i = 0; i < kBatch; ++i) {
        uint64_t j = next + i;
        batch[i] = MultiPointValue{};
        std::snprintf(batch[i].name, sizeof batch[i].name, "%s",
                      PointName(static_cast<uint32_t>(j % kPoints)).c_str());
        batch[i].value =
            NumericValue{static_cast<uint32_t>(kBaseTime + j), static_cast<double>(j), 0};
      }
      int32_t rc = SendMultiPoint(key_, batch.data(), kBatch);
      if (rc == VORN_OK) {
        last_sent_ = static_cast<int64_t>(next + kBatch - 1);
      } else if (rc != VORN_E_TRANSPORT && rc != VORN_E_NO_CONNECTION) {
        ++unexpected_;
      }
      next += kBatch;
      written_ = next;
      std::this_thread::sleep_for(kBatchPeriod);
    }
  }

  const uint32_t key_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool pause_ = false;   // guarded by mu_
  bool paused_ = false;  // guarded by mu_
  bool done_ = false;    // guarded by mu_
  std::atomic<uint64_t> written_{0};
  std::atomic<int64_t> last_sent_{-1};
  std::atomic<int> unexpected_{0};
  std::thread thread_;
};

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

bool NoCacheFiles(const std::string& dir) { return std::filesystem::is_empty(dir); }

struct Outcome {
  uint64_t duplicates = 0;
  bool ok = true;
};

// Checks one point over all runs: every value once in write order, except
// for duplicates that open a run (a resent file comes before anything new).
Outcome CheckPoint(const std::vector<std::map<std::string, dev::NumericPoint>>& runs, uint32_t p,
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

  Writer writer(key);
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
