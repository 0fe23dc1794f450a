// Streamed writes that cannot be delivered: waiting in the send buffer,
// dropped or spilled to cache files, replayed by the cache thread, kept over
// a stop. Byte order on the wire against the scripted peer; what arrives in
// the end against a devserver that is stopped and started again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/status.h"
#include "platform/files.h"
#include "support/restartable_server.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "transport/cache_files.h"
#include "transport/proxy.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBaseTime = 1700000000;

std::vector<NumericValue> Numbered(uint32_t first, uint32_t n) {
  std::vector<NumericValue> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    v[i] = NumericValue{kBaseTime + first + i, static_cast<double>(first + i), 0};
  }
  return v;
}

// The bytes of one SendSinglePoint packet with values first .. first+n-1.
std::vector<uint8_t> SinglePointPacket(const std::string& name, uint32_t first, uint32_t n) {
  std::vector<NumericValue> values = Numbered(first, n);
  std::vector<uint8_t> body = BuildBody([&](WireWriter& w) {
    w.Str(name);
    for (const NumericValue& v : values) {
      w.U32(v.time);
      w.F64(v.value);
      w.U16(v.status);
    }
  });
  return MakePacket(static_cast<uint8_t>(Cmd::kSendSinglePoint), static_cast<uint16_t>(n), 0, 0,
                    body, 0);
}

// The request that confirms a replayed file: PerformanceCheck, no body.
std::vector<uint8_t> Confirmation() {
  return MakePacket(static_cast<uint8_t>(Cmd::kPerformanceCheck), 1, 0, 0, {}, 1);
}

// Written private to the user, as the library writes its files.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The files of the directory that hold or held cache data: every name with
// ".cache" in it (the directory's lock file on Windows is not one of them).
std::vector<std::string> CacheFileNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.find(".cache") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int32_t Write(uint32_t key, const char* point, uint32_t first, uint32_t n) {
  std::vector<NumericValue> values = Numbered(first, n);
  return SendSinglePoint(key, point, values.data(), static_cast<uint16_t>(n));
}

// A request makes the proxy find out that the server has gone; afterwards
// it is disconnected (the server's port refuses until the next start).
void NoticeServerGone(uint32_t key) {
  PerformanceInfo info[1];
  int32_t count = 0;
  EXPECT_NE(PerformanceCheck(key, info, 1, &count), VORN_OK);
  EXPECT_EQ(IsConnected(key), 0);
}

// The values a run stored for a point, in the order they arrived.
// The host's own PerformanceCheck: its answer confirms that the server read
// every streamed write before it, so none of them is sent again after a loss.
void Confirm(uint32_t key) {
  PerformanceInfo info[64];
  int32_t count = 0;
  EXPECT_EQ(PerformanceCheck(key, info, 64, &count), VORN_OK);
}

