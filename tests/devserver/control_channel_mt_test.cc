// The control channel: every command over a real loopback connection, with
// its effect seen by a raw client of the same devserver.
#include <gtest/gtest.h>

#include <thread>

#include "devserver/control_channel.h"
#include "devserver/status.h"
#include "platform/net.h"
#include "support/dev_fixture.h"

namespace vorn::dev {
namespace {

using std::chrono::milliseconds;
using testing::RawClient;
using testing::StartDevServer;

// A control client: one line out, one line back.
class LineClient {
 public:
  // connected() is false only when ConnectTo gave back kInvalidSocket; the destructor hands the
  // handle to CloseSocket either way.
  explicit LineClient(uint16_t port) : socket_(platform::ConnectTo("127.0.0.1", port)) {}
  ~LineClient() { platform::CloseSocket(socket_); }
  bool connected() const { return socket_ != platform::kInvalidSocket; }
  platform::SocketHandle socket() const { return socket_; }
  bool Send(const std::string& text) {
    return platform::SendAll(socket_, text.data(), text.size());
  }
  // The next reply line; "<closed>" when the stream ends first.
  std::string ReadLine() {
    // Bytes past the first newline stay in pending_ for the next call. If one receive brings
    // "ok\nerror x\n", find gives 2, "ok" is returned and erasing 3 bytes leaves "error x\n" for
    // the following call.
    size_t newline;
    while ((newline = pending_.find('\n')) == std::string::npos) {
      // never_ is never woken, so this returns only on readability or after 10 s, which becomes
      // "<timeout>" rather than a hang.
      if (platform::WaitReadableOrWoken(socket_, never_, milliseconds(10000)) !=
          platform::WaitResult::kReady) {
        return "<timeout>";
      }
      char buf[256];
      const long n = platform::ReceiveBlocking(socket_, buf, sizeof buf);
      // Zero or a negative count both end the read as "<closed>".
      if (n <= 0) return "<closed>";
      pending_.append(buf, static_cast<size_t>(n));
    }
    std::string line = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    return line;
  }
  std::string Run(const std::string& command) {
    // The channel answers whole lines, so the newline is appended here; a failed send reads
    // nothing.
    return Send(command + "\n") ? ReadLine() : "<send failed>";
  }

 private:
  platform::SocketHandle socket_;
  std::string pending_;
  platform::Waker never_;
};

class ControlChannelTest : public ::testing::Test {
 protected:
  // Every test starts with default Options; tests that need other bounds call Start again.
  void SetUp() override { Start({}); }
  void Start(Options options) {
    // The old channel is destroyed before server_ is replaced, so it never outlives the server it
    // was built on.
    channel_.reset();
    server_ = StartDevServer(options);
    ASSERT_TRUE(server_);
    channel_ = std::make_unique<ControlChannel>(*server_, key_);
    std::string error;
    // The tests reach the channel only through port(), since Start is given 0 here.
    ASSERT_TRUE(channel_->Start(0, &error)) << error;
    // control_ is the admitted client that the fixture's Run talks through.
    control_ = Admitted();
    ASSERT_TRUE(control_);
  }
  // A new control client that has given the key; null when it was refused.
  std::unique_ptr<LineClient> Admitted() {
    auto client = std::make_unique<LineClient>(channel_->port());
    // Admission is a first line "key <key>" answered by exactly "ok"; anything else yields null,
    // so callers assert on the result.
    if (!client->connected() || client->Run("key " + key_) != "ok") return nullptr;
    return client;
  }
  std::string Run(const std::string& command) { return control_->Run(command); }
  int16_t StatusOf(RawClient& client, Cmd cmd = Cmd::kPerformanceCheck) {
    auto answer = client.Call(cmd);
    // No answer yields INT16_MIN, which none of the compared statuses equal.
    return answer ? answer->front().header.status : INT16_MIN;
  }

