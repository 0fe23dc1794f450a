// The answer delay: answers are held as over a slow link while the
// connection is read on, so requests sent back to back are not serialised by
// it. Checked by what the server has read and sent (its counters) and by the
// order of the answers; the only clock reading is a lower bound (an answer
// never leaves before its delay), which a slow machine cannot break.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "devserver/dev_server.h"
#include "devserver/status.h"
#include "support/dev_fixture.h"

namespace vorn::dev {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using testing::BuildBody;
using testing::Packet;
using testing::RawClient;
using testing::StartDevServer;

constexpr int kPoints = 20;

std::string PointName(int i) { return "delay." + std::to_string(i); }

// Points delay.0 .. delay.19, each with its index as its current value.
void SeedPoints(DevServer& server) {
  server.store().Locked([](StoreData& d) {
    for (int i = 0; i < kPoints; ++i) {
      AddValue(d.points[PointName(i)], ValueRecord{.time = 1000, .value = double(i)});
    }
  });
}

// A GetRTValue request for point i, as one packet's bytes.
std::vector<uint8_t> ReadRequest(int i) {
  return testing::MakePacket(static_cast<uint8_t>(Cmd::kGetRTValue), 1, 0, 0,
                             BuildBody([&](WireWriter& w) { w.Str(PointName(i)); }), 1);
}

// The value of a one-record GetRTValue answer; NaN when it is not one.
double ValueOf(const std::optional<std::vector<Packet>>& answer) {
  if (!answer || answer->size() != 1 || answer->front().header.status != kStatusOk) return NAN;
  WireReader r(answer->front().body.data(), answer->front().body.size());
  r.U32();
  const double v = r.F64();
  return r.ok() ? v : NAN;
}

TEST(AnswerDelayTest, AnAnswerLeavesNoEarlierThanItsDelay) {
  Options opt;
  opt.answer_delay = milliseconds(200);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  SeedPoints(*server);
  RawClient client(server->port());
  for (const milliseconds delay : {milliseconds(200), milliseconds(120), milliseconds(0)}) {
    SCOPED_TRACE(delay.count());
    server->SetAnswerDelay(delay);
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(client.SendBytes(ReadRequest(3)));
    EXPECT_EQ(ValueOf(client.ReadAnswer()), 3.0);
    EXPECT_GE(Clock::now() - sent, delay);
  }
}

TEST(AnswerDelayTest, RequestsSentBackToBackAreReadWhileTheirAnswersWait) {
  // Long enough that no answer can have left before the server has read the
  // twenty requests of one send; the wait below is on counters, not on time.
  Options opt;
  opt.answer_delay = milliseconds(1500);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  SeedPoints(*server);
  RawClient client(server->port());
  std::vector<uint8_t> all;
  for (int i = kPoints - 1; i >= 0; --i) {
    const std::vector<uint8_t> one = ReadRequest(i);
    all.insert(all.end(), one.begin(), one.end());
  }
  ASSERT_TRUE(client.SendBytes(all));
  ASSERT_TRUE(server->WaitForCounters(
      [](const CounterSnapshot& c) { return c.packets_received >= kPoints; }));
  // Held one after another (the reading waiting for each answer), nineteen
  // answers would have left before the last request was read.
  EXPECT_EQ(server->counters().packets_sent, 0u);
  // Every answer comes, in the order of the requests.
  for (int i = kPoints - 1; i >= 0; --i) EXPECT_EQ(ValueOf(client.ReadAnswer()), double(i)) << i;
  EXPECT_TRUE(server->WaitForCounters(
      [](const CounterSnapshot& c) { return c.requests_handled == kPoints; }));
}

TEST(AnswerDelayTest, AnAnswerWithoutDelayWaitsBehindHeldOnes) {
  Options opt;
  opt.answer_delay = milliseconds(300);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  SeedPoints(*server);
  RawClient client(server->port());
  ASSERT_TRUE(client.SendBytes(ReadRequest(1)));
  ASSERT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.packets_received >= 1; }));
  server->SetAnswerDelay(milliseconds(0));
  ASSERT_TRUE(client.SendBytes(ReadRequest(2)));
  EXPECT_EQ(ValueOf(client.ReadAnswer()), 1.0);
  EXPECT_EQ(ValueOf(client.ReadAnswer()), 2.0);
}

TEST(AnswerDelayTest, FaultsStillShapeHeldAnswers) {
  Options opt;
  opt.answer_delay = milliseconds(50);
  opt.records_per_packet = 1;
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  SeedPoints(*server);
  {
    // A status answer is held like any other.
    RawClient client(server->port());
    server->AnswerNextWith(-21);
    auto answer = client.Call(Cmd::kPerformanceCheck);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->front().header.status, -21);
  }
  {
    // A cut answer still closes its connection after its packets, and
    // answers held behind it never leave.
    RawClient client(server->port());
    server->CutNextAnswer(2);
    std::vector<uint8_t> two = testing::MakePacket(0x47, 1, 0, 0, {}, 1);
    const std::vector<uint8_t> read = ReadRequest(4);
    two.insert(two.end(), read.begin(), read.end());
    ASSERT_TRUE(client.SendBytes(two));
    EXPECT_TRUE(client.ReadPacket());
    EXPECT_TRUE(client.ReadPacket());
    EXPECT_TRUE(client.WaitForClose());
  }
  {
    // A drop ends a connection at once, however long its answers are held.
    server->SetAnswerDelay(milliseconds(600000));
    RawClient client(server->port());
    ASSERT_TRUE(client.SendBytes(ReadRequest(5)));
    ASSERT_TRUE(
        server->WaitForCounters([](const CounterSnapshot& c) { return c.packets_received >= 4; }));
    server->DropAllConnections();
    EXPECT_TRUE(client.WaitForClose());
  }
  // And so does the server's stop (the destructor) with an answer held.
  RawClient last(server->port());
  ASSERT_TRUE(last.SendBytes(ReadRequest(6)));
  ASSERT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.packets_received >= 5; }));
}

}  // namespace
}  // namespace vorn::dev