std::vector<double> Arrived(RestartableServer& server, const std::string& point) {
  std::vector<double> out;
  for (auto& run : server.NumericRuns()) {
    auto it = run.find(point);
    if (it == run.end()) continue;
    std::vector<dev::ValueRecord> h = it->second.history;
    std::stable_sort(h.begin(), h.end(),
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    for (const auto& r : h) out.push_back(r.value);
  }
  return out;
}

std::vector<double> Range(uint32_t first, uint32_t n) {
  std::vector<double> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = first + i;
  return v;
}

// Holds an exclusive lock on a file, as a purge or a replayer does: the
// proxy's replay then waits for it.
class FileLock {
 public:
  FileLock(const std::string& dir, const std::string& name) {
    platform::DirectoryState state;
    platform::Directory d = platform::Directory::Open(dir, false, &state);
    platform::Trust trust;
    bool gone = false;
    file_ = d.OpenFile(name, &trust, &gone);
    EXPECT_TRUE(file_.TryLockExclusive());
  }
  void Release() { file_.Close(); }

 private:
  platform::File file_;
};

TEST(CacheFilesOnTheWire, AWaitingFileHoldsWritesBackAndRequestsLeaveThemInPlace) {
  TempDir dir;
  std::vector<uint8_t> old_packet = SinglePointPacket("old", 100, 2);
  std::string file = dir.File("1000.cache");
  WriteFile(file, old_packet);
  FileLock lock(dir.path(), "1000.cache");  // the file cannot be replayed for now

  ScriptedPeer peer;
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 10), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);

  // Connected, but a cache file waits: the writes go to a cache file behind it.
  EXPECT_EQ(Write(key, "p", 1, 1), VORN_E_TRANSPORT);
  // A request goes out at once and leaves the waiting writes where they are.
  std::vector<NumericValue> update = Numbered(2, 1);
  EXPECT_EQ(UpdatePointData(key, "p", update.data(), 1), VORN_OK);
  EXPECT_EQ(Write(key, "p", 3, 1), VORN_E_TRANSPORT);
  ASSERT_EQ(peer.Packets().size(), 1u);

  lock.Release();
  ASSERT_TRUE(WaitUntil([&] { return HoldsNoCacheFiles(dir.path()); }))
      << "the cache thread replays";
  EXPECT_EQ(Write(key, "p", 4, 1), VORN_OK);
  ASSERT_TRUE(peer.WaitForPackets(7));
  std::vector<uint8_t> update_packet = SinglePointPacket("p", 2, 1);
  update_packet[0] = static_cast<uint8_t>(Cmd::kUpdatePointData);
  // The old file first, confirmed, then the file of the waiting writes,
  // confirmed, then the new one.
  EXPECT_EQ(peer.RawStream(0),
            Concat({update_packet, old_packet, Confirmation(), SinglePointPacket("p", 1, 1),
                    SinglePointPacket("p", 3, 1), Confirmation(), SinglePointPacket("p", 4, 1)}));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST(CacheFilesOnTheWire, FilesGoByNumberAndAFailedReplayIsSentAgainWhole) {
  TempDir dir;
  // "10" sorts before "9" by name; the numbers decide.
  std::vector<uint8_t> nine = Concat({SinglePointPacket("a", 0, 3), SinglePointPacket("a", 3, 3)});
  std::vector<uint8_t> ten = SinglePointPacket("a", 6, 3);
  WriteFile(dir.File("10.cache"), ten);
  WriteFile(dir.File("9.cache"), nine);

  ScriptedPeer peer;
  // The connection dies before the first file is confirmed: whether the
  // server read it is unknown, so it stays.
  peer.AddStep({CloseConnection()});
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 10), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  ASSERT_TRUE(WaitUntil([&] { return CacheFileNames(dir.path()).empty(); }));
  ASSERT_TRUE(peer.WaitForPackets(2 + 1 + 2 + 1 + 1 + 1));
  EXPECT_EQ(peer.RawStream(0), Concat({nine, Confirmation()}));
  EXPECT_EQ(peer.RawStream(1), Concat({nine, Confirmation(), ten, Confirmation()}));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST(CacheFilesOnTheWire, AStopBehindWaitingFilesMakesTheBufferTheNewestFile) {
  TempDir dir;
  std::string file = dir.File("1000.cache");
  WriteFile(file, SinglePointPacket("old", 0, 1));
  FileLock lock(dir.path(), "1000.cache");
  ScriptedPeer peer;
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 10), VORN_OK);
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  EXPECT_EQ(Write(key, "p", 1, 2), VORN_E_TRANSPORT);
  // Connected, but sending now would put these writes before the older file.
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  std::vector<std::string> names = CacheFileNames(dir.path());
  ASSERT_EQ(names.size(), 2u);
  uint32_t number = 0;
  ASSERT_TRUE(ParseCacheFileName(names[0] == "1000.cache" ? names[1] : names[0], &number));
  EXPECT_GT(number, 1000u);
  EXPECT_EQ(ReadFile(CacheFilePath(dir.path(), number)), SinglePointPacket("p", 1, 2));
  EXPECT_TRUE(peer.Packets().empty());
}

