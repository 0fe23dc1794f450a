// Several keys on one cache directory through a server outage: the keys
// spill several files each, one of them writes nothing and only replays,
// and the writers go on writing while the files drain. Every point's history
// must arrive in write order, with nothing missing, whichever key's pass
// sends which file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "support/restartable_server.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "transport/cache_files.h"
#include "transport/cache_format.h"
#include "transport/packet.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWriters = 2;  // keys that write; one more key only replays
constexpr int kPointsPerKey = 3;
constexpr uint32_t kPerCall = 1000;
constexpr uint32_t kBaseTime = 1600000000;

std::string PointName(int key, int point) {
  return "k" + std::to_string(key) + ".p" + std::to_string(point);
}

// A writer's points and how many values each has been given.
struct Writer {
  uint32_t key = 0;
  int index = 0;
  std::array<uint32_t, kPointsPerKey> next{};
  int unexpected = 0;  // results other than 0 and -1002 (kept)

  // `calls` calls of kPerCall numbered values, the points in turn.
  void Write(int calls) {
    std::vector<NumericValue> values(kPerCall);
    for (int c = 0; c < calls; ++c) {
      const int p = c % kPointsPerKey;
      for (uint32_t i = 0; i < kPerCall; ++i) {
        const uint32_t v = next[p] + i;
        values[i] = NumericValue{kBaseTime + v, static_cast<double>(v), 0};
      }
      const int32_t rc = SendSinglePoint(key, PointName(index, p).c_str(), values.data(), kPerCall);
      if (rc != VORN_OK && rc != VORN_E_TRANSPORT) ++unexpected;
      next[p] += kPerCall;
    }
  }
};

// All writers write `calls` calls each, at the same time.
void WriteTogether(std::vector<Writer>& writers, int calls) {
  std::vector<std::thread> threads;
  for (Writer& w : writers) threads.emplace_back([&w, calls] { w.Write(calls); });
  for (std::thread& t : threads) t.join();
}

// The cache files in the directory by the writer whose values they hold (a
// file holds one key's send buffer, so its first point names the key).
std::map<int, int> FilesPerWriter(const std::string& dir) {
  std::map<int, int> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    uint32_t number = 0;
    if (!ParseCacheFileName(e.path().filename().string(), &number)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    char head[kHeaderSize + 4] = {};
    in.read(head, sizeof head);
    // The body starts with the point name "k<key>.p<point>" as a wire string.
    ++files[head[kHeaderSize + 3] - '0'];
  }
  return files;
}

size_t ValuesHeld(RestartableServer& server) {
  return server.server()->store().Locked([](dev::StoreData& d) {
    size_t n = 0;
    for (const auto& [name, point] : d.points) n += point.history.size();
    return n;
  });
}

// What the stopped runs hold.
size_t FirstRunValues(RestartableServer& server) {
  size_t n = 0;
  for (auto& run : server.NumericRuns()) {
    for (const auto& [name, point] : run) n += point.history.size();
  }
  return n;
}

struct Tally {
  size_t out_of_order = 0;
  size_t missing = 0;
  size_t duplicates = 0;
};

