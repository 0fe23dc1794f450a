// Keys, disposal and the frame's answers for keys that are not usable.
#include <gtest/gtest.h>

#include "VornProxyApi.h"
#include "support/config_dir.h"
#include "transport/socket.h"

namespace {

// Makes a key without cache files. A failure is recorded but does not stop the test, and 0 is
// returned then.
uint32_t NewKey() {
  uint32_t key = 0;
  EXPECT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  return key;
}

// Keys are the smallest free number from 1. After key 2 is disposed of, 2 is reused before 4 is
// given. This assumes a fresh registry in the process.
TEST(Registry, SmallestFreeKeyFromOne) {
  EXPECT_EQ(NewKey(), 1u);
  EXPECT_EQ(NewKey(), 2u);
  EXPECT_EQ(NewKey(), 3u);
  EXPECT_EQ(DisposeKey(2), VORN_OK);
  EXPECT_EQ(NewKey(), 2u);
  EXPECT_EQ(NewKey(), 4u);
}

TEST(Registry, DisposeTwiceGivesUnregistered) {
  uint32_t key = NewKey();
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  EXPECT_EQ(DisposeKey(key), VORN_E_KEY);
  EXPECT_EQ(DisposeKey(999), VORN_E_KEY);
}

// The unregistered key 42 gets VORN_E_KEY from each call. A registered key that never connected
// gets VORN_E_NOT_STARTED instead.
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
  // The count is reset from 7 to 0 even though the call failed.
  EXPECT_EQ(count, 0);
  DisposeKey(key);
}

TEST(Registry, ConnectThatFailsLeavesTheProxyNotStarted) {
  struct Case {
    const char* what;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"nothing listens (refused at once)", "127.0.0.1", vorn::testing::UnusedPort()},
      // A failed lookup once went on to connect to a zeroed address, which
      // "succeeded" and reported the key connected.
      {"the name does not resolve (.invalid never does)", "no-such-host.invalid", 5000},
  };
  // For each case the failed connect answers VORN_E_NO_CONNECTION and leaves the key unconnected.
  // A later Login then answers VORN_E_NOT_STARTED rather than trying the server.
  for (const Case& c : cases) {
    uint32_t key = NewKey();
    EXPECT_EQ(ConnectToServer(key, c.host, c.port), VORN_E_NO_CONNECTION) << c.what;
    EXPECT_EQ(IsConnected(key), 0) << c.what;
    EXPECT_EQ(Login(key, "u", "p"), VORN_E_NOT_STARTED) << c.what;
    DisposeKey(key);
  }
}

// A 200-character directory, a 50-character host and a 200-character user or password are each
// refused with VORN_E_INVALID_ARGUMENT.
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