  const std::string key_ = ControlChannel::NewKey();
  std::unique_ptr<DevServer> server_;
  std::unique_ptr<ControlChannel> channel_;
  std::unique_ptr<LineClient> control_;
  platform::Waker never_;
};

TEST_F(ControlChannelTest, RefusesBadCommandsAndKeepsServing) {
  const char* bad[] = {"",
                       "nope",
                       "ping extra",
                       "drop-after",
                       "drop-after x",
                       "drop-after -1",
                       "stall-next",
                       "stall-next -5",
                       "stall-next 600001",
                       "answer-next",
                       "answer-next 40000",
                       "answer-next -7 0",
                       "cut-next-answer many",
                       "access maybe",
                       "list-packet-records 0",
                       "list-packet-records 65536",
                       "answer-delay-ms",
                       "answer-delay-ms -1",
                       "answer-delay-ms 600001",
                       "counters now",
                       "wait",
                       "wait NoSuchCounter 1",
                       "wait PacketsReceived x",
                       "wait PacketsReceived 1 600001"};
  for (const char* command : bad) {
    // rfind with position 0 is a prefix test: each refusal must begin with "error ".
    EXPECT_EQ(Run(command).rfind("error ", 0), 0u) << command;
  }
  // A refused command leaves the connection open and served.
  EXPECT_EQ(Run("ping"), "ok");
  const std::string help = Run("help");
  for (const char* name : {"drop-all", "drop-after", "stall-next", "release-stall", "answer-next",
                           "cut-next-answer", "clear-faults", "access", "list-packet-records",
                           "answer-delay-ms", "counters", "wait", "quit"}) {
    // The leading space keeps a name from matching only as the tail of another word.
    EXPECT_NE(help.find(std::string(" ") + name), std::string::npos) << name;
  }
}

TEST_F(ControlChannelTest, DropCommandsCloseClientConnections) {
  RawClient a(server_->port());
  // drop-all can only close a connection the server has already accepted, so the test waits for it
  // first.
  ASSERT_EQ(Run("wait ConnectionsOpen 1"), "ok");
  EXPECT_EQ(Run("drop-all"), "ok");
  EXPECT_TRUE(a.WaitForClose());

  RawClient b(server_->port());
  // With drop-after 1 the first request is still answered and the next one closes the connection.
  EXPECT_EQ(Run("drop-after 1"), "ok");
  EXPECT_EQ(StatusOf(b), kStatusOk);
  ASSERT_TRUE(b.SendRequest(Cmd::kPerformanceCheck));
  EXPECT_TRUE(b.WaitForClose());
}

TEST_F(ControlChannelTest, AnswerNextSetsTheStatusOfThatManyRequests) {
  RawClient client(server_->port());
  EXPECT_EQ(Run("answer-next -7 2"), "ok");
  EXPECT_EQ(StatusOf(client), -7);
  EXPECT_EQ(StatusOf(client), -7);
  EXPECT_EQ(StatusOf(client), kStatusOk);
  // A status alone sets one request; the following request is Ok again.
  EXPECT_EQ(Run("answer-next 12"), "ok");  // count 1 by default
  EXPECT_EQ(StatusOf(client), 12);
  EXPECT_EQ(StatusOf(client), kStatusOk);
  EXPECT_EQ(Run("answer-next -7 5"), "ok");
  // clear-faults cancels the five remaining forced statuses.
  EXPECT_EQ(Run("clear-faults"), "ok");
  EXPECT_EQ(StatusOf(client), kStatusOk);
}

TEST_F(ControlChannelTest, StallHoldsTheAnswerUntilReleased) {
  RawClient client(server_->port());
  EXPECT_EQ(Run("stall-next hold"), "ok");
  ASSERT_TRUE(client.SendRequest(Cmd::kPerformanceCheck));
  // Waiting for the server to have read the request makes the quiet period below a check of the
  // stall, not of transit.
  ASSERT_EQ(Run("wait PacketsReceived 1"), "ok");
  EXPECT_TRUE(client.QuietFor(milliseconds(100)));
  EXPECT_EQ(Run("release-stall"), "ok");
  EXPECT_TRUE(client.ReadAnswer());
  // A numeric stall releases itself, so the call is answered without release-stall.
  EXPECT_EQ(Run("stall-next 1"), "ok");  // a timed stall ends by itself
  EXPECT_EQ(StatusOf(client), kStatusOk);
}

TEST_F(ControlChannelTest, CutNextAnswerAndListPacketRecordsShapeAnswers) {
  RawClient client(server_->port());
  EXPECT_EQ(Run("list-packet-records 1000"), "ok");
  auto whole = client.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 1u);  // every counter fits one packet now
  EXPECT_EQ(Run("list-packet-records 1"), "ok");
  // With one record per packet the answer has more than two packets, so cutting after two both
  // leaves packets unsent and closes the connection.
  EXPECT_EQ(Run("cut-next-answer 2"), "ok");
  ASSERT_TRUE(client.SendRequest(Cmd::kPerformanceCheck));
  EXPECT_TRUE(client.ReadPacket());
  EXPECT_TRUE(client.ReadPacket());
  EXPECT_TRUE(client.WaitForClose());
}

TEST_F(ControlChannelTest, AnswerDelaySetsTheServersDelay) {
  EXPECT_EQ(Run("answer-delay-ms 150"), "ok");
  // The command changes the running server, read back through answer_delay().
  EXPECT_EQ(server_->answer_delay(), milliseconds(150));
  RawClient client(server_->port());
  EXPECT_EQ(StatusOf(client), kStatusOk);
  EXPECT_EQ(Run("answer-delay-ms 0"), "ok");
  EXPECT_EQ(server_->answer_delay(), milliseconds(0));
}

TEST_F(ControlChannelTest, AccessSwitchesBetweenLoginAndOpen) {
  RawClient client(server_->port());
  EXPECT_EQ(Run("access login"), "ok");
  EXPECT_EQ(StatusOf(client), kStatusNotLoggedIn);
  EXPECT_EQ(Run("access open"), "ok");
  EXPECT_EQ(StatusOf(client), kStatusOk);
}

TEST_F(ControlChannelTest, CountersAndWaitSeeTheTraffic) {
  // A timeout of 0 with nothing accepted fails at once; the control client itself is not counted,
  // since ConnectionsAccepted reads 1 after one raw client.
  EXPECT_EQ(Run("wait ConnectionsAccepted 1 0"), "error timeout");
  RawClient client(server_->port());
  EXPECT_EQ(StatusOf(client), kStatusOk);
  EXPECT_EQ(Run("wait Requests.PerformanceCheck 1"), "ok");
  const std::string counters = Run("counters");
  // The reply is "ok" followed by space-separated name=value pairs, in a fixed leading order.
  EXPECT_EQ(counters.rfind("ok ConnectionsAccepted=1 ConnectionsOpen=1 ", 0), 0u) << counters;
  EXPECT_NE(counters.find(" Requests.PerformanceCheck=1"), std::string::npos) << counters;
}

TEST_F(ControlChannelTest, QuitAndOverlongLinesCloseOnlyThatClient) {
  auto other = Admitted();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Run("quit"), "ok");
  // quit is answered before the close, and only that client goes: control_ is still served below.
  EXPECT_EQ(other->ReadLine(), "<closed>");
  auto flooding = Admitted();
  ASSERT_TRUE(flooding);
  // No newline is sent, so the line grows past kMaxLine; the reply is an error and then the close.
  flooding->Send(std::string(ControlChannel::kMaxLine + 10, 'x'));
  EXPECT_EQ(flooding->ReadLine(), "error line too long");
  EXPECT_EQ(flooding->ReadLine(), "<closed>");
  // Before the key, too.
  LineClient stranger(channel_->port());
  stranger.Send(std::string(ControlChannel::kMaxLine + 10, 'k'));
  EXPECT_EQ(stranger.ReadLine(), "error line too long");
  // Several commands in one send are answered in order.
  EXPECT_TRUE(control_->Send("ping\r\nnope\n"));
  EXPECT_EQ(control_->ReadLine(), "ok");
  EXPECT_EQ(control_->ReadLine(), "error unknown command nope");
}

