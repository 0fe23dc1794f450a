// The crash test of the store-and-forward cache: a writer process
// (crash_writer.cc) streams numbered values into a caching key while the
// devserver is away, and is killed at a random moment (SIGKILL; on Windows
// TerminateProcess), as a watchdog or a crash ends a data collector during
// an outage. Once the server is back, a fresh key on the same cache
// directory replays what the dead writer left. Every value the writer had
// been answered 0 or -1002 for is then in the server's history: values sent
// twice are counted and allowed, none may be missing.
//
// Several rounds with fixed seeds, each killing at another moment; a round
// takes well under a second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "support/child_process.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeeds[] = {7, 19, 23, 42, 101, 977};
// The kill comes at a random moment this long at most after the first write
// was answered, and before the writer has been answered for more than a
// random number of values up to kMaxValuesBeforeKill (some 20 files): a
// writer on the page cache is fast, and the server keeps every value of
// every round in memory.
constexpr int kMaxKillDelayMs = 300;
constexpr uint64_t kMaxValuesBeforeKill = 1500000;

// What the writer reported before it died.
struct Reports {
  std::atomic<uint64_t> kept{0};
  std::atomic<int> refused{0};
};

// True for a line of the writer's own (see crash_writer.cc). Its output
// holds others too: on Windows, the library's start message comes first.
bool IsReport(const std::string& line) {
  for (const char* word : {"connected", "away", "kept ", "refused "}) {
    if (line.rfind(word, 0) == 0) return true;
  }
  return false;
}

// The writer's next report; false once its output has ended.
bool NextReport(ChildProcess& child, std::string* line) {
  while (child.ReadLine(line)) {
    if (IsReport(*line)) return true;
  }
  return false;
}

void ReadReports(ChildProcess& child, Reports* reports) {
  std::string line;
  while (NextReport(child, &line)) {
    if (line.rfind("kept ", 0) == 0) {
      reports->kept = std::stoull(line.substr(5));
    } else if (line.rfind("refused ", 0) == 0) {
      ++reports->refused;
    }
  }
}

// Nothing is left to replay: no cache file, no file being filled. The torn
// tail of a write the kill cut short is set aside as ".cache.bad" and stays;
// that write never returned, so none of its values count.
bool Drained(const std::string& dir) {
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".cache") != std::string::npos && name.find(".bad") == std::string::npos) {
      return false;
    }
  }
  return true;
}

struct Tally {
  uint64_t missing = 0;
  uint64_t duplicates = 0;
};

// How often each of the values 0 .. kept-1 of `point` arrived over all runs.
Tally Count(RestartableServer& server, const std::string& point, uint64_t kept) {
  std::vector<uint32_t> seen(kept, 0);
  for (const auto& run : server.NumericRuns()) {
    auto found = run.find(point);
    if (found == run.end()) continue;
    for (const dev::ValueRecord& r : found->second.history) {
      const uint64_t j = static_cast<uint64_t>(r.value);
      if (j < kept) ++seen[j];
    }
  }
  Tally t;
  for (uint32_t n : seen) {
    if (n == 0) ++t.missing;
    if (n > 1) t.duplicates += n - 1;
  }
  return t;
}

TEST(CrashRecovery, EveryValueAnsweredBeforeTheWriterWasKilledArrives) {
  // A writer on the page cache streams several million values a round, more
  // than the devserver stores by default: values past its bound would be
  // dropped by the server, not by the library.
  dev::Options options;
  options.max_store_bytes = UINT64_MAX;
  RestartableServer server(options);
  ASSERT_TRUE(server.Start());
  TempDir dir;
  uint64_t acknowledged = 0, missing = 0, duplicates = 0;
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string point = "crash.seed" + std::to_string(seed);
    if (!server.running()) {
      ASSERT_TRUE(server.Start());
    }

    ChildProcess writer;
    ASSERT_TRUE(
        writer.Start(CRASH_WRITER_PATH, {std::to_string(server.port()), dir.path(), point}));
    std::string line;
    ASSERT_TRUE(NextReport(writer, &line));
    ASSERT_EQ(line, "connected");
    server.Stop();
    ASSERT_TRUE(NextReport(writer, &line));
    ASSERT_EQ(line, "away");
    Reports reports;
    std::thread reader([&] { ReadReports(writer, &reports); });
    EXPECT_TRUE(WaitUntil([&] { return reports.kept > 0 || reports.refused > 0; }));
    const std::chrono::milliseconds delay(random() % kMaxKillDelayMs);
    const uint64_t enough = 1 + random() % kMaxValuesBeforeKill;
    WaitUntil([&] { return reports.kept >= enough; }, delay);
    writer.Kill();
    reader.join();
    EXPECT_EQ(reports.refused.load(), 0);
    const uint64_t kept = reports.kept;

    // The server comes back; a fresh key on the same directory replays what
    // the dead writer left.
    ASSERT_TRUE(server.Start());
    uint32_t key = 0;
    ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 1000), VORN_OK);
    ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);
    EXPECT_TRUE(WaitUntil([&] { return Drained(dir.path()); }, std::chrono::seconds(20)));
    EXPECT_EQ(DisposeKey(key), VORN_OK);

    const Tally t = Count(server, point, kept);
    EXPECT_EQ(t.missing, 0u) << "of " << kept << " values answered";
    acknowledged += kept;
    missing += t.missing;
    duplicates += t.duplicates;
  }
  std::printf("rounds %zu, values answered 0 or -1002: %llu, missing %llu, duplicates %llu\n",
              std::size(kSeeds), static_cast<unsigned long long>(acknowledged),
              static_cast<unsigned long long>(missing),
              static_cast<unsigned long long>(duplicates));
}

}  // namespace
}  // namespace vorn::testing
