// The library's own exports beside the system's: result texts, version, the
// routing of its messages and the bounds of its waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/status.h"
#include "support/config_dir.h"
#include "support/dev_fixture.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

const std::string kUnknown = VornResultText(123456);

TEST(ResultTextTest, EveryCodeHasItsOwnText) {
  // The codes the header defines and the statuses the devserver answers with.
  const std::vector<int32_t> codes = {
      VORN_OK,
      VORN_E_NOT_STARTED,
      VORN_E_TRANSPORT,
      VORN_E_NO_CONNECTION,
      VORN_E_CAPACITY,
      VORN_E_KEY,
      VORN_E_TIME_RANGE,
      VORN_E_INVALID_ARGUMENT,
      VORN_E_BAD_REPLY,
      VORN_E_INTERNAL,
      VORN_E_NOT_KEPT,
      VORN_E_BD_NO_INPUT,
      VORN_E_BD_TREE_OVERFLOW,
      VORN_E_BD_SHORT_PLAIN,
      VORN_E_BD_TOO_LARGE,
      VORN_E_BD_TOO_MANY_RECORDS,
      VORN_E_BD_COUNT_MISMATCH,
      VORN_E_BD_BAD_VERSION,
      VORN_E_BD_MANTISSA_TOO_LONG,
      VORN_E_BD_TIME_SYMBOL_TOO_HIGH,
      VORN_E_SNAPPY_INVALID_INPUT,
      VORN_E_SNAPPY_BUFFER_TOO_SMALL,
      vorn::dev::kStatusLoginFailed,
      vorn::dev::kStatusNotLoggedIn,
      vorn::dev::kStatusUnknownCommand,
      vorn::dev::kStatusBadRequest,
      vorn::dev::kStatusAnswerTooLarge,
      vorn::dev::kStatusNoSuchPoint,
      vorn::dev::kStatusBadTimeRange,
      vorn::dev::kStatusExists,
      vorn::dev::kStatusNotFound,
      vorn::dev::kStatusInUse,
  };
  std::set<std::string> seen;
  for (int32_t code : codes) {
    const char* text = VornResultText(code);
    ASSERT_NE(text, nullptr) << code;
    EXPECT_NE(text, kUnknown) << code;
    EXPECT_FALSE(std::string(text).empty()) << code;
    // The same text twice would mean a code is described as another one,
    // unless it is the same value reached by two names.
    if (code != vorn::dev::kStatusLoginFailed) {
      EXPECT_TRUE(seen.insert(text).second) << code << ": " << text;
    }
  }
  EXPECT_EQ(std::string(VornResultText(vorn::dev::kStatusLoginFailed)),
            VornResultText(VORN_E_BD_NO_INPUT));
}