TEST(CacheFilesOnTheWire, AReplayNeverInterleavesWithRequestsOfOtherThreads) {
  TempDir dir;
  // A file of 1 MiB in many packets, replayed while another thread sends
  // requests on the same connection.
  std::vector<uint8_t> file;
  for (uint32_t i = 0; i < 40; ++i) {
    std::vector<uint8_t> p = SinglePointPacket("r", i * 1699, 1699);
    file.insert(file.end(), p.begin(), p.end());
  }
  WriteFile(dir.File("7.cache"), file);
  ScriptedPeer peer;
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 1, dir.path().c_str(), 10), VORN_OK);
  std::atomic<bool> go{false};
  std::thread requests([&] {
    while (!go) std::this_thread::yield();
    std::vector<NumericValue> v = Numbered(0, 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(UpdatePointData(key, "q", v.data(), 1), VORN_OK);
  });
  ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
  go = true;
  requests.join();
  ASSERT_TRUE(WaitUntil([&] { return CacheFileNames(dir.path()).empty(); }));
  ASSERT_TRUE(peer.WaitForPackets(40 + 1 + 50));
  EXPECT_EQ(peer.Connections(), 1u) << "the stream stayed whole";
  // The file's packets and its confirmation stand together.
  std::vector<Packet> packets = peer.Packets();
  auto first = std::find_if(packets.begin(), packets.end(), [](const Packet& p) {
    return p.header.command == static_cast<uint8_t>(Cmd::kSendSinglePoint);
  });
  ASSERT_LE(first + 41, packets.end());
  for (auto it = first; it != first + 40; ++it) {
    EXPECT_EQ(it->header.command, static_cast<uint8_t>(Cmd::kSendSinglePoint));
  }
  EXPECT_EQ((first + 40)->header.command, static_cast<uint8_t>(Cmd::kPerformanceCheck));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST(CacheFilesOnTheWire, WithCachingOffCacheFilesHoldNothingBack) {
  TempDir dir;
  WriteFile(dir.File("5.cache"), SinglePointPacket("x", 0, 1));
  ScriptedPeer peer;
  for (uint8_t use_cache : {0, 1}) {
    // Caching off: the flag is 0, or no directory is named.
    uint32_t key = 0;
    ASSERT_EQ(InitCommunicationKey(&key, use_cache, use_cache ? "" : dir.path().c_str(), 10),
              VORN_OK);
    ASSERT_EQ(ConnectToServer(key, "127.0.0.1", peer.port()), VORN_OK);
    EXPECT_EQ(Write(key, "p", 0, 1), VORN_OK);
    EXPECT_EQ(DisposeKey(key), VORN_OK);
  }
  ASSERT_TRUE(peer.WaitForPackets(2));
  EXPECT_EQ(CacheFileNames(dir.path()), std::vector<std::string>{"5.cache"});
}

class RestartTest : public ::testing::Test {
 protected:
  explicit RestartTest(dev::Options options = {}) : server_(std::move(options)) {}
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  uint32_t Connect(uint8_t use_cache, const std::string& dir, uint32_t cap_mib) {
    uint32_t key = 0;
    EXPECT_EQ(InitCommunicationKey(&key, use_cache, dir.c_str(), cap_mib), VORN_OK);
    EXPECT_EQ(ConnectToServer(key, "127.0.0.1", server_.port()), VORN_OK);
    return key;
  }
  void StopServer(uint32_t key) {
    server_.Stop();
    NoticeServerGone(key);
  }
  void RestartServer(uint32_t key) {
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(key) == 1; }));
  }
  // Waits until the running server holds `n` values of the point.
  bool WaitForValues(const std::string& point, size_t n) {
    return WaitUntil([&] { return Arrived(server_, point).size() >= n; });
  }

  RestartableServer server_;
};

