// The devserver's framing, dispatch, login and PerformanceCheck, over real
// loopback connections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devserver/dev_server.h"
#include "devserver/status.h"
#include "devserver/store_full_report.h"
#include "support/dev_fixture.h"

namespace vorn::dev {
namespace {

using testing::LoginBody;
using testing::MakePacket;
using testing::Packet;
using testing::RawClient;
using testing::StartDevServer;

int16_t OnlyStatus(const std::optional<std::vector<Packet>>& answer) {
  EXPECT_TRUE(answer.has_value());
  if (!answer) return INT16_MIN;
  EXPECT_EQ(answer->size(), 1u);
  return answer->back().header.status;
}

// The PerformanceCheck answer as name -> value; checks each packet's record
// count against its body on the way.
std::map<std::string, uint32_t> Performance(const std::vector<Packet>& answer) {
  std::map<std::string, uint32_t> values;
  for (const Packet& p : answer) {
    EXPECT_EQ(p.header.status, 0);
    WireReader r(p.body.data(), p.body.size());
    for (int i = 0; i < p.header.count; ++i) {
      std::string name(r.Str());
      values[name] = r.U32();
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
  }
  return values;
}

TEST(DevServerTest, MalformedHeaderClosesOnlyThatConnection) {
  struct Case {
    const char* name;
    uint16_t length;
    uint8_t mark;
  };
  const Case cases[] = {{"length below 12", 11, kProtocolMark}, {"wrong protocol mark", 12, 0x4D}};
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  RawClient bystander(server->port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(server->port());
    PacketHeader h = RequestHeader(Cmd::kPerformanceCheck, 1);
    h.length = c.length;
    h.mark = c.mark;
    std::vector<uint8_t> bytes(kHeaderSize);
    EncodeHeader(h, bytes.data());
    ASSERT_TRUE(client.SendBytes(bytes));
    EXPECT_TRUE(client.WaitForClose());
  }
  EXPECT_EQ(server->counters().malformed_packets, 2u);
  auto answer = bystander.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Performance(*answer).at("MalformedPackets"), 2u);
}

TEST(DevServerTest, RequestSplitAcrossManySendsIsAnswered) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  RawClient client(server->port());
  std::vector<uint8_t> login = MakePacket(0x20, 1, 0, 0, LoginBody("nobody", "x"), 1);
  for (uint8_t b : login) ASSERT_TRUE(client.SendBytes({b}));
  EXPECT_EQ(OnlyStatus(client.ReadAnswer()), kStatusLoginFailed);
}

TEST(DevServerTest, UnknownCommandGetsItsStatus) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  RawClient client(server->port());
  for (uint8_t code : {0x00, 0x21, 0x6C, 0xFF}) {
    ASSERT_TRUE(client.SendBytes(MakePacket(code, 1, 0, 0, {1, 2, 3}, 1)));
    auto answer = client.ReadAnswer();
    EXPECT_EQ(OnlyStatus(answer), kStatusUnknownCommand) << int(code);
    if (answer) {
      EXPECT_EQ(answer->back().header.command, code);
    }
  }
}

TEST(DevServerTest, StreamedWritesGetNoAnswerButTheNumericUpdateDoes) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  RawClient client(server->port());
  // Streamed writes with reply flag 0: whatever their handling, nothing comes
  // back, so the next answer read belongs to the next request.
  for (uint8_t code : {0x36, 0x37, 0x52, 0x53, 0x5A, 0x73, 0x74, 0x7B, 0x80}) {
    ASSERT_TRUE(client.SendBytes(MakePacket(code, 1, 0, 0, {}, 0)));
  }
  ASSERT_TRUE(client.SendBytes(MakePacket(0x45, 1, 0, 0, {}, 0)));
  auto answer = client.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->back().header.command, 0x45);
  EXPECT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.requests_handled == 10; }));
  EXPECT_EQ(server->counters().packets_sent, 1u);
  EXPECT_TRUE(client.QuietFor(std::chrono::milliseconds(20)));
}

