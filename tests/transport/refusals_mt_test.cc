// What a key does when the system refuses it a thread or memory: the call
// that met the refusal answers, the key goes on working without what it
// could not have, says once why, gets it at a later call, and DisposeKey
// returns. The refusals are made on purpose through the platform layer's
// seams, as a process at its thread limit or out of memory meets them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "platform/test_faults.h"
#include "platform/threads.h"
#include "support/dev_fixture.h"
#include "support/log_capture.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

using namespace std::chrono_literals;

std::vector<NumericValue> Values(uint32_t first, uint32_t count) {
  std::vector<NumericValue> v(count);
  for (uint32_t i = 0; i < count; ++i)
    v[i] = NumericValue{1600000000 + first + i, 1.0 * (first + i), 0};
  return v;
}

class Refusals : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::FailNextThreadStarts(0);
    platform::FailNextPageMaps(0);
  }
  LogCapture log_;
  TempDir dir_;
};

// Connecting needs the background thread; without it the key is connected
// all the same, and its next call starts the thread.
TEST_F(Refusals, ConnectWithoutABackgroundThreadStartsItLater) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir_.path().c_str(), 10), VORN_OK);
  platform::FailNextThreadStarts(1);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server->port()), VORN_OK);
  EXPECT_EQ(IsConnected(key), 1);
  EXPECT_EQ(platform::LiveThreads(), 0u);
  EXPECT_EQ(log_.Count("no thread for the background pass"), 1u);

  std::vector<NumericValue> v = Values(0, 10);
  EXPECT_EQ(SendSinglePoint(key, "G.P", v.data(), 10), VORN_OK);
  EXPECT_EQ(platform::LiveThreads(), 1u);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  EXPECT_EQ(platform::LiveThreads(), 0u);
}

// The server goes away while no thread can be had: the writes are kept in
// the key's files (no reconnect thread and no flushing thread, each said
// once however many writes meet the loss); once threads can be had again, the next write starts the
// reconnection and everything kept arrives.
TEST_F(Refusals, WritesAreKeptWhileNoReconnectThreadCanStart) {
  RestartableServer server;
  ASSERT_TRUE(server.Start());
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir_.path().c_str(), 10), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server.port()), VORN_OK);
  platform::FailNextThreadStarts(UINT32_MAX);
  server.Stop();
  const uint32_t kWrites = 20, kPerWrite = 100;
  for (uint32_t w = 0; w < kWrites; ++w) {
    std::vector<NumericValue> v = Values(w * kPerWrite, kPerWrite);
    const int32_t rc = SendSinglePoint(key, "G.P", v.data(), kPerWrite);
    EXPECT_TRUE(rc == VORN_OK || rc == VORN_E_TRANSPORT) << rc;
  }
  EXPECT_EQ(IsConnected(key), 0);
  EXPECT_EQ(log_.Count("no thread for the reconnection"), 1u);
  // The files are flushed by the writes themselves meanwhile.
  EXPECT_EQ(log_.Count("no thread for the flush of the cache files"), 1u);

  ASSERT_TRUE(server.Start());
  platform::FailNextThreadStarts(0);
  std::vector<NumericValue> last = Values(kWrites * kPerWrite, 1);
  const int32_t rc = SendSinglePoint(key, "G.P", last.data(), 1);
  EXPECT_TRUE(rc == VORN_OK || rc == VORN_E_TRANSPORT) << rc;
  EXPECT_TRUE(WaitUntil([&] { return IsConnected(key) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return HoldsNoCacheFiles(dir_.path()); }, 20s));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  size_t arrived = 0;
  for (const auto& run : server.NumericRuns()) {
    auto found = run.find("G.P");
    if (found != run.end()) arrived += found->second.history.size();
  }
  EXPECT_EQ(arrived, kWrites * kPerWrite + 1);
}

// Memory for an answer refused under the key's lock: that call answers
// -1009, the half-read connection is given up and rebuilt, and the key
// answers the next calls (and can be disposed of: its lock was released).
TEST_F(Refusals, MemoryRefusedUnderTheLockFailsOnlyThatCall) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  // Another key stores the value and sees it stored.
  uint32_t writer = 0;
  ASSERT_EQ(InitCommunicationKey(&writer, 0, "", 0), VORN_OK);
  ASSERT_EQ(ConnectToServer(writer, "127.0.0.1", server->port()), VORN_OK);
  std::vector<NumericValue> v = Values(0, 1);
  ASSERT_EQ(SendSinglePoint(writer, "G.P", v.data(), 1), VORN_OK);
  NumericValue value{};
  ASSERT_TRUE(WaitUntil([&] { return GetRTValue(writer, "G.P", &value) == VORN_OK; }));
  EXPECT_EQ(DisposeKey(writer), VORN_OK);

  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server->port()), VORN_OK);
  // The first answer's bytes are the next memory the new key asks for.
  platform::FailNextPageMaps(1);
  value = NumericValue{};
  EXPECT_EQ(GetRTValue(key, "G.P", &value), VORN_E_INTERNAL);
  EXPECT_EQ(log_.Count("failed: std::bad_alloc"), 1u);
  EXPECT_TRUE(WaitUntil([&] { return IsConnected(key) == 1; }));
  EXPECT_EQ(GetRTValue(key, "G.P", &value), VORN_OK);
  EXPECT_EQ(value.time, 1600000000u);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

}  // namespace
}  // namespace vorn::testing