// Per point and per run of the server, in the order of arrival: a value that
// arrives after a newer one of its point is out of order. Together the runs
// must hold every value written; values sent twice (sent before the outage
// and not confirmed, then sent again) are counted, and count once.
Tally Examine(RestartableServer& server, const std::vector<Writer>& writers) {
  Tally t;
  std::vector<dev::PointsByName<dev::ValueRecord>> runs = server.NumericRuns();
  for (const Writer& w : writers) {
    for (int p = 0; p < kPointsPerKey; ++p) {
      std::vector<int> seen(w.next[p], 0);
      for (auto& run : runs) {
        auto it = run.find(PointName(w.index, p));
        if (it == run.end()) continue;
        std::vector<dev::ValueRecord>& h = it->second.history;
        std::stable_sort(h.begin(), h.end(),
                         [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
        double newest = -1;
        for (const dev::ValueRecord& r : h) {
          if (r.value <= newest) ++t.out_of_order;
          newest = std::max(newest, r.value);
          const auto v = static_cast<size_t>(r.value);
          if (v < seen.size() && seen[v]++ > 0) ++t.duplicates;
        }
      }
      t.missing += static_cast<size_t>(std::count(seen.begin(), seen.end(), 0));
    }
  }
  return t;
}

TEST(SharedCacheDirectory, EveryPointArrivesInWriteOrderThroughAnOutage) {
  RestartableServer server;
  ASSERT_TRUE(server.Start());
  TempDir dir;
  std::vector<Writer> writers(kWriters);
  std::vector<uint32_t> keys;
  for (int k = 0; k <= kWriters; ++k) {
    uint32_t key = 0;
    ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 1000), VORN_OK);
    ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);
    keys.push_back(key);
    if (k < kWriters) writers[k] = Writer{key, k};
  }

  WriteTogether(writers, 60);
  server.Stop();
  // Away long enough for each writer to fill its send buffer (4 MiB) and
  // spill several 1 MiB files behind it.
  WriteTogether(writers, 450);
  const std::map<int, int> spilled = FilesPerWriter(dir.path());
  const size_t first_run = FirstRunValues(server);
  ASSERT_TRUE(server.Start());
  // The writers go on while every key's pass drains the directory.
  WriteTogether(writers, 80);

  size_t total = 0;
  for (const Writer& w : writers) {
    for (uint32_t n : w.next) total += n;
  }
  // Every value has arrived once the runs hold as many as were written (the
  // cheap look) and none is missing (values sent twice fill the count early).
  ASSERT_TRUE(WaitUntil(
      [&] {
        return first_run + ValuesHeld(server) >= total && Examine(server, writers).missing == 0;
      },
      std::chrono::seconds(120)));
  for (uint32_t key : keys) EXPECT_EQ(DisposeKey(key), VORN_OK);
  server.Stop();

  const Tally t = Examine(server, writers);
  std::printf(
      "shared cache directory: %zu values written by %d keys (%d more only replays), "
      "files spilled per key:",
      total, kWriters, 1);
  for (const auto& [writer, files] : spilled) std::printf(" %d", files);
  std::printf("; out of order %zu, missing %zu, duplicates %zu\n", t.out_of_order, t.missing,
              t.duplicates);
  for (int k = 0; k < kWriters; ++k) {
    EXPECT_GE(spilled.count(k) ? spilled.at(k) : 0, 2) << "key " << k << " spilled several files";
  }
  EXPECT_EQ(t.out_of_order, 0u);
  EXPECT_EQ(t.missing, 0u);
  for (const Writer& w : writers) EXPECT_EQ(w.unexpected, 0);
}

// A key's last writes before an outage have reached only the socket: sent,
// not yet confirmed, and nobody has met the dead connection yet. Another
// key's cache file then appears in the directory, so the key's next writes
// go to a file of their own. The unconfirmed ones must go in front of them,
// not behind them once the dead connection is found.
TEST(SharedCacheDirectory, AnotherKeysFileLetsNoWriteOvertakeUnconfirmedOnes) {
  RestartableServer server;
  ASSERT_TRUE(server.Start());
  TempDir dir;
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 1000), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);
  std::vector<Writer> writers{Writer{key, 0}};
  // Far less than a confirmation is asked for.
  writers[0].Write(3);
  server.Stop();
  {
    const std::vector<uint8_t> body = BuildBody([](WireWriter& w) {
      w.Str("other.key");
      w.U32(kBaseTime);
      w.F64(0);
      w.U16(0);
    });
    const std::vector<uint8_t> packet =
        MakePacket(static_cast<uint8_t>(Cmd::kSendSinglePoint), 1, 0, 0, body, 0);
    CacheFiles other(dir.path(), 1000, 1);
    other.StartupScan();
    ASSERT_TRUE(other.Spill(packet.data(), static_cast<uint32_t>(packet.size())));
  }
  // The key's next look at the directory finds the file.
  std::this_thread::sleep_for(2 * kRecheckInterval);
  writers[0].Write(3);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(WaitUntil([&] { return Examine(server, writers).missing == 0; }));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  server.Stop();

  const Tally t = Examine(server, writers);
  EXPECT_EQ(t.out_of_order, 0u);
  EXPECT_EQ(t.missing, 0u);
  EXPECT_EQ(writers[0].unexpected, 0);
}

}  // namespace
}  // namespace vorn::testing