TEST(DevServerTest, LoginChecksUserAndPassword) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    int16_t status;
  };
  const std::vector<uint8_t> good = LoginBody("alice", "s3cret");
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  const Case cases[] = {
      {"good", good, kStatusOk},
      {"wrong password", LoginBody("alice", "s3cre"), kStatusLoginFailed},
      {"password of another user", LoginBody("alice", "hunter2"), kStatusLoginFailed},
      {"unknown user", LoginBody("mallory", "s3cret"), kStatusLoginFailed},
      {"empty body", {}, kStatusBadRequest},
      {"password runs past the body", std::vector<uint8_t>(good.begin(), good.end() - 1),
       kStatusBadRequest},
      {"bytes behind the password", trailing, kStatusBadRequest},
  };
  Options opt;
  opt.users = {{"alice", "s3cret"}, {"bob", "hunter2"}};
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  RawClient client(server->port());
  for (const Case& c : cases) {
    EXPECT_EQ(OnlyStatus(client.Call(Cmd::kLogin, 1, c.body)), c.status) << c.name;
  }
}

TEST(DevServerTest, LoginModeServesOnlyLoggedInConnections) {
  Options opt;
  opt.access = AccessMode::kLogin;
  opt.users = {{"alice", "s3cret"}};
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  RawClient client(server->port());
  RawClient other(server->port());

  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kPerformanceCheck)), kStatusNotLoggedIn);
  // Login itself is always served; an unknown command before login is
  // refused for the login, not for the code.
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kGetRTValue)), kStatusNotLoggedIn);
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kLogin, 1, LoginBody("alice", "s3cret"))), kStatusOk);
  auto answer = client.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);

  // The login belongs to the connection.
  EXPECT_EQ(OnlyStatus(other.Call(Cmd::kPerformanceCheck)), kStatusNotLoggedIn);
  // A failed login logs the connection out again.
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kLogin, 1, LoginBody("alice", "x"))), kStatusLoginFailed);
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kPerformanceCheck)), kStatusNotLoggedIn);

  // Open mode serves without login.
  server->SetAccessMode(AccessMode::kOpen);
  answer = other.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->front().header.status, kStatusOk);
}

TEST(DevServerTest, PerformanceCheckReportsRealCountsInSeveralPackets) {
  auto server = StartDevServer();
  ASSERT_TRUE(server);
  RawClient client(server->port());
  auto first = client.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(first);
  ASSERT_GE(first->size(), 2u);
  for (size_t i = 0; i + 1 < first->size(); ++i) EXPECT_EQ((*first)[i].header.count, 4);
  std::map<std::string, uint32_t> v = Performance(*first);
  EXPECT_EQ(v.at("ConnectionsAccepted"), 1u);
  EXPECT_EQ(v.at("ConnectionsOpen"), 1u);
  EXPECT_EQ(v.at("PacketsReceived"), 1u);  // the request itself
  EXPECT_EQ(v.at("BytesReceived"), 12u);
  EXPECT_EQ(v.at("PacketsSent"), 0u);
  EXPECT_EQ(v.at("BytesSent"), 0u);
  EXPECT_EQ(v.at("Requests.PerformanceCheck"), 1u);

  size_t first_bytes = 0;
  for (const Packet& p : *first) first_bytes += p.bytes.size();
  ASSERT_TRUE(client.Call(Cmd::kLogin, 1, LoginBody("a", "b")));
  server->SetRecordsPerPacket(1);
  auto second = client.Call(Cmd::kPerformanceCheck);
  ASSERT_TRUE(second);
  v = Performance(*second);
  EXPECT_EQ(second->size(), v.size());  // one record per packet now
  EXPECT_EQ(v.at("PacketsReceived"), 3u);
  EXPECT_EQ(v.at("PacketsSent"), first->size() + 1);
  EXPECT_EQ(v.at("BytesSent"), first_bytes + 12);
  EXPECT_EQ(v.at("Requests.Login"), 1u);
  EXPECT_EQ(v.at("Requests.PerformanceCheck"), 2u);
}

