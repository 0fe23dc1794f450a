// The devserver stays available to a client that behaves when others do
// not: connections that fill its descriptors, hold slots with a packet now
// and then, or never read their answers, and updates that pile up backups.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/wire.h"
#include "devserver/dev_server.h"
#include "devserver/points.h"
#include "devserver/status.h"
#include "records/record_codec.h"
#include "records/record_forms.h"
#include "support/child_process.h"
#include "support/dev_fixture.h"

namespace vorn::dev {
namespace {

using std::chrono::milliseconds;
using testing::RawClient;
using testing::StartDevServer;

bool Served(RawClient& c, milliseconds timeout = RawClient::kTimeout) {
  if (!c.SendRequest(Cmd::kPerformanceCheck, 0)) return false;
  auto answer = c.ReadAnswer(timeout);
  return answer && !answer->empty() && answer->back().header.status == 0;
}

#ifndef _WIN32
// The executable with a small descriptor limit: 400 clients take every
// descriptor it has (a socket and a waker each), and once they leave it
// serves again, without a connection having to be accepted first.
TEST(ServerBoundsTest, ServesAgainOnceClientsLeaveItsDescriptorLimit) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens descriptors of its own (its check of an
  // object's type tests the memory through a pipe): at the limit that check
  // fails and ends the program, so the limit cannot be reached under it.
  GTEST_SKIP() << "the sanitizers need descriptors of their own at the limit";
#endif
  testing::ChildProcess server;
  ASSERT_TRUE(
      server.Start("/bin/sh", {"-c", "ulimit -n 64 && exec \"$0\" --port 0", DEVSERVER_PATH}));
  std::string line;
  ASSERT_TRUE(server.ReadLine(&line));
  const auto colon = line.rfind(':');
  ASSERT_NE(colon, std::string::npos) << line;
  const auto port = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));

  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < 400; ++i) crowd.push_back(std::make_unique<RawClient>(port));
  RawClient waiting(port);
  EXPECT_FALSE(Served(waiting, milliseconds(500))) << "the limit was not reached";

  // (The one that waited is answered later or closed, as the last free
  // descriptors allowed: a connection without its waker is refused.)
  crowd.clear();
  RawClient after(port);
  EXPECT_TRUE(Served(after));
}
#endif

// A client that sends a packet now and then, or just sits there, gives its
// slot to a new client once it has been quiet a while; a connection that is
// busy answering (here: held by a stall) keeps its slot.
TEST(ServerBoundsTest, QuietConnectionsGiveTheirSlotsToNewOnes) {
  Options opt;
  opt.max_connections = 2;
  opt.idle_timeout = std::chrono::minutes(1);
  opt.evict_quiet_after = milliseconds(500);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  RawClient busy(server->port());
  RawClient quiet(server->port());
  ASSERT_TRUE(Served(quiet));
  server->StallNextUntilReleased();
  ASSERT_TRUE(busy.SendRequest(Cmd::kPerformanceCheck, 0));
  ASSERT_TRUE(
      server->WaitForCounters([](const CounterSnapshot& c) { return c.by_command[0x47] == 2; }));

  RawClient at_once(server->port());  // nobody has been quiet long enough
  EXPECT_TRUE(at_once.WaitForClose());
  std::this_thread::sleep_for(opt.evict_quiet_after + milliseconds(100));
  RawClient newcomer(server->port());
  EXPECT_TRUE(Served(newcomer));
  EXPECT_TRUE(quiet.WaitForClose());
  server->ReleaseStall();
  auto stalled = busy.ReadAnswer();
  EXPECT_TRUE(stalled && stalled->back().header.status == 0);
  EXPECT_EQ(server->counters().connections_evicted, 1u);
}

// GetImageRTValueList of the image point "i" named `times` times: an answer
// of 10 kB a name.
std::vector<uint8_t> ImageListBody(size_t times) {
  std::vector<uint8_t> body(times * 3);
  WireWriter w(body.data(), body.size());
  for (size_t i = 0; i < times; ++i) w.Str("i");
  return body;
}