TEST_F(RestartTest, ADisconnectedWriteWaitsAndLeavesWithTheNextOne) {
  uint32_t key = Connect(0, "", 0);
  EXPECT_EQ(Write(key, "p", 0, 5), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 5));
  Confirm(key);
  StopServer(key);
  EXPECT_EQ(Write(key, "p", 5, 5), VORN_E_TRANSPORT);
  RestartServer(key);
  EXPECT_EQ(Write(key, "p", 10, 5), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 15));
  EXPECT_EQ(Arrived(server_, "p"), Range(0, 15));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST_F(RestartTest, WritesSentButNotConfirmedGoAgainAfterALoss) {
  // The server reads the first write and goes away before any confirmation:
  // the write that returned 0 is sent again, ahead of the newer ones.
  uint32_t key = Connect(0, "", 0);
  EXPECT_EQ(Write(key, "p", 0, 5), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 5));
  StopServer(key);
  EXPECT_EQ(Write(key, "p", 5, 5), VORN_E_TRANSPORT);
  RestartServer(key);
  EXPECT_EQ(Write(key, "p", 10, 5), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 20));
  std::vector<double> expected = Range(0, 5);
  for (double v : Range(0, 15)) expected.push_back(v);
  EXPECT_EQ(Arrived(server_, "p"), expected);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST_F(RestartTest, WritesTheServerNeverStoredGoAgainWhenItGoesAway) {
  // This run takes streamed writes in and loses them, as a server that goes
  // away before storing what it read; it never answers a confirmation.
  server_.Stop();
  ASSERT_TRUE(server_.Start([](dev::DevServer& d) {
    d.handlers().Register(Cmd::kSendSinglePoint,
                          [](dev::Session&, const dev::Request&, dev::Reply&) {});
    d.StallNextUntilReleased();
  }));
  uint32_t key = Connect(0, "", 0);
  EXPECT_EQ(Write(key, "p", 0, 5), VORN_OK);
  ASSERT_TRUE(server_.server()->WaitForCounters(
      [](const dev::CounterSnapshot& c) { return c.packets_received >= 1; }));
  StopServer(key);
  EXPECT_EQ(Write(key, "p", 5, 5), VORN_E_TRANSPORT);
  RestartServer(key);
  EXPECT_EQ(Write(key, "p", 10, 5), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 15));
  EXPECT_EQ(Arrived(server_, "p"), Range(0, 15));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

// Packets of 1699 values to a 1-character point: 14 + 1 + 1699 * 14 bytes.
constexpr uint32_t kFull = 1699;
constexpr uint32_t kFullPacket = 14 + 1 + kFull * 14;
constexpr uint32_t kPacketsPerBuffer = kSendBufferSize / kFullPacket;  // 44