TEST(DevServerTest, ServesManyConnectionsAtOnce) {
  constexpr int kClients = 8;
  constexpr int kCalls = 25;
  Options opt;
  opt.users = {{"alice", "s3cret"}};
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&] {
      RawClient client(server->port());
      for (int i = 0; i < kCalls; ++i) {
        auto a = client.Call(Cmd::kLogin, 1, LoginBody("alice", "s3cret"));
        if (a && a->size() == 1 && a->front().header.status == 0) ++answered;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered, kClients * kCalls);
  EXPECT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.connections_open == 0; }));
  CounterSnapshot c = server->counters();
  EXPECT_EQ(c.connections_accepted, static_cast<uint64_t>(kClients));
  EXPECT_EQ(c.by_command[0x20], static_cast<uint64_t>(kClients * kCalls));
}

// One client once took the whole server down or held unbounded memory: a
// failed thread start aborted the process, half-header connections each kept
// a thread for ever, and one image list naming a point thousands of times was
// built whole in memory (200 MB and more).
bool Served(RawClient& c) {
  auto answer = c.Call(Cmd::kPerformanceCheck);
  return answer && !answer->empty() && answer->back().header.status == 0;
}

TEST(DevServerTest, ConnectionsOverTheLimitOrWithoutAThreadAreRefusedOthersServed) {
  Options opt;
  opt.max_connections = 2;
  opt.idle_timeout = std::chrono::milliseconds(0);  // never
  opt.evict_quiet_after = std::chrono::hours(1);    // the cap itself, no eviction
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  auto first = std::make_unique<RawClient>(server->port());
  RawClient second(server->port());
  ASSERT_TRUE(Served(*first) && Served(second));
  RawClient third(server->port());
  EXPECT_TRUE(third.WaitForClose());

  first.reset();
  ASSERT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.connections_open == 1; }));
  server->FailThreadStarts(1);
  RawClient threadless(server->port());
  EXPECT_TRUE(threadless.WaitForClose());
  RawClient next(server->port());
  EXPECT_TRUE(Served(next));
  EXPECT_TRUE(Served(second));
  EXPECT_EQ(server->counters().connections_refused, 2u);
}

TEST(DevServerTest, SilentConnectionIsClosedAfterTheIdleTimeout) {
  Options opt;
  opt.idle_timeout = std::chrono::milliseconds(100);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  RawClient half(server->port());
  ASSERT_TRUE(half.SendBytes({0x4E, 0x00, 0x20}));  // a third of a header
  EXPECT_TRUE(half.WaitForClose());
  EXPECT_EQ(server->counters().connections_idle_closed, 1u);
  RawClient next(server->port());
  EXPECT_TRUE(Served(next));
}

