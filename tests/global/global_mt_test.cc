// The global-connection API under concurrent use: racing first calls and
// registrations, and readers, registrations, the refresh thread, cursor
// reads and feed adds all at once (run under ThreadSanitizer as well).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "support/global_fixture.h"

namespace vorn::testing {
namespace {

constexpr int kThreads = 6;

// Runs fn(i) on kThreads threads released together.
template <class Fn>
void RunTogether(Fn fn) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      fn(i);
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
}

TEST(GlobalConcurrencyTest, ConcurrentFirstCallsConnectOnce) {
  auto primary = StartDevServer();
  auto redundant = StartDevServer();
  ASSERT_TRUE(primary && redundant);
  ConfigDir dir;
  dir.WriteServers(primary->port(), redundant->port());
  ::testing::internal::CaptureStdout();
  std::atomic<int> connected{0};
  RunTogether([&](int) {
    if (global::EnsureGlobalConnection() && IsConnected(global::PrimaryKey()) == 1) ++connected;
  });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(connected.load(), kThreads);
  EXPECT_EQ(primary->counters().connections_accepted, 1u);
  EXPECT_EQ(redundant->counters().connections_accepted, 1u);
}

TEST(GlobalConcurrencyTest, RacingRegistrationsOfOneNameGetOneIndex) {
  constexpr int kNames = 200;
  std::vector<std::vector<uint32_t>> seen(kThreads, std::vector<uint32_t>(kNames));
  RunTogether([&](int t) {
    for (int k = 0; k < kNames; ++k) {
      // Each thread walks the names from another starting point.
      const int n = (k + t * 37) % kNames;
      const std::string name = "N.G.P" + std::to_string(n);
      FindPointIndex(name.c_str(), &seen[t][n]);
    }
  });
  std::set<uint32_t> indexes;
  for (int n = 0; n < kNames; ++n) {
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][n], seen[0][n]) << n;
    indexes.insert(seen[0][n]);
  }
  // Exactly the indexes 1 .. kNames were handed out.
  ASSERT_EQ(indexes.size(), static_cast<size_t>(kNames));
  EXPECT_EQ(*indexes.begin(), 1u);
  EXPECT_EQ(*indexes.rbegin(), static_cast<uint32_t>(kNames));
}

// Everything at once against one devserver: registrations (which start and
// feed the refresh thread), readers of the server and of the cache, cursors
// opened and read by two threads each, and feeds added to while another
// thread closes them.
TEST(GlobalConcurrencyTest, EverythingAtOnce) {
  RealtimeScript realtime;
  HistoryScript history;
  auto server = StartDevServerWith([&](dev::HandlerTable& t) {
    realtime.Install(t);
    history.Install(t);
  });
  ASSERT_TRUE(server);
  ConfigDir dir;
  dir.Write("PortPrefixMap.csv", "502,abc\n");
  ASSERT_TRUE(ConnectGlobal(dir, server->port()));
  constexpr int kRecords = 40;
  for (int i = 0; i < kRecords; ++i) {
    history.Add("G.H", {static_cast<uint32_t>(1000 + i), static_cast<double>(i), 0});
  }
  realtime.Set("G.P0", {1, 1.5, 0});

  std::atomic<int> failures{0};
  auto check = [&](bool ok) {
    if (!ok) ++failures;
  };
  std::vector<std::thread> threads;
  // Registrations.
  threads.emplace_back([&] {
    for (int i = 0; i < 100; ++i) {
      uint32_t index = 0;
      check(FindPointIndex(("N.G.P" + std::to_string(i % 30)).c_str(), &index) == 0);
    }
  });
  // Readers of the server and of the value cache.
  threads.emplace_back([&] {
    for (int i = 0; i < 60; ++i) {
      double value = 0;
      uint32_t time = 0;
      uint16_t status = 0;
      ValueReport report{};
      check(ReadOrginalVal("N.G.P0", &value, &time, &status) == 0);
      check(ReadValByFullName("N.G.P0", &value, &report) == 0);
      const int rc = ReadVal(1, &value, &report);  // index 1 may not exist yet
      check(rc == 0 || rc == -1);
    }
  });
  // Cursors: each opened cursor is read by two threads at once; every record
  // must be delivered exactly once.
  threads.emplace_back([&] {
    for (int round = 0; round < 15; ++round) {
      uint32_t handle = 0;
      if (DelphiGetHist("G.H", 1000, 1000 + kRecords, 0, 0, &handle) != 0) {
        ++failures;
        continue;
      }
      std::vector<int> delivered[2];
      auto reader = [&](int r) {
        double value = 0;
        uint32_t time = 0;
        uint16_t status = 0;
        while (DelphiGetNextHistUTC(handle, &value, &time, &status) == 0) {
          delivered[r].push_back(static_cast<int>(value));
        }
      };
      std::thread other(reader, 1);
      reader(0);
      other.join();
      std::multiset<int> all(delivered[0].begin(), delivered[0].end());
      all.insert(delivered[1].begin(), delivered[1].end());
      check(all.size() == static_cast<size_t>(kRecords) &&
            std::set<int>(all.begin(), all.end()).size() == static_cast<size_t>(kRecords));
      // GetNextHistUTC on its own cursor.
      if (GetHist("N.G.H", 1000, 1000 + kRecords, 0, 0, &handle) == 0) {
        double value = 0;
        uint32_t time = 0;
        int n = 0;
        while (GetNextHistUTC(handle, &value, &time) == 0) ++n;
        check(n == kRecords);
      }
    }
  });
  // Feeds: two threads add to one feed while a third closes it.
  threads.emplace_back([&] {
    for (int round = 0; round < 20; ++round) {
      uint32_t feed = 0;
      if (MxUniversalInitialize(&feed) != 0 || MxUniversalDataConnect(feed, 0, 502) != 0) {
        ++failures;
        continue;
      }
      std::atomic<bool> closed{false};
      auto adder = [&] {
        for (int i = 0; i < 300; ++i) {
          int rc = MxAddRec(feed, "T", static_cast<uint32_t>(i), 0, 0, 1.0);
          check(rc == 0 || (rc == -1 && closed.load()));
          if (i % 100 == 99) MxFlushUniversalRecord(feed);
        }
      };
      std::thread a(adder);
      std::thread b(adder);
      std::this_thread::yield();
      closed = true;
      MxUniversalCloseSocket(feed);
      a.join();
      b.join();
      check(ISMxUniversalConnected(feed) == 0);
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // The refresh thread read the registered names meanwhile.
  EXPECT_TRUE(realtime.WaitForListReads(2));
}

}  // namespace
}  // namespace vorn::testing