TEST_F(RestartTest, CachingOffDropsTheWaitingWritesOnceTheBufferWouldOverflow) {
  uint32_t key = Connect(0, "", 0);
  StopServer(key);
  // One packet more than the buffer holds: the first 44 are dropped for it.
  for (uint32_t i = 0; i <= kPacketsPerBuffer; ++i) {
    ASSERT_EQ(Write(key, "p", i * kFull, kFull), VORN_E_TRANSPORT);
  }
  RestartServer(key);
  uint32_t next = (kPacketsPerBuffer + 1) * kFull;
  EXPECT_EQ(Write(key, "p", next, 1), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", kFull + 1));
  EXPECT_EQ(Arrived(server_, "p"), Range(kPacketsPerBuffer * kFull, kFull + 1));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST_F(RestartTest, CachingOnSpillsNumberedFilesAndReplaysThemInOrder) {
  TempDir dir;
  uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  uint32_t key = Connect(1, dir.path(), 100);
  uint32_t after = static_cast<uint32_t>(std::time(nullptr));
  StopServer(key);
  // Two files' worth and a bit: two full files, the rest in the file being
  // filled.
  uint32_t packets = 2 * kPacketsPerBuffer + 3;
  for (uint32_t i = 0; i < packets; ++i) {
    ASSERT_EQ(Write(key, "p", i * kFull, kFull), VORN_E_TRANSPORT);
  }
  std::vector<std::string> names = CacheFileNames(dir.path());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(ReadFile(dir.path() + "/" + names[2]).size(), 3 * kFullPacket) << names[2];
  names.pop_back();
  uint32_t first = 0, second = 0;
  ASSERT_TRUE(ParseCacheFileName(names[0], &first) && ParseCacheFileName(names[1], &second));
  if (first > second) std::swap(first, second);
  // Numbered from the construction time of the proxy, one up per file.
  EXPECT_GE(first, before);
  EXPECT_LE(first, after);
  EXPECT_EQ(second, first + 1);
  // A file holds exactly the packets the buffer held: 44 whole packets.
  std::vector<uint8_t> bytes = ReadFile(CacheFilePath(dir.path(), first));
  ASSERT_EQ(bytes.size(), kPacketsPerBuffer * kFullPacket);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + kFullPacket),
            SinglePointPacket("p", 0, kFull));

  RestartServer(key);
  ASSERT_TRUE(WaitUntil([&] { return CacheFileNames(dir.path()).empty(); }));
  uint32_t next = packets * kFull;
  EXPECT_EQ(Write(key, "p", next, 1), VORN_OK) << "no file left: the buffer goes out";
  ASSERT_TRUE(WaitForValues("p", next + 1));
  EXPECT_EQ(Arrived(server_, "p"), Range(0, next + 1));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

// Every cache file holds whole packets of the given commands and fits the
// send buffer.
void ExpectWholePackets(const std::string& dir, std::initializer_list<Cmd> commands) {
  for (const std::string& name : CacheFileNames(dir)) {
    std::vector<uint8_t> bytes = ReadFile(dir + "/" + name);
    EXPECT_LE(bytes.size(), kSendBufferSize) << name;
    size_t at = 0;
    while (at + kHeaderSize <= bytes.size()) {
      PacketHeader h = DecodeHeader(bytes.data() + at);
      EXPECT_NE(std::find(commands.begin(), commands.end(), static_cast<Cmd>(h.command)),
                commands.end());
      ASSERT_GE(h.length, kHeaderSize) << name << " at " << at;
      at += h.length;
    }
    EXPECT_EQ(at, bytes.size()) << name << " ends inside a packet";
  }
}

TEST_F(RestartTest, HugeWritesWhileAwayNeverOverrunTheBuffer) {
  TempDir dir;
  uint32_t key = Connect(1, dir.path(), 4096);
  StopServer(key);
  // 60,000 records whose 199-character names make each one a byte longer on
  // the wire than the estimate counts, and 300 images of 10,000 bytes.
  constexpr uint32_t kRecords = 60000;
  std::vector<MultiPointValue> records(kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) {
    std::memset(records[i].name, 'a' + i % 26, VORN_NAME_SIZE - 1);
    records[i].value = NumericValue{kBaseTime + i, static_cast<double>(i), 0};
  }
  EXPECT_EQ(SendMultiPointBigData(key, records.data(), kRecords), VORN_E_TRANSPORT);
  constexpr uint16_t kImages = 300;
  std::vector<MultiImagePointValue> images(kImages);
  for (uint16_t i = 0; i < kImages; ++i) {
    std::snprintf(images[i].name, sizeof images[i].name, "camera");
    images[i].value.time = kBaseTime + i;
    images[i].value.data[0] = static_cast<uint8_t>(i);
  }
  EXPECT_EQ(SendMultiImagePoint(key, images.data(), kImages), VORN_E_TRANSPORT);
  EXPECT_GE(CacheFileNames(dir.path()).size(), 15u);
  ExpectWholePackets(dir.path(), {Cmd::kSendMultiPoint, Cmd::kSendMultiImagePoint});

  RestartServer(key);
  ASSERT_TRUE(
      WaitUntil([&] { return SendData(key, nullptr, 0) == VORN_OK; }, std::chrono::seconds(30)));
  ASSERT_TRUE(WaitUntil([&] {
    return server_.server()->store().Locked(
        [](dev::StoreData& d) { return d.arrivals >= kRecords + kImages; });
  }));
  server_.server()->store().Locked([&](dev::StoreData& d) {
    EXPECT_EQ(d.arrivals, kRecords + kImages) << "each value once";
    const auto& a = d.points.at(std::string(VORN_NAME_SIZE - 1, 'a')).history;
    ASSERT_EQ(a.size(), kRecords / 26 + 1);
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].value, 26.0 * k);
    EXPECT_EQ(d.image_points.at("camera").history.size(), kImages);
  });
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST_F(RestartTest, AStopKeepsUndeliverableWritesForTheNextRun) {
  TempDir dir;
  uint32_t key = Connect(1, dir.path(), 100);
  EXPECT_EQ(Write(key, "p", 0, 3), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 3));
  Confirm(key);
  StopServer(key);
  EXPECT_EQ(Write(key, "p", 3, 3), VORN_E_TRANSPORT);
  // Disposing of the key while disconnected: the waiting bytes become the
  // newest cache file instead of being lost.
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  ASSERT_EQ(CacheFileNames(dir.path()).size(), 1u);

  // A later proxy on the same directory replays it once it connects.
  ASSERT_TRUE(server_.Start());
  uint32_t later = Connect(1, dir.path(), 100);
  ASSERT_TRUE(WaitUntil([&] { return CacheFileNames(dir.path()).empty(); }));
  EXPECT_EQ(Write(later, "p", 6, 1), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 7));
  EXPECT_EQ(Arrived(server_, "p"), Range(0, 7));
  EXPECT_EQ(DisposeKey(later), VORN_OK);
}

