// Keys, disposal and the frame's answers for keys that are not usable.
#include <gtest/gtest.h>

#include "VornProxyApi.h"
#include "transport/socket.h"

namespace {

uint32_t NewKey() {
  uint32_t key = 0;
  EXPECT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  return key;
}

// Keys go to the smallest free number from 1: with 1, 2 and 3 held, disposing 2 makes the next key
// 2 and the one after it 4. The test expects no key to be registered when it starts.
TEST(Registry, SmallestFreeKeyFromOne) {
  EXPECT_EQ(NewKey(), 1u);
  EXPECT_EQ(NewKey(), 2u);
  EXPECT_EQ(NewKey(), 3u);
  EXPECT_EQ(DisposeKey(2), VORN_OK);
  EXPECT_EQ(NewKey(), 2u);
  EXPECT_EQ(NewKey(), 4u);
}

// A disposed key counts as unregistered, so a second dispose answers VORN_E_KEY, the same as a
// number that was never handed out.
TEST(Registry, DisposeTwiceGivesUnregistered) {
  uint32_t key = NewKey();
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  EXPECT_EQ(DisposeKey(key), VORN_E_KEY);
  EXPECT_EQ(DisposeKey(999), VORN_E_KEY);
}

// Key 42 was never registered, so each call answers VORN_E_KEY; a registered key that never
// connected answers VORN_E_NOT_STARTED instead.
TEST(Registry, UnregisteredAndNeverConnectedKeys) {
  PerformanceInfo perf[2];
  int32_t count = 7;
  EXPECT_EQ(Login(42, "u", "p"), VORN_E_KEY);
  EXPECT_EQ(PerformanceCheck(42, perf, 2, &count), VORN_E_KEY);
  EXPECT_EQ(IsConnected(42), 0);
  EXPECT_EQ(ConnectToServer(42, "127.0.0.1", 1), VORN_E_KEY);

  uint32_t key = NewKey();
  EXPECT_EQ(IsConnected(key), 0);
  EXPECT_EQ(Login(key, "u", "p"), VORN_E_NOT_STARTED);
  EXPECT_EQ(PerformanceCheck(key, perf, 2, &count), VORN_E_NOT_STARTED);
  // The failed PerformanceCheck still sets the count, so the 7 put in beforehand becomes 0.
  EXPECT_EQ(count, 0);
  DisposeKey(key);
}

TEST(Registry, ConnectWhereNothingListensLeavesTheProxyNotStarted) {
  uint32_t key = NewKey();
  // Port 1 on loopback: refused at once.
  EXPECT_EQ(ConnectToServer(key, "127.0.0.1", 1), VORN_E_NO_CONNECTION);
  EXPECT_EQ(IsConnected(key), 0);
  // A refused connect does not start the proxy, so Login still answers VORN_E_NOT_STARTED.
  EXPECT_EQ(Login(key, "u", "p"), VORN_E_NOT_STARTED);
  DisposeKey(key);
}

TEST(Registry, TextsThatDoNotFitTheirFieldsAreRefused) {
  uint32_t key = 0;
  std::string long_dir(200, 'd');
  EXPECT_EQ(InitCommunicationKey(&key, 1, long_dir.c_str(), 1), VORN_E_INVALID_ARGUMENT);
  key = NewKey();
  std::string long_host(50, 'h');
  EXPECT_EQ(ConnectToServer(key, long_host.c_str(), 5000), VORN_E_INVALID_ARGUMENT);
  std::string long_user(200, 'u');
  EXPECT_EQ(Login(key, long_user.c_str(), "p"), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(Login(key, "u", long_user.c_str()), VORN_E_INVALID_ARGUMENT);
  DisposeKey(key);
}

}  // namespace