// A client that sends a byte now and then but never a whole packet is closed
// when the idle timeout has passed since its last whole packet, however
// often its bytes arrive: trickling clients cannot hold every slot.
TEST(DevServerTest, TricklingClientsAreClosedAndFreeTheirSlots) {
  Options opt;
  opt.max_connections = 2;
  opt.idle_timeout = std::chrono::milliseconds(300);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  RawClient whole(server->port());
  ASSERT_TRUE(Served(whole));  // a whole packet: its own deadline starts now
  RawClient trickling(server->port());
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    // One byte every 50 ms: a header's 12 bytes would take 600 ms.
    const std::vector<uint8_t> header = MakePacket(0x47, 0, 0, 0, {}, 1);
    for (size_t i = 0; i < header.size() && !stop; ++i) {
      if (!trickling.SendBytes({header[i]})) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  EXPECT_TRUE(trickling.WaitForClose());
  stop = true;
  drip.join();
  EXPECT_TRUE(server->WaitForCounters(
      [](const CounterSnapshot& c) { return c.connections_idle_closed >= 1; }));
  RawClient next(server->port());
  EXPECT_TRUE(Served(next));
}

// UpdatePointData of `name` with one value at `time`.
std::vector<uint8_t> UpdateBody(const std::string& name, uint32_t time) {
  std::vector<uint8_t> body(2 + name.size() + 14);
  WireWriter w(body.data(), body.size());
  w.Str(name);
  w.U32(time);
  w.F64(1.5);
  w.U16(0);
  return body;
}

TEST(DevServerTest, ValueWritesPastTheStoreBoundAreRefusedWhole) {
  Options opt;
  // Three values of a one-letter point fit, a fourth does not.
  opt.max_store_bytes = 3 * (sizeof(ValueRecord) + 1);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  RawClient client(server->port());
  for (uint32_t t = 1; t <= 3; ++t) {
    EXPECT_EQ(OnlyStatus(client.Call(Cmd::kUpdatePointData, 1, UpdateBody("p", t))), kStatusOk);
  }
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kUpdatePointData, 1, UpdateBody("p", 4))),
            kStatusStoreFull);
  // A streamed write has no answer: it is dropped and counted.
  ASSERT_TRUE(client.SendBytes(MakePacket(0x37, 1, 0, 0, UpdateBody("p", 5), 0)));
  EXPECT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.requests_handled == 5; }));
  server->store().Locked([](StoreData& d) {
    EXPECT_EQ(d.points["p"].history.size(), 3u);
    EXPECT_EQ(d.refused_store_full, 2u);
  });
  // Only the unanswered one is a counter of its own.
  EXPECT_EQ(server->counters().streamed_writes_refused, 1u);
  // Deleting values gives their room back.
  std::vector<uint8_t> range(2 + 1 + 8);
  WireWriter w(range.data(), range.size());
  w.Str("p");
  w.U32(1);
  w.U32(1);
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kDeletePointData, 1, range)), kStatusOk);
  EXPECT_EQ(OnlyStatus(client.Call(Cmd::kUpdatePointData, 1, UpdateBody("p", 6))), kStatusOk);
}

TEST(DevServerTest, DroppedStreamedWritesAreReportedOnceThenCounted) {
  Options opt;
  opt.max_store_bytes = 1;  // no value fits
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    StoreFullReport report(*server, out, std::chrono::milliseconds(50));
    RawClient client(server->port());
    for (uint32_t t = 1; t <= 200; ++t) {
      ASSERT_TRUE(client.SendBytes(MakePacket(0x37, 1, 0, 0, UpdateBody("p", t), 0)));
    }
    EXPECT_TRUE(server->WaitForCounters(
        [](const CounterSnapshot& c) { return c.streamed_writes_refused == 200; }));
  }
  std::rewind(out);
  std::vector<std::string> lines;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) lines.emplace_back(line);
  std::fclose(out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("the store is full"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no answer"), std::string::npos) << lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find("the store is full"), std::string::npos) << "said once: " << lines[i];
  }
  // The last line, at the stop, has the whole count.
  EXPECT_EQ(lines.back(),
            "vorn-devserver: 200 streamed value writes dropped so far (store full)\n");
  // Nothing is reported while nothing is dropped.
  auto roomy = StartDevServer();
  ASSERT_TRUE(roomy);
  std::FILE* quiet = std::tmpfile();
  ASSERT_NE(quiet, nullptr);
  {
    StoreFullReport report(*roomy, quiet, std::chrono::milliseconds(50));
    RawClient client(roomy->port());
    ASSERT_TRUE(client.SendBytes(MakePacket(0x37, 1, 0, 0, UpdateBody("p", 1), 0)));
    EXPECT_TRUE(
        roomy->WaitForCounters([](const CounterSnapshot& c) { return c.requests_handled == 1; }));
  }
  EXPECT_EQ(std::ftell(quiet), 0);
  std::fclose(quiet);
}