TEST_F(ControlChannelTest, StopEndsAWaitInProgress) {
  ASSERT_TRUE(control_->Send("wait ConnectionsAccepted 99 600000\n"));
  // The wait would last 600 s; whether its error line is written before the socket closes is a
  // race, so both outcomes pass.
  channel_->Stop();  // returns only once every control thread has been joined
  const std::string reply = control_->ReadLine();
  EXPECT_TRUE(reply == "error stopping" || reply == "<closed>") << reply;
}

// Any user of the machine can connect to the channel's port: nothing is run
// before the key, and a wrong first line closes the connection.
TEST_F(ControlChannelTest, OnlyAClientWithTheKeyIsServed) {
  // near has the key's length and differs only in the last character, flipped between '0' and '1'.
  const std::string near = key_.substr(0, key_.size() - 1) + (key_.back() == '0' ? '1' : '0');
  const std::string first_lines[] = {"",
                                     "ping",
                                     "access open",
                                     "key",
                                     "key ",
                                     "key wrong",
                                     "key " + near,
                                     "key " + key_.substr(0, key_.size() - 1),
                                     "key " + key_ + "0",
                                     "key  " + key_,
                                     "KEY " + key_,
                                     key_};
  // Login mode makes any stranger's "access open" visible: the status below would then be Ok.
  ASSERT_EQ(Run("access login"), "ok");
  for (const std::string& line : first_lines) {
    LineClient stranger(channel_->port());
    // Each wrong first line, however close to the key, gets one error and then the close.
    EXPECT_EQ(stranger.Run(line), "error bad key") << line;
    EXPECT_EQ(stranger.ReadLine(), "<closed>") << line;
  }
  // Nothing the strangers sent reached the server.
  RawClient client(server_->port());
  EXPECT_EQ(StatusOf(client), kStatusNotLoggedIn);
  LineClient crlf(channel_->port());
  // A carriage return after the key is accepted as the line end.
  EXPECT_EQ(crlf.Run("key " + key_ + "\r"), "ok");
  EXPECT_EQ(crlf.Run("access open"), "ok");
  EXPECT_EQ(StatusOf(client), kStatusOk);
}

