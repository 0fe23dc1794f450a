// The devserver's test hooks: drop, stall, fixed status, cut answers.
#include <gtest/gtest.h>

#include <thread>

#include "devserver/dev_server.h"
#include "devserver/status.h"
#include "support/dev_fixture.h"

namespace vorn::dev {
namespace {

using std::chrono::milliseconds;
using testing::LoginBody;
using testing::RawClient;
using testing::StartDevServer;

// Each test starts its own server in login mode with the single account alice, so any connection
// that has not sent that login gets kStatusNotLoggedIn on other commands.
class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Options opt;
    opt.users = {{"alice", "s3cret"}};
    opt.access = AccessMode::kLogin;
    server_ = StartDevServer(opt);
    // A fatal failure in SetUp skips the test body, so the tests can use server_ without checking
    // it.
    ASSERT_TRUE(server_);
  }
  // The optional is empty only when no answer arrives, so ASSERT_TRUE on it checks that an answer
  // came back, not that the login succeeded.
  std::optional<std::vector<testing::Packet>> GoodLogin(RawClient& c) {
    return c.Call(Cmd::kLogin, 1, LoginBody("alice", "s3cret"));
  }
  // Waits until the server has taken n packets in.
  void WaitReceived(uint64_t n) {
    // Using >= rather than == keeps the wait satisfied if more packets arrive before the predicate
    // is checked.
    ASSERT_TRUE(server_->WaitForCounters(
        [n](const CounterSnapshot& c) { return c.packets_received >= n; }));
  }

  std::unique_ptr<DevServer> server_;
};

TEST_F(HooksTest, DropAllConnectionsClosesEveryClient) {
  RawClient a(server_->port());
  RawClient b(server_->port());
  ASSERT_TRUE(GoodLogin(a));
  ASSERT_TRUE(GoodLogin(b));
  server_->DropAllConnections();
  EXPECT_TRUE(a.WaitForClose());
  EXPECT_TRUE(b.WaitForClose());
  // The server itself keeps accepting, and a new connection starts logged out.
  RawClient c(server_->port());
  // A command other than login is used because its status shows whether the new connection is
  // logged in.
  auto answer = c.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusNotLoggedIn);
}

