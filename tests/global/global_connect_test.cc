// GlobalConnect and the implicit connection of the global-connection API:
// primary and redundant proxies, failures, retries and the messages.
#include <gtest/gtest.h>

#include <string>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "global/name_maps.h"
#include "support/config_dir.h"
#include "support/dev_fixture.h"
#include "support/global_fixture.h"

namespace vorn::global {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using vorn::testing::ConfigDir;
using vorn::testing::StartDevServer;
using vorn::testing::UnusedPort;

class GlobalConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    primary_ = StartDevServer();
    redundant_ = StartDevServer();
    ASSERT_TRUE(primary_ && redundant_);
    dir_.Write("PortPrefixMap.csv", "502,abc\n");
  }

  static uint64_t Accepted(const dev::DevServer& server, uint64_t expected) {
    return vorn::testing::AcceptedConnections(server, expected);
  }

  ConfigDir dir_;
  std::unique_ptr<dev::DevServer> primary_;
  std::unique_ptr<dev::DevServer> redundant_;
};

TEST_F(GlobalConnectTest, PrimaryAndRedundant) {
  dir_.WriteServers(0, redundant_->port());  // GlobalConnect's own arguments name the primary
  CaptureStdout();
  EXPECT_EQ(GlobalConnect("127.0.0.1", primary_->port()), 0);
  const std::string out = GetCapturedStdout();

  ASSERT_NE(PrimaryKey(), kNoKey);
  ASSERT_NE(RedundantKey(), kNoKey);
  EXPECT_NE(PrimaryKey(), RedundantKey());
  EXPECT_EQ(IsConnected(PrimaryKey()), 1);
  EXPECT_EQ(IsConnected(RedundantKey()), 1);
  EXPECT_EQ(Accepted(*primary_, 1), 1u);
  EXPECT_EQ(Accepted(*redundant_, 1), 1u);
  EXPECT_EQ(out, "Connect redundancy 127.0.0.1 : " + std::to_string(redundant_->port()) +
                     " \nConnected successed." + std::to_string(RedundantKey()) + " ");
  // The name maps were loaded with the connection.
  EXPECT_EQ(NameMaps::Instance().PortPrefix(502), "ABC");
}

TEST_F(GlobalConnectTest, LaterCallsConnectNothingWhateverTheirArguments) {
  dir_.WriteServers(primary_->port(), redundant_->port());
  ASSERT_TRUE(EnsureGlobalConnection());
  const uint32_t primary = PrimaryKey();
  EXPECT_EQ(GlobalConnect("no.such.host.invalid", 1), 0);
  EXPECT_EQ(GlobalConnect(nullptr, -5), 0);
  EXPECT_EQ(PrimaryKey(), primary);
  EXPECT_EQ(Accepted(*primary_, 1), 1u);
  EXPECT_EQ(Accepted(*redundant_, 1), 1u);
}

TEST_F(GlobalConnectTest, WithoutRedundantServerThePrimaryStaysAndTheFailureIsReportedOnce) {
  dir_.WriteServers(primary_->port());  // no IP2, no Port2
  CaptureStdout();
  EXPECT_EQ(GlobalConnect("127.0.0.1", primary_->port()), VORN_E_NO_CONNECTION);
  // The redundant proxy that could not connect is disposed of.
  EXPECT_EQ(GetCapturedStdout(), "Connect redundancy  :  \nVornProxyApi dispose.");
  EXPECT_NE(PrimaryKey(), kNoKey);
  EXPECT_EQ(RedundantKey(), kNoKey);
  EXPECT_EQ(IsConnected(PrimaryKey()), 1);
  EXPECT_EQ(NameMaps::Instance().PortPrefix(502), "ABC");
  // From now on the connection exists.
  EXPECT_EQ(GlobalConnect("127.0.0.1", primary_->port()), 0);
  EXPECT_TRUE(EnsureGlobalConnection());
}

TEST_F(GlobalConnectTest, UnreachableRedundantServerDoesNotFailTheImplicitConnection) {
  dir_.WriteServers(primary_->port(), UnusedPort());
  // The redundant failure is GlobalConnect's result, but the primary is set,
  // so the caller of the implicit connection carries on.
  EXPECT_TRUE(EnsureGlobalConnection());
  EXPECT_NE(PrimaryKey(), kNoKey);
  EXPECT_EQ(RedundantKey(), kNoKey);
  // The disposed redundant proxy left no key behind: only the primary's.
  EXPECT_EQ(DisposeKey(PrimaryKey() + 1), VORN_E_KEY);
}