TEST(DevServerTest, AnswerPastTheBoundIsOneStatusPacket) {
  Options opt;
  opt.max_answer_bytes = 100'000;
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  server->store().Locked([](StoreData& d) {
    ImagePoint& p = d.image_points["cam"];
    p.has_current = true;
    p.current = ImageRecord{7, std::vector<uint8_t>(kImageBytes, 0x5A), 3, 1};
  });
  auto image_list = [](uint16_t n) {
    std::vector<uint8_t> body;
    for (uint16_t i = 0; i < n; ++i) body.insert(body.end(), {3, 0, 'c', 'a', 'm'});
    return body;
  };
  RawClient reader(server->port());
  EXPECT_EQ(OnlyStatus(reader.Call(Cmd::kGetImageRTValueList, 50, image_list(50))),
            kStatusAnswerTooLarge);
  // A list that fits is answered whole, on the same connection.
  auto small = reader.Call(Cmd::kGetImageRTValueList, 5, image_list(5));
  ASSERT_TRUE(small);
  size_t records = 0;
  for (const Packet& p : *small) {
    EXPECT_EQ(p.header.status, 0);
    records += p.header.count;
  }
  EXPECT_EQ(records, 5u);
}

// The path later command families take: a handler registered in the table
// sees the session and the store, answers through Reply, and a streamed
// write runs its handler without an answer.
TEST(DevServerTest, RegisteredHandlersServeRequestsAndStreamedWrites) {
  Options opt;
  opt.access = AccessMode::kLogin;
  opt.users = {{"alice", "s3cret"}};
  DevServer server(opt);
  server.handlers().Register(
      Cmd::kSendSinglePoint, [&server](Session&, const Request& req, Reply&) {
        WireReader r = req.reader();
        std::string name(r.Str());
        ValueRecord v{r.U32(), r.F64(), r.U16()};
        if (!r.ok()) return;
        server.store().Locked([&](StoreData& d) { d.points[name].history.push_back(v); });
      });
  server.handlers().Register(Cmd::kGetPointsUnderHistory,
                             [&server](Session& s, const Request&, Reply& reply) {
                               server.store().Locked([&](StoreData& d) {
                                 for (const auto& [name, point] : d.points) {
                                   reply.AddRecord([&](WireWriter& w) {
                                     w.Str(s.user + ":" + name);
                                     w.U32(static_cast<uint32_t>(point.history.size()));
                                   });
                                 }
                               });
                             });
  ASSERT_TRUE(server.Start());
  RawClient client(server.port());
  auto write = [&](const std::string& name, uint32_t time) {
    return client.SendRequest(Cmd::kSendSinglePoint, 1, testing::BuildBody([&](WireWriter& w) {
                                w.Str(name);
                                w.U32(time);
                                w.F64(1.5);
                                w.U16(0);
                              }));
  };
  ASSERT_TRUE(write("refused", 1));  // not logged in: dropped without an answer
  ASSERT_TRUE(client.Call(Cmd::kLogin, 1, LoginBody("alice", "s3cret")));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(write("p" + std::to_string(i % 3), i));
  auto answer = client.Call(Cmd::kGetPointsUnderHistory);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 1u);  // three records, four per packet
  EXPECT_EQ(answer->front().header.count, 3);
  // The store keeps no order of names: compare the records as a set.
  WireReader r(answer->front().body.data(), answer->front().body.size());
  std::map<std::string, uint32_t> listed;
  for (int i = 0; i < 3; ++i) {
    std::string name(r.Str());
    listed[name] = r.U32();
  }
  EXPECT_EQ(listed,
            (std::map<std::string, uint32_t>{{"alice:p0", 2}, {"alice:p1", 2}, {"alice:p2", 1}}));
  EXPECT_EQ(server.store().Locked([](StoreData& d) { return d.points.count("refused"); }), 0u);
}

TEST(DevServerTest, StartFailsOnABadAddressAndStopsIdempotently) {
  Options opt;
  opt.host = "not-an-address";
  DevServer server(opt);
  std::string error;
  EXPECT_FALSE(server.Start(&error));
  EXPECT_NE(error.find("not-an-address"), std::string::npos);
  server.Stop();
  server.Stop();
}

}  // namespace
}  // namespace vorn::dev
