// The soak test of delivery across server loss: numbered values are streamed
// with caching on while the devserver drops every connection and its
// listener at moments nobody chose (the writer does not wait for the server
// to read anything first), and comes back on the same port. In the end every
// value written is in the server's history; values sent twice (bytes the
// server had read but not yet confirmed when it went away) are counted and
// reported, never missing ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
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
constexpr int kRestarts = 5;

std::string PointName(uint32_t p) { return "soak.point" + std::to_string(p); }

// Streams batches of numbered values until told to stop: value j goes to
// point j % kPoints with time kBaseTime + j. Every result must be 0 (sent)
// or -1002 (kept); nothing is refused.
class Writer {
 public:
  explicit Writer(uint32_t key) : key_(key), thread_([this] { Run(); }) {}
  ~Writer() { Finish(); }
  void Finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  uint64_t written() const { return written_.load(); }
  int refused() const { return refused_.load(); }

 private:
  void Run() {
    std::vector<MultiPointValue> batch(kBatch);
    for (uint64_t next = 0; !done_; next += kBatch) {
      for (uint32_t i = 0; i < kBatch; ++i) {
        uint64_t j = next + i;
        batch[i] = MultiPointValue{};
        std::snprintf(batch[i].name, sizeof batch[i].name, "%s",
                      PointName(static_cast<uint32_t>(j % kPoints)).c_str());
        batch[i].value =
            NumericValue{static_cast<uint32_t>(kBaseTime + j), static_cast<double>(j), 0};
      }
      int32_t rc = SendMultiPoint(key_, batch.data(), kBatch);
      if (rc != VORN_OK && rc != VORN_E_TRANSPORT) ++refused_;
      written_ = next + kBatch;
      // A source of process data: fast, but the server keeps up with it.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }

  const uint32_t key_;
  std::atomic<bool> done_{false};
  std::atomic<uint64_t> written_{0};
  std::atomic<int> refused_{0};
  std::thread thread_;
};

struct Mode {
  const char* name;
  dev::AccessMode access;
};
void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

class NoValueLost : public ::testing::TestWithParam<Mode> {};

TEST_P(NoValueLost, EveryValueStreamedThroughServerLossesArrives) {
  dev::Options options;
  options.access = GetParam().access;
  options.users = {{"alice", "secret"}};
  RestartableServer server(options);
  ASSERT_TRUE(server.Start());
  TempDir dir;
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 4096), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);
  if (options.access == dev::AccessMode::kLogin) {
    ASSERT_EQ(Login(key, "alice", "secret"), VORN_OK);
  }

  Writer writer(key);
  for (int restart = 0; restart < kRestarts; ++restart) {
    // Writes flow for a while, then the server goes away mid-stream.
    uint64_t at = writer.written();
    ASSERT_TRUE(WaitUntil([&] { return writer.written() >= at + 20000; }));
    server.Stop();
    at = writer.written();
    ASSERT_TRUE(WaitUntil([&] { return writer.written() >= at + 5000; }));
    ASSERT_TRUE(server.Start());
  }
  writer.Finish();
  EXPECT_EQ(writer.refused(), 0);

  // Whatever still waits leaves, and the stop confirms the last writes.
  ASSERT_TRUE(
      WaitUntil([&] { return IsConnected(key) == 1 && std::filesystem::is_empty(dir.path()); },
                std::chrono::seconds(60)));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  const uint64_t total = writer.written();
  std::vector<uint8_t> seen(total, 0);
  uint64_t duplicates = 0;
  for (const auto& run : server.NumericRuns()) {
    for (const auto& [name, point] : run) {
      for (const dev::ValueRecord& r : point.history) {
        uint64_t j = static_cast<uint64_t>(r.value);
        ASSERT_LT(j, total) << name;
        ASSERT_EQ(name, PointName(static_cast<uint32_t>(j % kPoints)));
        if (seen[j]++ > 0) ++duplicates;
      }
    }
  }
  uint64_t missing = 0;
  for (uint64_t j = 0; j < total; ++j) missing += seen[j] == 0 ? 1 : 0;
  EXPECT_EQ(missing, 0u) << "of " << total << " values";
  std::printf("%s: values written %llu, server runs %d, duplicates %llu, missing %llu\n",
              GetParam().name, static_cast<unsigned long long>(total), kRestarts + 1,
              static_cast<unsigned long long>(duplicates),
              static_cast<unsigned long long>(missing));
}

INSTANTIATE_TEST_SUITE_P(Modes, NoValueLost,
                         ::testing::Values(Mode{"open", dev::AccessMode::kOpen},
                                           Mode{"login", dev::AccessMode::kLogin}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vorn::testing