TEST_F(GlobalConnectTest, UnreachablePrimaryLeavesNothingAndTheNextCallTriesAgain) {
  const uint16_t dead = UnusedPort();
  dir_.WriteServers(dead, redundant_->port());
  CaptureStdout();
  EXPECT_EQ(GlobalConnect("127.0.0.1", dead), VORN_E_NO_CONNECTION);
  EXPECT_EQ(GetCapturedStdout(), "Global ConnectToServer 127.0.0.1 - " + std::to_string(dead) +
                                     " ret -1003 \nVornProxyApi dispose.");
  EXPECT_EQ(PrimaryKey(), kNoKey);
  EXPECT_EQ(RedundantKey(), kNoKey);
  EXPECT_EQ(DisposeKey(1), VORN_E_KEY);     // the proxy made for it is gone
  EXPECT_EQ(Accepted(*redundant_, 0), 0u);  // the redundant server is not tried

  EXPECT_FALSE(EnsureGlobalConnection());
  // The configuration file is read again at the next attempt.
  dir_.WriteServers(primary_->port(), redundant_->port());
  EXPECT_TRUE(EnsureGlobalConnection());
  EXPECT_NE(RedundantKey(), kNoKey);
  EXPECT_EQ(Accepted(*primary_, 1), 1u);
}

// The refresh thread retries for as long as the server is away. Its retries
// once printed two lines each and made (and disposed of) a new key each time.
TEST_F(GlobalConnectTest, RetriesPrintOncePerOutageAndKeepOneStandbyProxy) {
  const uint16_t dead = UnusedPort();
  dir_.WriteServers(dead);
  CaptureStdout();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(EnsureGlobalConnection(Attempt::kRetry));
  EXPECT_EQ(GetCapturedStdout(),
            "Global ConnectToServer 127.0.0.1 - " + std::to_string(dead) + " ret -1003 \n");
  EXPECT_EQ(PrimaryKey(), kNoKey);
  // One proxy (key 1) stands by for the next retry; a host's new key is 2.
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  EXPECT_EQ(key, 2u);

  // The server is back: the standby proxy becomes the primary.
  dev::Options options;
  options.port = dead;
  auto back = StartDevServer(options);
  ASSERT_TRUE(back);
  CaptureStdout();
  EXPECT_TRUE(EnsureGlobalConnection(Attempt::kRetry));
  GetCapturedStdout();
  EXPECT_EQ(PrimaryKey(), 1u);
  EXPECT_EQ(IsConnected(1), 1);
}

TEST_F(GlobalConnectTest, MissingConfigurationFailsTheImplicitConnection) {
  CaptureStdout();
  EXPECT_FALSE(EnsureGlobalConnection());
  // An empty host and port 0: the connection cannot be made.
  EXPECT_EQ(GetCapturedStdout(), "Global ConnectToServer  - 0 ret -1003 \nVornProxyApi dispose.");
  EXPECT_EQ(PrimaryKey(), kNoKey);
}

TEST_F(GlobalConnectTest, OnlyTheLow16BitsOfThePortAreUsed) {
  dir_.WriteServers(0, redundant_->port());
  EXPECT_EQ(GlobalConnect("127.0.0.1", primary_->port() + 65536), 0);
  EXPECT_EQ(Accepted(*primary_, 1), 1u);
}

TEST_F(GlobalConnectTest, ConfigurationPortTextIsCutTo16Bits) {
  dir_.WriteConfig("IP = 127.0.0.1\nPort = " + std::to_string(primary_->port() + 65536) +
                   "  # wraps\nIP2=127.0.0.1\nPort2=" + std::to_string(redundant_->port()) + "\n");
  EXPECT_TRUE(EnsureGlobalConnection());
  EXPECT_EQ(Accepted(*primary_, 1), 1u);
  EXPECT_EQ(Accepted(*redundant_, 1), 1u);
}

TEST_F(GlobalConnectTest, HostTooLongForItsFieldIsRefused) {
  const std::string host(60, 'h');
  CaptureStdout();
  EXPECT_EQ(GlobalConnect(host.c_str(), primary_->port()), VORN_E_INVALID_ARGUMENT);
  GetCapturedStdout();
  EXPECT_EQ(PrimaryKey(), kNoKey);
}

}  // namespace
}  // namespace vorn::global