// Clients that ask for big answers and never read them: past the bound on
// unsent answers they are dropped (each after a second of taking nothing),
// and a client that reads is served meanwhile.
TEST(ServerBoundsTest, AnswersNobodyReadsAreBoundedInTotal) {
#ifdef _WIN32
  // Winsock has no per-call flag to send without blocking, and the socket
  // cannot be made non-blocking while its reader waits on it: a send to a
  // client that reads nothing blocks inside the call there.
  GTEST_SKIP() << "a send to a client that reads nothing cannot be bounded on Winsock yet";
#endif
  Options opt;
  opt.max_unsent_bytes = size_t{24} << 20;
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  server->store().Locked([](StoreData& d) {
    ImageRecord r;
    r.time = 1;
    r.data.assign(kImageBytes, 0x5A);
    AddValue(d.image_points["i"], r);
  });
  constexpr size_t kNames = 2000;  // 20 MB an answer: one fits the bound, two do not
  std::vector<std::unique_ptr<RawClient>> sleepers;
  for (int i = 0; i < 4; ++i) {
    sleepers.push_back(std::make_unique<RawClient>(server->port()));
    ASSERT_TRUE(
        sleepers.back()->SendRequest(Cmd::kGetImageRTValueList, kNames, ImageListBody(kNames)));
  }
  RawClient reader(server->port());
  ASSERT_TRUE(reader.SendRequest(Cmd::kGetImageRTValueList, kNames, ImageListBody(kNames)));
  auto answer = reader.ReadAnswer(milliseconds(30000));
  ASSERT_TRUE(answer);
  size_t records = 0;
  for (const auto& p : *answer) records += p.header.count;
  EXPECT_EQ(records, kNames);
  EXPECT_GE(server->counters().connections_unread_dropped, 1u);
}

// Every update of a point's extend data keeps a backup of the one before:
// the backups take room in the store's bound, and an update past it is
// refused with nothing changed.
TEST(ServerBoundsTest, ExtendDataBackupsCountTowardTheStoreBound) {
  Options opt;
  opt.max_store_bytes = 10 * sizeof(PointExtendBackUpData);
  auto server = StartDevServer(opt);
  ASSERT_TRUE(server);
  server->store().Locked([](StoreData& d) { d.config.numeric_points["p"] = {}; });
  RawClient client(server->port());
  auto update = [&](uint32_t n) {
    PointExtendData e{};
    e.extra3 = n;
    std::vector<uint8_t> body(kMaxBodySize);
    WireWriter w(body.data(), body.size());
    w.Str("p");
    EncodeRecord(kExtendDataForm, &e, w);
    body.resize(w.size());
    auto answer = client.Call(Cmd::kCreateOrUpdatePointExtendData, 1, body);
    return answer ? answer->back().header.status : INT16_MIN;
  };
  int refused_at = 0;
  for (uint32_t n = 1; n <= 20 && refused_at == 0; ++n) {
    const int16_t status = update(n);
    if (status == kStatusStoreFull) refused_at = static_cast<int>(n);
    if (status != 0 && status != kStatusStoreFull) FAIL() << "status " << status;
  }
  // The first update keeps no backup; ten backups fill the bound.
  EXPECT_EQ(refused_at, 12);
  // What is kept is the last update that was taken.
  std::vector<uint8_t> name(3);
  WireWriter(name.data(), name.size()).Str("p");
  auto search = client.Call(Cmd::kSearchPointExtendData, 1, name);
  ASSERT_TRUE(search && search->back().header.status == 0);
  PointExtendData kept{};
  WireReader r(search->back().body.data(), search->back().body.size());
  ASSERT_TRUE(DecodeRecord(kExtendDataForm, r, &kept));
  EXPECT_EQ(kept.extra3, 11u);
}

}  // namespace
}  // namespace vorn::dev