TEST_F(HooksTest, DropAfterServesThatManyPacketsThenClosesUnanswered) {
  RawClient client(server_->port());
  // With a budget of 2, the login and the streamed write are served and the third packet, the
  // performance check, gets no answer before the close.
  server_->DropAfter(2);
  ASSERT_TRUE(GoodLogin(client));
  // A streamed write counts as a packet too.
  ASSERT_TRUE(client.SendRequest(Cmd::kSendSinglePoint, 1));
  ASSERT_TRUE(client.SendRequest(Cmd::kPerformanceCheck));
  EXPECT_TRUE(client.WaitForClose());
  // The count is 2, not 1, which shows the streamed write was handled and not only received.
  EXPECT_EQ(server_->counters().requests_handled, 2u);

  // DropAfter(0) drops at the very next packet; afterwards all is normal.
  RawClient next(server_->port());
  // With a budget of 0, even a login is not answered.
  server_->DropAfter(0);
  ASSERT_TRUE(next.SendRequest(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  EXPECT_TRUE(next.WaitForClose());
  RawClient last(server_->port());
  auto answer = GoodLogin(last);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);
}

TEST_F(HooksTest, TimedStallDelaysTheAnswerOnly) {
  RawClient client(server_->port());
  server_->StallNext(milliseconds(150));
  // The login is held for 150 ms. A quiet check of 50 ms falls well inside that window, and the
  // later ReadAnswer still gets status ok.
  ASSERT_TRUE(client.SendRequest(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  EXPECT_TRUE(client.QuietFor(milliseconds(50)));
  auto answer = client.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);  // handled after the stall
  // Only the next request was stalled.
  ASSERT_TRUE(client.SendRequest(Cmd::kPerformanceCheck));
  EXPECT_TRUE(client.ReadAnswer(milliseconds(1000)));
}

TEST_F(HooksTest, StallUntilReleasedHoldsTheAnswer) {
  RawClient client(server_->port());
  server_->StallNextUntilReleased();
  ASSERT_TRUE(client.SendRequest(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  // The wait ensures the server has read the login, so the silence that follows comes from the
  // stall and not from a request still in transit.
  WaitReceived(1);
  EXPECT_TRUE(client.QuietFor(milliseconds(100)));
  server_->ReleaseStall();
  auto answer = client.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);
}

TEST_F(HooksTest, StreamedWritesDoNotTakeTheStall) {
  RawClient client(server_->port());
  // The write is sent first while the stall is armed. Since the write does not consume it, the
  // login behind it is the request that stalls.
  server_->StallNextUntilReleased();
  ASSERT_TRUE(client.SendRequest(Cmd::kSendSinglePoint, 1));
  ASSERT_TRUE(client.SendRequest(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  WaitReceived(2);
  EXPECT_EQ(server_->counters().requests_handled, 1u);  // the write went through
  server_->ReleaseStall();
  // This answer is the login's, held until the release.
  EXPECT_TRUE(client.ReadAnswer());
}

TEST_F(HooksTest, DroppingAStalledConnectionEndsTheStall) {
  RawClient stalled(server_->port());
  RawClient other(server_->port());
  server_->StallNextUntilReleased();
  ASSERT_TRUE(stalled.SendRequest(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  // This makes sure the stalled handler is already holding the login when the drop happens.
  WaitReceived(1);
  // Both clients must have been accepted, or the drop cannot reach `other`.
  ASSERT_TRUE(
      server_->WaitForCounters([](const CounterSnapshot& c) { return c.connections_open == 2; }));
  server_->DropAllConnections();
  EXPECT_TRUE(stalled.WaitForClose());
  EXPECT_TRUE(other.WaitForClose());
  // The open count falling to 0 shows that the connection whose handler was stalled was torn down
  // too.
  EXPECT_TRUE(
      server_->WaitForCounters([](const CounterSnapshot& c) { return c.connections_open == 0; }));
}

TEST_F(HooksTest, StopEndsStallsAndClosesClients) {
  RawClient stalled(server_->port());
  RawClient idle(server_->port());
  server_->StallNextUntilReleased();
  ASSERT_TRUE(stalled.SendRequest(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  WaitReceived(1);
  server_->Stop();  // returns only once every thread has been joined
  EXPECT_TRUE(stalled.WaitForClose());
  EXPECT_TRUE(idle.WaitForClose());
  // A default-constructed client has no connection until Connect, which must fail once the server
  // has stopped listening.
  RawClient late;
  EXPECT_FALSE(late.Connect(server_->port()));
}

TEST_F(HooksTest, FixedStatusAnswersWithoutHandling) {
  RawClient client(server_->port());
  // The next two requests get status -7 as a single packet each, without being handled.
  server_->AnswerNextWith(-7, 2);
  for (int i = 0; i < 2; ++i) {
    auto answer = GoodLogin(client);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->front().header.status, -7);
  }
  // The logins were not handled: the connection is still logged out.
  auto answer = client.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusNotLoggedIn);
  // This third login is handled normally, which shows the hook was used up after two answers.
  answer = GoodLogin(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);
}

TEST_F(HooksTest, CutAnswerSendsTheFirstPacketsThenCloses) {
  RawClient client(server_->port());
  ASSERT_TRUE(GoodLogin(client));
  // One record per packet makes the performance check answer span more than one packet. The cut
  // then lets only the first two out, each flagged more, before the connection closes.
  server_->SetRecordsPerPacket(1);
  server_->CutNextAnswer(2);
  ASSERT_TRUE(client.SendRequest(Cmd::kPerformanceCheck));
  for (int i = 0; i < 2; ++i) {
    auto p = client.ReadPacket();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->header.more, 1);
  }
  EXPECT_TRUE(client.WaitForClose());
}

TEST_F(HooksTest, ClearFaultsDisarmsEverything) {
  // All four hooks are armed, and each would spoil the login on its own. An ok answer after
  // ClearFaults shows that every one was disarmed.
  server_->DropAfter(0);
  server_->AnswerNextWith(-7);
  server_->StallNextUntilReleased();
  server_->CutNextAnswer(0);
  server_->ClearFaults();
  RawClient client(server_->port());
  auto answer = GoodLogin(client);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);
}

}  // namespace
}  // namespace vorn::dev