TEST_F(RestartTest, AFileInProgressOfADeadWriterIsReplayedInItsPlaceAndATornTailSetAside) {
  // A writer died while filling 2.cache.part: its lock went with it, and
  // its last packet is cut short. Its whole packets go between 1 and 3.
  TempDir dir;
  std::vector<uint8_t> torn = SinglePointPacket("p", 6, 3);
  torn.resize(torn.size() - 5);
  WriteFile(dir.File("1.cache"), SinglePointPacket("p", 0, 3));
  WriteFile(dir.File("2.cache.part"), Concat({SinglePointPacket("p", 3, 3), torn}));
  WriteFile(dir.File("3.cache"), SinglePointPacket("p", 9, 3));
  uint32_t key = Connect(1, dir.path(), 100);
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(dir.File("3.cache")); }));
  EXPECT_EQ(CacheFileNames(dir.path()), std::vector<std::string>{"2.cache.bad"});
  EXPECT_EQ(ReadFile(dir.File("2.cache.bad")), torn) << "the torn tail, kept";
  EXPECT_EQ(Write(key, "p", 12, 1), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 10));
  std::vector<double> expected = Range(0, 6);
  for (double v : Range(9, 4)) expected.push_back(v);
  EXPECT_EQ(Arrived(server_, "p"), expected);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST_F(RestartTest, AWriteTheCacheCannotKeepIsRefusedAndNothingKeptIsLost) {
  TempDir dir;
  // A file where the cache directory should be: no cache file can be written.
  WriteFile(dir.path() + "/blocked", {1});
  uint32_t key = Connect(1, dir.path() + "/blocked/cache", 100);
  EXPECT_EQ(Write(key, "p", 0, kFull), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", kFull));
  Confirm(key);
  StopServer(key);
  // Kept means in a cache file: while the server is away, a write that
  // cannot reach one is refused at once, and nothing of it waits in memory.
  for (uint32_t i = 1; i < 3; ++i) {
    EXPECT_EQ(Write(key, "p", i * kFull, kFull), VORN_E_NOT_KEPT);
  }
  std::vector<uint8_t> ready = SinglePointPacket("p", 0, 200);
  EXPECT_EQ(SendData(key, ready.data(), static_cast<uint32_t>(ready.size())), VORN_E_NOT_KEPT);
  char report[1024];
  ASSERT_EQ(VornGetStatistics(key, report, sizeof report), VORN_OK);
  EXPECT_NE(std::string(report).find("\"values_not_kept\":" + std::to_string(2 * kFull + 200)),
            std::string::npos)
      << report;
  RestartServer(key);
  EXPECT_EQ(Write(key, "p", 3 * kFull, 1), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", kFull + 1));
  std::vector<double> expected = Range(0, kFull);
  expected.push_back(3 * kFull);
  EXPECT_EQ(Arrived(server_, "p"), expected);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

TEST_F(RestartTest, AWriteRefusedAfterALossInsideItKeepsWhatTheLossPutBack) {
  // The first run reads a write and loses it, never answering its
  // confirmation, and then goes away unnoticed: the next write finds the loss
  // only while it makes room, which puts the lost bytes back in front of its
  // own. No cache file can be written, so that write is refused; the bytes
  // put back were answered 0 and must stay.
  TempDir dir;
  WriteFile(dir.path() + "/blocked", {1});
  server_.Stop();
  ASSERT_TRUE(server_.Start([](dev::DevServer& d) {
    d.handlers().Register(Cmd::kSendSinglePoint,
                          [](dev::Session&, const dev::Request&, dev::Reply&) {});
    d.StallNextUntilReleased();
  }));
  uint32_t key = Connect(1, dir.path() + "/blocked/cache", 100);
  const uint32_t first = 38 * kFull;  // one call's most, and a confirmation's worth
  EXPECT_EQ(Write(key, "p", 0, first), VORN_OK);
  ASSERT_TRUE(server_.server()->WaitForCounters(
      [](const dev::CounterSnapshot& c) { return c.packets_received >= 1; }));
  server_.Stop();
  EXPECT_EQ(Write(key, "p", first, first), VORN_E_NOT_KEPT);
  RestartServer(key);
  EXPECT_EQ(Write(key, "p", 2 * first, 1), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", first + 1));
  std::vector<double> expected = Range(0, first);
  expected.push_back(2 * first);
  EXPECT_EQ(Arrived(server_, "p"), expected);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

// A devserver that requires a login.
dev::Options LoginMode() {
  dev::Options o;
  o.access = dev::AccessMode::kLogin;
  o.users = {{"alice", "secret"}};
  return o;
}

class LoginGateTest : public RestartTest {
 protected:
  LoginGateTest() : RestartTest(LoginMode()) {}
  // Waits until the running server has answered `n` confirmations.
  bool WaitForConfirmations(uint64_t n) {
    return server_.server()->WaitForCounters([&](const dev::CounterSnapshot& c) {
      return c.by_command[static_cast<uint8_t>(Cmd::kPerformanceCheck)] >= n;
    });
  }
};

TEST_F(LoginGateTest, CacheFilesRefusedBeforeTheLoginStayAndLeaveAfterIt) {
  TempDir dir;
  uint32_t key = Connect(1, dir.path(), 100);
  ASSERT_EQ(Login(key, "alice", "secret"), VORN_OK);
  EXPECT_EQ(Write(key, "p", 0, 3), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 3));
  Confirm(key);
  StopServer(key);
  EXPECT_EQ(Write(key, "p", 3, 3), VORN_E_TRANSPORT);
  EXPECT_EQ(DisposeKey(key), VORN_OK);
  ASSERT_EQ(CacheFileNames(dir.path()).size(), 1u);

  // The next proxy replays before its host logs in: the server refuses the
  // file's writes and the confirmation, so the file stays.
  ASSERT_TRUE(server_.Start());
  uint32_t later = Connect(1, dir.path(), 100);
  ASSERT_TRUE(WaitForConfirmations(2));
  EXPECT_EQ(CacheFileNames(dir.path()).size(), 1u);
  ASSERT_EQ(Login(later, "alice", "secret"), VORN_OK);
  ASSERT_TRUE(WaitUntil([&] { return CacheFileNames(dir.path()).empty(); }));
  ASSERT_TRUE(WaitForValues("p", 6));
  EXPECT_EQ(Arrived(server_, "p"), Range(0, 6));
  EXPECT_EQ(DisposeKey(later), VORN_OK);
}

TEST_F(LoginGateTest, ARefusedReloginKeepsTheProxyDisconnectedAndTheWritesWaiting) {
  uint32_t key = Connect(0, "", 0);
  ASSERT_EQ(Login(key, "alice", "secret"), VORN_OK);
  EXPECT_EQ(Write(key, "p", 0, 3), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 3));
  Confirm(key);
  StopServer(key);
  // A run where the password has changed: every login is refused.
  ASSERT_TRUE(server_.Start([](dev::DevServer& d) {
    d.handlers().Register(Cmd::kLogin, [](dev::Session&, const dev::Request&, dev::Reply& r) {
      r.Fail(dev::kStatusLoginFailed);
    });
  }));
  ASSERT_TRUE(server_.server()->WaitForCounters([](const dev::CounterSnapshot& c) {
    return c.by_command[static_cast<uint8_t>(Cmd::kLogin)] >= 2;
  }));
  EXPECT_EQ(IsConnected(key), 0);
  EXPECT_EQ(Write(key, "p", 3, 3), VORN_E_TRANSPORT);
  // Nothing but logins reached that run.
  dev::CounterSnapshot c = server_.server()->counters();
  EXPECT_EQ(c.packets_received, c.by_command[static_cast<uint8_t>(Cmd::kLogin)]);
  server_.Stop();
  // The password is right again: the proxy logs in and the writes leave.
  RestartServer(key);
  EXPECT_EQ(Write(key, "p", 6, 1), VORN_OK);
  ASSERT_TRUE(WaitForValues("p", 7));
  EXPECT_EQ(Arrived(server_, "p"), Range(0, 7));
  EXPECT_EQ(DisposeKey(key), VORN_OK);
}

}  // namespace
}  // namespace vorn::testing