TEST_F(ControlChannelTest, KeysThatGuardNothingAreRefused) {
  for (const std::string& key : {std::string(), std::string("short"), std::string(20, ' '),
                                 std::string("sixteen chars\nmore"), std::string(5000, 'k')}) {
    ControlChannel weak(*server_, key);
    std::string error;
    // Empty, short, blank, newline-bearing and overlong keys are each refused at Start with an
    // error naming the key.
    EXPECT_FALSE(weak.Start(0, &error)) << key;
    EXPECT_NE(error.find("key"), std::string::npos);
  }
  const std::string other = ControlChannel::NewKey();
  // A new key always has exactly kKeyDigits characters.
  EXPECT_EQ(other.size(), ControlChannel::kKeyDigits);
  EXPECT_NE(other, key_);
}

// The packet port's bounds hold on the control port too: the connection cap,
// and a deadline for each whole line however often single bytes arrive.
TEST_F(ControlChannelTest, ConnectionCapAndLineDeadlineHold) {
  Options options;
  options.max_connections = 2;
  options.idle_timeout = milliseconds(300);
  options.evict_quiet_after = std::chrono::hours(1);  // the cap itself, no eviction
  // The cap of 2 counts control_; the second client fills it, so the third is closed without a
  // reply.
  Start(options);
  auto second = Admitted();
  ASSERT_TRUE(second);
  LineClient third(channel_->port());
  EXPECT_EQ(third.ReadLine(), "<closed>");
  // Freeing the second slot lets the trickling client in.
  second.reset();

  LineClient trickling(channel_->port());
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {  // 2 s at most; 300 ms are enough
    // A failed send or a hangup both count as the server closing the connection; one byte per 50
    // ms never finishes a line before the 300 ms deadline.
    closed = !trickling.Send("p") ||
             platform::WaitHangupOrWoken(trickling.socket(), never_, milliseconds(50)) ==
                 platform::WaitResult::kReady;
  }
  EXPECT_TRUE(closed);
}

// Clients without the key hold no slot: a silent one gives its slot to the
// next client once it has been quiet a while, and one that keeps sending
// bytes of a line that never ends is closed when the key's time is up, long
// before the idle timeout.
TEST_F(ControlChannelTest, KeylessClientsDoNotHoldSlots) {
  Options options;
  options.max_connections = 2;
  options.idle_timeout = std::chrono::minutes(1);
  options.evict_quiet_after = milliseconds(300);
  Start(options);
  LineClient silent(channel_->port());
  // control_ and silent fill both slots; once silent has been quiet past evict_quiet_after, the
  // next connection takes its slot.
  std::this_thread::sleep_for(options.evict_quiet_after + milliseconds(100));
  auto second = Admitted();
  ASSERT_TRUE(second);
  EXPECT_EQ(silent.ReadLine(), "<closed>");
  // The eviction took the keyless client, not the admitted control client.
  EXPECT_EQ(Run("ping"), "ok");

  options.max_connections = 8;
  // The higher cap keeps the cap out of the way; sends at most 200 ms apart keep the client from
  // being quiet for 300 ms, so only the key deadline, not the one-minute idle timeout, can close
  // it.
  Start(options);
  LineClient trickling(channel_->port());
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < ControlChannel::kKeyWithin * 2) {
    closed = !trickling.Send("k") ||
             platform::WaitHangupOrWoken(trickling.socket(), never_, milliseconds(200)) ==
                 platform::WaitResult::kReady;
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(Run("ping"), "ok");
}

}  // namespace
}  // namespace vorn::dev