TEST(ResultTextTest, UnknownCodesSaySo) {
  for (int32_t code : {-9999, -1011, -23, 3, 32767, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(VornResultText(code), kUnknown) << code;
  }
}

TEST(VersionTest, MatchesTheHeaderMacros) {
  char expected[32];
  std::snprintf(expected, sizeof expected, "%d.%d.%d", VORN_PROXY_API_VERSION_MAJOR,
                VORN_PROXY_API_VERSION_MINOR, VORN_PROXY_API_VERSION_PATCH);
  EXPECT_STREQ(VornVersion(), expected);
}

struct Collected {
  std::vector<std::string> messages;
};

void Collect(void* context, const char* message) {
  static_cast<Collected*>(context)->messages.emplace_back(message);
}

void MakeAndDisposeKey() {
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  ASSERT_EQ(DisposeKey(key), VORN_OK);
}

TEST(LogHandlerTest, DefaultIsStandardOutput) {
  CaptureStdout();
  MakeAndDisposeKey();
  EXPECT_EQ(GetCapturedStdout(), "VornProxyApi dispose.");
}

TEST(LogHandlerTest, HandlerReceivesMessagesInsteadOfStandardOutput) {
  // Taking a port opens the process's first socket, which starts the socket
  // library where there is one (Windows), with its message, before the test.
  const uint16_t port = vorn::testing::UnusedPort();
  Collected got;
  VornSetLogHandler(&Collect, &got);
  CaptureStdout();
  MakeAndDisposeKey();
  EXPECT_NE(GlobalConnect("127.0.0.1", port), VORN_OK);
  EXPECT_EQ(GetCapturedStdout(), "");
  // Line ends and trailing spaces are the printed form's, not the message's.
  const std::string where = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(
      got.messages,
      (std::vector<std::string>{
          "VornProxyApi dispose.",
          "VornProxyApi: connect to " + where + " failed: refused (nothing listens on that port)",
          "Global ConnectToServer 127.0.0.1 - " + std::to_string(port) + " ret -1003",
          "VornProxyApi dispose."}));
}

TEST(LogHandlerTest, WhyAConnectFailedGoesToAHandlerButNotToStandardOutput) {
  const uint16_t port = vorn::testing::UnusedPort();
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  CaptureStdout();
  EXPECT_EQ(ConnectToServer(key, "127.0.0.1", port), VORN_E_NO_CONNECTION);
  EXPECT_EQ(GetCapturedStdout(), "");
  Collected got;
  VornSetLogHandler(&Collect, &got);
  EXPECT_EQ(ConnectToServer(key, "127.0.0.1", port), VORN_E_NO_CONNECTION);
  VornSetLogHandler(nullptr, nullptr);
  EXPECT_EQ(got.messages,
            std::vector<std::string>{"VornProxyApi: connect to 127.0.0.1:" + std::to_string(port) +
                                     " failed: refused (nothing listens on that port)"});
  DisposeKey(key);
}

TEST(LogHandlerTest, NullHandlerSilencesAndAReplacedHandlerIsNotCalled) {
  Collected first;
  VornSetLogHandler(&Collect, &first);
  VornSetLogHandler(nullptr, nullptr);
  CaptureStdout();
  MakeAndDisposeKey();
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(first.messages.empty());
}

TEST(TimeoutsTest, AnAnswerNotInTimeFailsSayingSoAndTheKeyGoesOn) {
  auto server = vorn::testing::StartDevServer();
  ASSERT_TRUE(server);
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server->port()), VORN_OK);
  struct Case {
    int32_t connect_ms, answer_ms, expected;
  } cases[] = {
      {-1, 0, VORN_E_INVALID_ARGUMENT},
      {0, -5, VORN_E_INVALID_ARGUMENT},
      {0, 0, VORN_OK},
      {2000, 200, VORN_OK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VornSetTimeouts(key, c.connect_ms, c.answer_ms), c.expected);
  EXPECT_EQ(VornSetTimeouts(key + 100, 0, 0), VORN_E_KEY);

  Collected got;
  VornSetLogHandler(&Collect, &got);
  server->StallNextUntilReleased();
  NumericValue v{};
  EXPECT_EQ(GetRTValue(key, "p", &v), VORN_E_TRANSPORT);
  server->ReleaseStall();
  VornSetLogHandler(nullptr, nullptr);
  ASSERT_FALSE(got.messages.empty());
  EXPECT_EQ(got.messages.back(), "VornProxyApi: no answer from the server for 200 ms: timed out");
  // The connection is rebuilt in the background; the key answers again.
  int32_t rc = VORN_E_TRANSPORT;
  for (int i = 0; i < 100 && rc != -10; ++i) {
    rc = GetRTValue(key, "p", &v);
    if (rc != -10) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(rc, -10);  // the server's own answer: no such point
  DisposeKey(key);
}

// Why a call failed stays with that call and its thread, whatever the
// routing of messages: set by the failure, cleared when the thread's next
// call begins, never seen by another thread.
TEST(LastErrorTextTest, TheAccountBelongsToTheThreadsLastCall) {
  VornSetLogHandler(nullptr, nullptr);  // silenced: the account does not depend on it
  const uint16_t port = vorn::testing::UnusedPort();
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  EXPECT_STREQ(VornLastErrorText(), "");
  EXPECT_EQ(ConnectToServer(key, "127.0.0.1", port), VORN_E_NO_CONNECTION);
  const std::string refused = "connect to 127.0.0.1:" + std::to_string(port) +
                              " failed: refused (nothing listens on that port)";
  EXPECT_EQ(VornLastErrorText(), refused);
  std::string elsewhere = "unset";
  std::thread([&] { elsewhere = VornLastErrorText(); }).join();
  EXPECT_EQ(elsewhere, "");
  VornResultText(VORN_E_NO_CONNECTION);  // texts of codes leave it alone
  EXPECT_EQ(VornLastErrorText(), refused);
  // A call that fails without an account of its own leaves none.
  EXPECT_EQ(ConnectToServer(key, std::string(300, 'h').c_str(), port), VORN_E_INVALID_ARGUMENT);
  EXPECT_STREQ(VornLastErrorText(), "");
  EXPECT_EQ(ConnectToServer(key, "127.0.0.1", port), VORN_E_NO_CONNECTION);
  EXPECT_EQ(IsConnected(key), 0);
  EXPECT_STREQ(VornLastErrorText(), "");
  DisposeKey(key);
}

TEST(LastErrorTextTest, AListReadNamesTheRequestsTheServerRefused) {
  VornSetLogHandler(nullptr, nullptr);
  auto server = vorn::testing::StartDevServer();
  ASSERT_TRUE(server);
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", server->port()), VORN_OK);
  // Requests of 118 names: the 6th holds names 591..708, the 8th 827..944.
  std::vector<std::string> names;
  for (int i = 1; i <= 1000; ++i) names.push_back("p" + std::to_string(i));
  for (const std::string& name : names) {
    NumericValue v{1714521600, 1.0, 0};
    ASSERT_EQ(SendSinglePoint(key, name.c_str(), &v, 1), VORN_OK);
  }
  struct Case {
    std::vector<int> unknown;  // positions from 1
    std::string text;
  } cases[] = {
      // The first two requests go one at a time: nothing more was asked.
      {{5},
       "the server answered -10 to the request of names 1 to 118 (of 1000); the names from 119 "
       "on were not checked"},
      // Later ones go together: the answers on their way are read, and
      // their refusals are told too.
      {{600, 900},
       "the server answered -10 to the requests of names 591 to 708, 827 to 944 (of 1000)"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked = names;
    for (int at : c.unknown) asked[at - 1] = "unknown";
    std::vector<const char*> texts;
    for (const std::string& n : asked) texts.push_back(n.c_str());
    std::vector<NumericValue> out(texts.size());
    EXPECT_EQ(GetRTValueList(key, texts.data(), out.data(), static_cast<uint32_t>(texts.size())),
              c.unknown.empty() ? VORN_OK : -10);
    EXPECT_EQ(VornLastErrorText(), c.text);
  }
  DisposeKey(key);
}

}  // namespace
