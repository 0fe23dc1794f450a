// The soak test of delivery across server loss: numbered values are streamed
// with caching on while the devserver drops every connection and its
// listener at moments nobody chose (the writer does not wait for the server
// to read anything first), and comes back on the same port. In the end every
// value written is in the server's history; values sent twice (bytes the
// server had read but not yet confirmed when it went away) are counted and
// reported, never missing ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/numbered_writer.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

constexpr int kRestarts = 5;
// A source of process data: fast, but the server keeps up with it.
constexpr std::chrono::microseconds kBatchPeriod{300};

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

  NumberedWriter writer(key, "soak.point", kBatchPeriod);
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
  // Every write was sent (0) or kept (-1002): none was refused.
  EXPECT_EQ(writer.unexpected_results(), 0);
  EXPECT_EQ(writer.not_connected(), 0);

  // Whatever still waits leaves, and the stop confirms the last writes.
  ASSERT_TRUE(WaitUntil([&] { return IsConnected(key) == 1 && HoldsNoCacheFiles(dir.path()); },
                        std::chrono::seconds(60)));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  EXPECT_TRUE(HoldsNoCacheFiles(dir.path()));

  const uint64_t total = writer.written();
  std::vector<uint8_t> seen(total, 0);
  uint64_t duplicates = 0;
  for (const auto& run : server.NumericRuns()) {
    for (const auto& [name, point] : run) {
      for (const dev::ValueRecord& r : point.history) {
        uint64_t j = static_cast<uint64_t>(r.value);
        ASSERT_LT(j, total) << name;
        ASSERT_EQ(name, writer.PointName(j % NumberedWriter::kPoints));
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
