// A host process that loads the library at run time and then ends without
// cleaning up, or unloads it, must end (and unload) at once: the library
// lives in the host's process and never holds its end or its unload, and
// leaves what it has put into files as it was. Each case runs guest_host
// (guest_host.c) as a child and times it with a bound, as a hang detector:
// a child still there after the bound is killed and the case fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/child_process.h"
#include "support/config_dir.h"
#include "support/dev_fixture.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Far above what an end takes (milliseconds on Linux, well under a second
// under Wine), so a loaded machine does not fail the case; a hang does.
constexpr auto kEndBound = 20s;

struct Ended {
  std::vector<std::string> lines;  // everything the host printed
  bool returned = false;           // it printed "returning"
  bool ended = false;              // it ended by itself within the bound
  double ms_after_return = -1;     // from "returning" to the end of its output
  int status = -1;
};

// Runs the host to its end, reading its lines; kills it when it is still
// there kEndBound after it returned from main (or after it started, when it
// never got that far). `on_line` may act on each line (a server stopped).
template <class OnLine>
Ended RunHost(const std::vector<std::string>& args, OnLine on_line) {
  Ended e;
  ChildProcess host;
  if (!host.Start(GUEST_HOST_PATH, args)) return e;
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  Clock::time_point returned_at{};
  std::atomic<bool> returned{false};
  std::thread reader([&] {
    std::string line;
    while (host.ReadLine(&line)) {
      e.lines.push_back(line);
      if (line == "returning") {
        returned_at = Clock::now();
        returned = true;
      }
      on_line(line);
    }
    done.set_value();
  });
  // A first bound for the use itself, then kEndBound from the return.
  bool ended = finished.wait_for(120s) == std::future_status::ready;
  if (!ended && returned)
    ended = finished.wait_until(returned_at + kEndBound) == std::future_status::ready;
  const Clock::time_point end_at = Clock::now();
  if (!ended) host.Kill();
  reader.join();
  e.returned = returned;
  e.ended = ended;
  if (returned && ended) {
    e.ms_after_return = std::chrono::duration<double, std::milli>(end_at - returned_at).count();
  }
  if (ended) e.status = host.Wait();
  return e;
}

Ended RunHost(const std::vector<std::string>& args) {
  return RunHost(args, [](const std::string&) {});
}

std::string Port(uint16_t port) { return std::to_string(port); }

TEST(GuestHost, EndsAfterTheGlobalConnectionWithoutCleanup) {
  ConfigDir config;
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  Ended e = RunHost({"global", VORN_LIBRARY_PATH, Port(server->port())});
  ASSERT_TRUE(e.returned) << ::testing::PrintToString(e.lines);
  EXPECT_TRUE(e.ended) << "still running " << std::chrono::seconds(kEndBound).count()
                       << " s after main returned";
  EXPECT_EQ(e.status, 0);
  std::printf("ended %.0f ms after main returned\n", e.ms_after_return);
}

// A caching key writing into its files while the server is away, a key
// whose read waits on a silent server and the global connection's refresh
// waiting there too: main returns, the process ends, and the files hold
// every value the library answered for.
TEST(GuestHost, EndsMidOutageAndKeepsWhatIsInTheFiles) {
  ConfigDir config;
  RestartableServer away;
  ASSERT_TRUE(away.Start());
  auto silent = StartDevServer();
  ASSERT_TRUE(silent);
  silent->StallNextUntilReleased();
  TempDir dir;
  Ended e =
      RunHost({"outage", VORN_LIBRARY_PATH, Port(away.port()), Port(silent->port()), dir.path()},
              [&](const std::string& line) {
                if (line == "connected") away.Stop();
              });
  ASSERT_TRUE(e.returned) << ::testing::PrintToString(e.lines);
  EXPECT_TRUE(e.ended) << "still running " << std::chrono::seconds(kEndBound).count()
                       << " s after main returned";
  EXPECT_EQ(e.status, 0);
  std::printf("ended %.0f ms after main returned\n", e.ms_after_return);
  silent->ReleaseStall();

  long kept = 0;
  for (const std::string& line : e.lines) std::sscanf(line.c_str(), "kept %ld", &kept);
  ASSERT_GT(kept, 0);
  // The server comes back; a key of this process on the same directory
  // replays what the host left.
  ASSERT_TRUE(away.Start());
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 1000), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", away.port()), VORN_OK);
  EXPECT_TRUE(WaitUntil([&] { return HoldsNoCacheFiles(dir.path()); }, 20s));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  std::vector<bool> seen(static_cast<size_t>(kept), false);
  for (const auto& run : away.NumericRuns()) {
    auto found = run.find("G.P");
    if (found == run.end()) continue;
    for (const dev::ValueRecord& r : found->second.history) {
      const auto j = static_cast<size_t>(r.value);
      if (j < seen.size()) seen[j] = true;
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "of " << kept << " values";
}

struct Round {
  int number = 0;
  double unload_ms = 0;
  long threads = 0;
  long handles = 0;
  int loaded = 0;
};

std::vector<Round> Rounds(const Ended& e) {
  std::vector<Round> rounds;
  for (const std::string& line : e.lines) {
    Round r;
    if (std::sscanf(line.c_str(), "round %d %lf %ld %ld %d", &r.number, &r.unload_ms, &r.threads,
                    &r.handles, &r.loaded) == 5) {
      rounds.push_back(r);
    }
  }
  return rounds;
}

// Unloading after each kind of use returns, and repeating load, use and
// unload leaves no threads or handles behind. Once it has started a thread
// the library stays in the process (an unload only drops the host's
// reference), with the keys disposed of or the global connection alive.
TEST(GuestHost, UnloadsAfterUseFiftyTimesOver) {
  for (const char* use : {"keyed", "global"}) {
    SCOPED_TRACE(use);
    ConfigDir config;
    auto server = StartDevServer();
    ASSERT_TRUE(server);
    TempDir dir;
    const int kRounds = 50;
    Ended e = RunHost({"unload", VORN_LIBRARY_PATH, Port(server->port()), std::to_string(kRounds),
                       dir.path(), use});
    ASSERT_TRUE(e.returned) << ::testing::PrintToString(e.lines);
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.status, 0);
    const std::vector<Round> rounds = Rounds(e);
    ASSERT_EQ(rounds.size(), static_cast<size_t>(kRounds));
    double slowest = 0;
    for (const Round& r : rounds) {
      slowest = std::max(slowest, r.unload_ms);
      EXPECT_EQ(r.loaded, 1) << "round " << r.number;
    }
    // Unloading is a hang detector here: it never waits for a thread.
    EXPECT_LT(slowest, 2000.0);
    // After the second round everything the library keeps for the process
    // exists; later rounds add nothing.
    const Round& second = rounds[1];
    const Round& last = rounds.back();
    EXPECT_LE(last.threads, second.threads + 2);
    EXPECT_LE(last.handles, second.handles + 4);
    std::printf("%s: slowest unload %.1f ms; threads %ld -> %ld, handles %ld -> %ld\n", use,
                slowest, second.threads, last.threads, second.handles, last.handles);
  }
}

}  // namespace
}  // namespace vorn::testing
