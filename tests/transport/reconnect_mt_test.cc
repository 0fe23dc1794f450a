// Connection loss, automatic reconnection with re-login, silent servers, and
// a call in flight while another thread disposes its key.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VornProxyApi.h"
#include "support/os.h"
#include "support/scripted_peer.h"
#include "support/wait_until.h"
#include "transport/link.h"
#include "transport/socket.h"

namespace vorn::testing {
namespace {

using namespace std::chrono_literals;

// Polls IsConnected every 5 ms until it is nonzero. Returns false once the limit has passed.
bool WaitConnected(uint32_t key, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (IsConnected(key) == 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(Reconnect, DroppedConnectionIsRebuiltAndTheLoginRepeated) {
  ScriptedPeer peer;
  uint32_t key;
  InitCommunicationKey(&key, 0, "", 0);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  ASSERT_EQ(Login(key, "op", "secret"), VORN_OK);
  // The peer answers the next request by closing, so PerformanceCheck meets a dropped connection.
  peer.AddStep({CloseConnection()});  // answer the next request by hanging up

  PerformanceInfo perf[4];
  int32_t count;
  EXPECT_EQ(PerformanceCheck(key, perf, 4, &count), VORN_E_TRANSPORT);
  // Without being asked, the library connects again and logs in again.
  ASSERT_TRUE(peer.WaitForConnections(2));
  // The three packets are the first Login, the PerformanceCheck, and the Login the library repeats
  // on its own.
  ASSERT_TRUE(peer.WaitForPackets(3));
  auto packets = peer.Packets();
  // Connections are counted from zero, so 1 is the rebuilt connection.
  EXPECT_EQ(packets[2].connection, 1u);
  EXPECT_EQ(packets[2].bytes, packets[0].bytes);  // the same Login request
  ASSERT_TRUE(WaitConnected(key));
  EXPECT_EQ(PerformanceCheck(key, perf, 4, &count), VORN_OK);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST(Reconnect, SilentServerIsGivenUpAfterFiveWaits) {
  // Each readiness wait lasts 20 ms, so the five waits before giving up take at least 100 ms.
  SetReadinessWaitForTesting(20);
  ScriptedPeer peer;
  peer.AddStep({StallUntilReleased()});
  uint32_t key;
  InitCommunicationKey(&key, 0, "", 0);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  PerformanceInfo perf[1];
  int32_t count;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PerformanceCheck(key, perf, 1, &count), VORN_E_TRANSPORT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);  // five waits of 20 ms
  peer.Release();
  // Releasing the stalled peer lets the library's reconnection be accepted as the second
  // connection.
  ASSERT_TRUE(peer.WaitForConnections(2));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

// The caller's call is held in the stall while another thread disposes of its key. The call still
// gets its answer, the dispose succeeds, and the dispose line is printed exactly once.
TEST(Reconnect, CallInFlightOutlivesDisposeAndTheProxyDiesOnce) {
  ScriptedPeer peer;
  peer.AddStep({StallUntilReleased(), Send(ReplyPacket(Cmd::kPerformanceCheck))});
  uint32_t key;
  InitCommunicationKey(&key, 0, "", 0);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);

  ::testing::internal::CaptureStdout();
  std::atomic<int> call_result{1};
  std::thread caller([&] {
    PerformanceInfo perf[1];
    int32_t count;
    call_result = PerformanceCheck(key, perf, 1, &count);
  });
  ASSERT_TRUE(peer.WaitForPackets(1));
  std::atomic<int> dispose_result{1};
  std::thread disposer([&] { dispose_result = DisposeKey(key); });
  // The 50 ms pause gives the disposer time to start while the call is still waiting for its
  // answer.
  std::this_thread::sleep_for(50ms);
  peer.Release();
  caller.join();
  disposer.join();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(call_result, VORN_OK);
  EXPECT_EQ(dispose_result, VORN_OK);
  EXPECT_EQ(IsConnected(key), 0);
  size_t first = out.find("VornProxyApi dispose.");
  ASSERT_NE(first, std::string::npos);
  // Searching again from just after the first match finds no second dispose line.
  EXPECT_EQ(out.find("VornProxyApi dispose.", first + 1), std::string::npos);
}

TEST(Reconnect, DisposeOfAKeyHeldByALongAnswerLeavesOtherKeysFree) {
  ScriptedPeer peer;
  peer.AddStep({StallUntilReleased(), Send(ReplyPacket(Cmd::kPerformanceCheck))});
  uint32_t key;
  InitCommunicationKey(&key, 0, "", 0);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  std::thread caller([&] {
    PerformanceInfo perf[1];
    int32_t count;
    PerformanceCheck(key, perf, 1, &count);
  });
  ASSERT_TRUE(peer.WaitForPackets(1));
  std::atomic<bool> disposed{false};
  std::thread disposer([&] {
    DisposeKey(key);
    disposed = true;
  });
  // The stop waits for the answer, but the key is gone from the registry at
  // once and every other key can be made, used and disposed of meanwhile.
  ASSERT_TRUE(WaitUntil([&] { return IsConnected(key) == 0; }));
  uint32_t other;
  ASSERT_EQ(InitCommunicationKey(&other, 0, "", 0), VORN_OK);
  EXPECT_EQ(IsConnected(other), 0);
  EXPECT_EQ(DisposeKey(other), VORN_OK);
  // The disposer is still blocked because the stalled answer has not been released yet.
  EXPECT_FALSE(disposed.load());
  peer.Release();
  caller.join();
  disposer.join();
  EXPECT_TRUE(disposed.load());
}

TEST(Reconnect, AnAnswerThatNeverEndsIsATransportFailureBeyondItsBound) {
  // With a bound of 4096 bytes, the 100 packets of 100 bytes (10,000 bytes) exceed it long before
  // the last packet.
  SetAnswerBoundsForTesting(4096, std::chrono::minutes(10));
  ScriptedPeer peer;
  // 100 packets of 100 bytes, every one saying that more follow.
  std::vector<uint8_t> endless;
  for (int i = 0; i < 100; ++i) {
    // 88 bytes of body plus the 12-byte header make each packet 100 bytes.
    auto p = ReplyPacket(Cmd::kPerformanceCheck, 0, 0, std::vector<uint8_t>(88, 0), true);
    endless.insert(endless.end(), p.begin(), p.end());
  }
  peer.AddAnswer(endless);
  uint32_t key;
  InitCommunicationKey(&key, 0, "", 0);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  PerformanceInfo perf[1];
  int32_t count;
  EXPECT_EQ(PerformanceCheck(key, perf, 1, &count), VORN_E_TRANSPORT);
  // The connection is rebuilt rather than left inside the answer.
  EXPECT_TRUE(peer.WaitForConnections(2));
  DisposeKey(key);
  // Restores the default bounds so that later tests in the process are not limited.
  SetAnswerBoundsForTesting(kMaxAnswerBytes, kMaxAnswerTime);
}

// Eight threads race to connect through one SocketVar. Exactly one installs its socket, and the
// open-descriptor count rises by only one, so the losers' sockets are closed.
TEST(Reconnect, RacingConnectsInstallOneSocketAndLeakNone) {
  if (OpenDescriptors() == 0) GTEST_SKIP() << "sockets are not counted as open descriptors here";
  platform::Listener listener;
  ASSERT_TRUE(listener.Open("127.0.0.1", 0, nullptr));
  std::string port = std::to_string(listener.port());
  // The count is taken after the listener is open, so only the client sockets are measured.
  const size_t before = OpenDescriptors();
  SocketVar var{platform::kInvalidSocket};
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (SocketConnect(var, "127.0.0.1", port.c_str())) ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners, 1);
  EXPECT_NE(var.load(), platform::kInvalidSocket);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  SocketClose(var);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace vorn::testing
