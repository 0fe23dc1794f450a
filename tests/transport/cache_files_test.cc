// The cache files on a real temporary directory: names, numbering, the
// start-up scan, spill and purge, the cheap cache-file test, the check of a
// file's packets, permissions and the cap shared by several proxies.
#include "transport/cache_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/child_process.h"
#include "support/os.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using testing::Concat;
using testing::MakePacket;
using testing::TempDir;

// Written private to the user, as the library writes its files.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint32_t> Numbers(CacheFiles& cache) {
  std::vector<uint32_t> out;
  for (const CacheFile& f : cache.ListAndRecount()) out.push_back(f.number);
  return out;
}

// A streamed single-point write of `body_size` body bytes.
std::vector<uint8_t> StreamedPacket(size_t body_size) {
  return MakePacket(static_cast<uint8_t>(Cmd::kSendSinglePoint), 1, 0, 0,
                    std::vector<uint8_t>(body_size, 0x5A), 0);
}

// Moves a directory's change time into the past, as if nothing had happened
// in it for a while.
void AgeDirectory(const std::string& dir) {
  ASSERT_TRUE(testing::SetDirectoryChangeTime(dir, platform::WallClock().sec - 60, 123));
}

TEST(CacheFileNames, PathsAndNumbers) {
  const std::string sep(1, platform::kPathSeparator);
  EXPECT_EQ(CacheFilePath("cache", 1718000000), "cache" + sep + "1718000000.cache");
  // A directory ending with the separator is not given a second one.
  EXPECT_EQ(CacheFilePath("cache" + sep, 7), "cache" + sep + "7.cache");
  // Numbers are written as signed text, as the names have always been.
  EXPECT_EQ(CacheFilePath("d", 0xFFFFFFFBu), "d" + sep + "-5.cache");

  struct Case {
    const char* name;
    bool ok;
    uint32_t number;
  } cases[] = {
      {"1718000000.cache", true, 1718000000},
      {"-5.cache", true, 0xFFFFFFFBu},
      {"0.cache", true, 0},
      {"2147483647.cache", true, 2147483647},
      {".cache", false, 0},
      {"-.cache", false, 0},
      {"+5.cache", false, 0},
      {"12a.cache", false, 0},
      {"2147483648.cache", false, 0},
      {"5.cache.part", false, 0},
      // Only the names the library writes: no leading zeros, no "-0".
      {"0100.cache", false, 0},
      {"-05.cache", false, 0},
      {"-0.cache", false, 0},
      {"00.cache", false, 0},
      {"notes.cache", false, 0},
      {"5.cach", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t number = 0;
    EXPECT_EQ(ParseCacheFileName(c.name, &number), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(number, c.number) << c.name;
    }
  }
}

TEST(CacheFiles, SpillsNumberFromTheFirstNumberUpAndKeepTheBytes) {
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 1000);
  cache.StartupScan();
  for (char c : std::string("abc")) {
    std::string bytes(10 + (c - 'a'), c);
    ASSERT_TRUE(cache.Spill(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size())));
  }
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{1000, 1001, 1002}));
  EXPECT_EQ(ReadFile(dir.path() + "/1001.cache"), std::string(11, 'b'));
  EXPECT_EQ(cache.bytes_cached(), 33u);
  EXPECT_EQ(cache.next_number(), 1003u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(CacheFiles, NeverOverwritesAFileThatWaits) {
  // Another proxy constructed in the same second already wrote 1000 and 1001,
  // and left a temporary name of 1002 behind.
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 1000);
  cache.StartupScan();  // before the other proxy's files appear
  WriteFile(dir.path() + "/1000.cache", "other-1000");
  WriteFile(dir.path() + "/1001.cache", "other-1001");
  WriteFile(dir.path() + "/1002.cache.part", "half");
  const uint8_t mine[] = {1, 2, 3};
  ASSERT_TRUE(cache.Spill(mine, 3));
  EXPECT_EQ(ReadFile(dir.path() + "/1000.cache"), "other-1000");
  EXPECT_EQ(ReadFile(dir.path() + "/1001.cache"), "other-1001");
  EXPECT_EQ(ReadFile(dir.path() + "/1002.cache"), "\x01\x02\x03");
  EXPECT_EQ(cache.next_number(), 1003u);
}

TEST(CacheFiles, StartupScanCountsFilesAndNumbersAfterTheNewest) {
  TempDir dir;
  std::string sub = dir.path() + "/cache";  // created by the scan, one level
  ASSERT_TRUE(fs::create_directory(sub));
  WriteFile(sub + "/5000.cache", std::string(100, 'x'));
  WriteFile(sub + "/5001.cache", std::string(50, 'y'));
  WriteFile(sub + "/readme.txt", std::string(999, 'z'));
  WriteFile(sub + "/other.cache", std::string(999, 'z'));
  fs::create_directory(sub + "/9999.cache");  // not a file
  CacheFiles cache(sub, 100, 1000);
  cache.StartupScan();
  EXPECT_EQ(cache.bytes_cached(), 150u);
  // An earlier run wrote faster than one file a second: ours come after.
  EXPECT_EQ(cache.next_number(), 5002u);

  TempDir fresh;
  CacheFiles made(fresh.path() + "/new", 1, 42);
  made.StartupScan();
  EXPECT_TRUE(fs::is_directory(fresh.path() + "/new"));
  EXPECT_EQ(made.next_number(), 42u);
}

TEST(CacheFiles, FilesAreOrderedByNumberNotByName) {
  TempDir dir;
  for (const char* name : {"10.cache", "9.cache", "100.cache", "-5.cache", "2147483647.cache"}) {
    WriteFile(dir.path() + "/" + name, "p");
  }
  CacheFiles cache(dir.path(), 100, 1);
  // -5 is 4294967291 as the unsigned counter that wrote it: the newest.
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{9, 10, 100, 2147483647u, 4294967291u}));
}

TEST(CacheFiles, CapZeroDeletesTheOldestFileAfterEachSpill) {
  TempDir dir;
  WriteFile(dir.path() + "/10.cache", "old");
  CacheFiles cache(dir.path(), 0, 20);
  cache.StartupScan();
  const uint8_t bytes[] = {7, 7};
  ASSERT_TRUE(cache.Spill(bytes, 2));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{20}));
  ASSERT_TRUE(cache.Spill(bytes, 2));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{21}));
  // Connected or not: a replay that cannot keep up (or is kept from its
  // turn) must not let the directory grow past the cap.
  ASSERT_TRUE(cache.Spill(bytes, 2));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{22}));
}

TEST(CacheFiles, CapOfManyGiBDoesNotWrapAndPurge) {
  // 4096 MiB times 1,048,576 is 2^32: in 32 bits the limit would be 0 and
  // every spill would delete the oldest file.
  for (uint32_t cap : {4096u, 8192u, 0xFFFFFFFFu}) {
    TempDir dir;
    CacheFiles cache(dir.path(), cap, 1);
    cache.StartupScan();
    const uint8_t bytes[] = {1};
    ASSERT_TRUE(cache.Spill(bytes, 1));
    ASSERT_TRUE(cache.Spill(bytes, 1));
    EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{1, 2})) << "cap " << cap;
  }
}

TEST(CacheFiles, CapPurgesOnceTheBytesReachIt) {
  TempDir dir;
  CacheFiles cache(dir.path(), 1, 1);
  cache.StartupScan();
  std::vector<uint8_t> half(kBytesPerMiB / 2, 0xAB);
  ASSERT_TRUE(cache.Spill(half.data(), static_cast<uint32_t>(half.size())));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{1}));
  // Reaching the cap exactly deletes the oldest, one file per spill.
  ASSERT_TRUE(cache.Spill(half.data(), static_cast<uint32_t>(half.size())));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{2}));
  EXPECT_EQ(cache.bytes_cached(), half.size());
}

TEST(CacheFiles, ARemovedDirectoryIsNotOpenedAgainBehindTheHostsBack) {
  // Whoever removed it may have put another directory under its path (one
  // swapped in from elsewhere, with another server's files): it is looked up
  // again only at the next connect.
#ifdef _WIN32
  GTEST_SKIP() << "the folder's names are joined to its path: one removed and made again under "
                  "the same name cannot be told from the one opened (see docs/windows.md)";
#endif
  TempDir dir;
  std::string sub = dir.path() + "/c";
  CacheFiles cache(sub, 10, 3);
  cache.StartupScan();
  fs::remove_all(sub);
  // On Windows the removed folder keeps its name while it is open: nothing
  // can be put there until the key lets go of it.
  std::error_code pending;
  const bool planted = fs::create_directory(sub, pending);
  if (planted) {
    fs::permissions(sub, fs::perms::owner_all);
    WriteFile(sub + "/1.cache", std::string(StreamedPacket(1).size(), 'x'));
  }
  const uint8_t bytes[] = {9};
  EXPECT_FALSE(cache.Spill(bytes, 1));
  EXPECT_TRUE(Numbers(cache).empty()) << "the new directory's file is not taken";
  EXPECT_FALSE(cache.AnyFile());
  EXPECT_NE(cache.refusal().find("removed"), std::string::npos) << cache.refusal();
  EXPECT_FALSE(fs::exists(sub + "/3.cache"));
  cache.StartupScan();
  EXPECT_TRUE(cache.refusal().empty());
  EXPECT_TRUE(cache.Spill(bytes, 1));
  const std::vector<uint32_t> both = {1, 3}, mine = {3};
  EXPECT_EQ(Numbers(cache), planted ? both : mine);
}

TEST(CacheFiles, SpillWhereNoDirectoryCanBeMadeFailsAndCountsNothing) {
  TempDir dir;
  std::string blocked = dir.path() + "/blocked";
  WriteFile(blocked, "a file where the directory should be");
  CacheFiles cache(blocked, 10, 3);
  cache.StartupScan();
  const uint8_t bytes[] = {9};
  EXPECT_FALSE(cache.Spill(bytes, 1));
  EXPECT_EQ(cache.bytes_cached(), 0u);
  EXPECT_EQ(cache.next_number(), 3u);
}

TEST(CachePacketCheck, AcceptsWholeStreamedWritePacketsOnly) {
  std::vector<uint8_t> good = StreamedPacket(30);
  std::vector<uint8_t> wrong_mark = good;
  wrong_mark[1] = 0x4F;
  std::vector<uint8_t> short_length = good;
  short_length[8] = 8;  // the length field, low byte
  short_length[9] = 0;
  std::vector<uint8_t> request =
      MakePacket(static_cast<uint8_t>(Cmd::kGetRTValue), 1, 0, 0, std::vector<uint8_t>(5, 'p'), 1);
  std::vector<uint8_t> flagged_write = good;
  flagged_write[11] = 1;
  // UpdatePointData travels with reply flag 0 but is answered.
  std::vector<uint8_t> update = good;
  update[0] = static_cast<uint8_t>(Cmd::kUpdatePointData);
  std::vector<uint8_t> cut = Concat({good, good});
  cut.resize(cut.size() - 5);
  std::vector<uint8_t> big;
  while (big.size() <= kMaxCacheFileSize) {
    std::vector<uint8_t> p = StreamedPacket(kMaxBodySize);
    big.insert(big.end(), p.begin(), p.end());
  }

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fault;  // nullptr: whole packets
    uint64_t packets;
  } cases[] = {
      {"empty", {}, nullptr, 0},
      {"three writes", Concat({good, good, good}), nullptr, 3},
      {"every streamed write command", {}, nullptr, 0},  // filled below
      {"zero-filled", std::vector<uint8_t>(4096, 0), "a packet without the protocol mark", 0},
      {"truncated last packet", cut, "ends inside a packet body", 1},
      {"cut inside a header", Concat({good, std::vector<uint8_t>(good.begin(), good.begin() + 7)}),
       "ends inside a packet header", 1},
      {"request inside", Concat({good, request, good}), "a request packet (reply flag set)", 1},
      {"write with the reply flag", flagged_write, "a request packet (reply flag set)", 0},
      {"answered command", Concat({good, update}), "a command that is not a streamed write", 1},
      {"wrong mark", Concat({good, wrong_mark}), "a packet without the protocol mark", 1},
      {"length below 12", short_length, "a packet length below 12", 0},
      {"larger than a send buffer", big, "larger than a send buffer", 16},
  };
  for (Cmd c :
       {Cmd::kSendMultiPoint, Cmd::kSendSinglePoint, Cmd::kInitMultiPoint,
        Cmd::kSendMultiStringPoint, Cmd::kSendSingleStringPoint, Cmd::kUpdateStringPointData,
        Cmd::kSendMultiImagePoint, Cmd::kSendSingleImagePoint, Cmd::kUpdateImagePointData}) {
    std::vector<uint8_t> p = good;
    p[0] = static_cast<uint8_t>(c);
    cases[2].bytes.insert(cases[2].bytes.end(), p.begin(), p.end());
    ++cases[2].packets;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachePacketWalk walk = WalkCachePackets(c.bytes.data(), c.bytes.size());
    EXPECT_STREQ(walk.fault, c.fault);
    EXPECT_EQ(walk.packets, c.packets);
    // Fed a byte at a time, as a file read in chunks may split anything.
    CachePacketCheck check;
    for (uint8_t b : c.bytes) {
      if (!check.Feed(&b, 1)) break;
    }
    check.Finish();
    EXPECT_STREQ(check.fault(), c.fault);
    EXPECT_EQ(check.packets(), c.packets);
  }
}

TEST(CacheFiles, TheCapCountsTheFilesOfEveryProxyInTheDirectory) {
  // Two proxies constructed in the same second, both disconnected, writing
  // 300 KiB files in turn under a 1 MiB cap.
  TempDir dir;
  CacheFiles a(dir.path(), 1, 1000), b(dir.path(), 1, 1000);
  a.StartupScan();
  b.StartupScan();
  std::vector<uint8_t> bytes;
  while (bytes.size() < 300 * 1024) {
    std::vector<uint8_t> p = StreamedPacket(1000);
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  uint32_t size = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE((i % 2 == 0 ? a : b).Spill(bytes.data(), size));
    uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) total += e.file_size();
    // Under the cap, but for the file the spill just wrote.
    EXPECT_LT(total, kBytesPerMiB + size) << "after spill " << i;
  }
  // The oldest went: the newest three remain, numbered 1007 to 1009.
  EXPECT_EQ(Numbers(a), (std::vector<uint32_t>{1007, 1008, 1009}));
}

TEST(CacheFiles, PartFilesOfDeadWritersBecomeCacheFilesAndHeldOnesStay) {
  TempDir dir;
  // A writer killed before its rename left 5.cache.part (and 8.cache.part,
  // killed before it wrote a byte); 6.cache.part is being written right now
  // by a live one, which holds its lock.
  WriteFile(dir.path() + "/5.cache.part", std::string(100, 'x'));
  WriteFile(dir.path() + "/6.cache.part", std::string(100, 'y'));
  WriteFile(dir.path() + "/8.cache.part", "");
  WriteFile(dir.path() + "/notes.cache.part", "not ours to judge");
  platform::DirectoryState state;
  platform::Directory d = platform::Directory::Open(dir.path(), false, &state);
  platform::Trust trust;
  bool gone = false;
  platform::File held = d.OpenFile("6.cache.part", &trust, &gone);
  ASSERT_TRUE(held.is_open());
  ASSERT_TRUE(held.TryLockExclusive());
  CacheFiles cache(dir.path(), 100, 1);
  cache.StartupScan();
  EXPECT_EQ(ReadFile(dir.path() + "/5.cache"), std::string(100, 'x')) << "replayed in its place";
  EXPECT_FALSE(fs::exists(dir.path() + "/5.cache.part"));
  EXPECT_FALSE(fs::exists(dir.path() + "/8.cache.part")) << "nothing in it to replay";
  EXPECT_TRUE(fs::exists(dir.path() + "/6.cache.part"));
  EXPECT_TRUE(fs::exists(dir.path() + "/notes.cache.part"));
  EXPECT_EQ(cache.bytes_cached(), 100u);
  EXPECT_EQ(cache.next_number(), 6u);

  // A dead writer's part whose number is taken meanwhile goes to the next
  // free number above it: its writer's earlier files are all below it.
  WriteFile(dir.path() + "/5.cache.part", std::string(7, 'z'));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(ReadFile(dir.path() + "/6.cache"), std::string(7, 'z'));
  EXPECT_TRUE(fs::exists(dir.path() + "/6.cache.part")) << "its writer still holds it";
}

TEST(CacheFiles, AFileThatFailsTheCheckIsSetAsideAndNeverCounted) {
  TempDir dir;
  WriteFile(dir.path() + "/5.cache", std::string(64, '\0'));
  std::vector<uint8_t> good = StreamedPacket(20);
  WriteFile(dir.path() + "/6.cache", std::string(good.begin(), good.end()));
  CacheFiles cache(dir.path(), 100, 1);
  cache.StartupScan();
  std::vector<CacheFile> files = cache.ListAndRecount();
  ASSERT_EQ(files.size(), 2u);
  uint8_t chunk[16];  // smaller than a packet: the check runs across reads
  bool wait = false;
  EXPECT_FALSE(cache.OpenForReplay(&files[0], chunk, sizeof chunk, &wait).is_open());
  EXPECT_FALSE(wait) << "the files after it need not wait";
  EXPECT_EQ(ReadFile(dir.path() + "/5.cache.bad"), std::string(64, '\0'));
  platform::File in = cache.OpenForReplay(&files[1], chunk, sizeof chunk, &wait);
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(in.Read(chunk, 12), 12) << "left at its first byte";
  EXPECT_EQ(chunk[0], static_cast<uint8_t>(Cmd::kSendSinglePoint));
  in.Close();
  EXPECT_EQ(Numbers(cache), std::vector<uint32_t>{6});
  EXPECT_EQ(cache.bytes_cached(), good.size());
}

// Long enough for the cache-file test to look at the directory again.
void PastRecheck() { std::this_thread::sleep_for(kRecheckInterval + std::chrono::milliseconds(5)); }

TEST(CacheFiles, OneReplayerAtATimeAndTheTurnGoesWithItsProcess) {
  TempDir dir;
  const std::vector<uint8_t> packet = StreamedPacket(10);
  WriteFile(CacheFilePath(dir.path(), 1), std::string(packet.begin(), packet.end()));
  CacheFiles a(dir.path(), 100, 1), b(dir.path(), 100, 1);
  a.StartupScan();
  b.StartupScan();
  std::vector<CacheFile> files;
  ASSERT_TRUE(a.BeginReplay(&files));
  EXPECT_EQ(files.size(), 1u);
  EXPECT_FALSE(b.BeginReplay(&files)) << "another proxy of this process has the turn";
  a.EndReplay();
  ASSERT_TRUE(b.BeginReplay(&files));
  b.EndReplay();

  // A process that has the turn and dies (killed, as a crash or a watchdog
  // ends it): the turn goes with it.
  testing::ChildProcess holder;
  ASSERT_TRUE(holder.Start(REPLAY_TURN_HOLDER_PATH, {dir.path()}));
  std::string line;
  ASSERT_TRUE(holder.ReadLine(&line));
  ASSERT_EQ(line, "holding");
  EXPECT_FALSE(a.BeginReplay(&files)) << "the other process has the turn";
  EXPECT_FALSE(b.BeginReplay(&files));
  holder.Kill();
  ASSERT_TRUE(a.BeginReplay(&files));
  EXPECT_EQ(files.size(), 1u);
  a.EndReplay();
}

TEST(CacheFileTest, SeesItsOwnChangesAtOnce) {
  TempDir dir;
  CacheFiles cache(dir.path(), 0, 1);
  cache.StartupScan();
  EXPECT_FALSE(cache.AnyFile());
  const uint8_t bytes[] = {1};
  ASSERT_TRUE(cache.Spill(bytes, 1));
  EXPECT_TRUE(cache.AnyFile());
  // The purge of a spill (cap 0) removes the oldest file.
  ASSERT_TRUE(cache.Spill(bytes, 1));
  EXPECT_TRUE(cache.AnyFile());
  ASSERT_TRUE(cache.Spill(bytes, 1));
  EXPECT_EQ(Numbers(cache).size(), 1u);
}

TEST(CacheFileTest, SeesFilesOfOtherWritersAndOnlyListsAfterAChange) {
  TempDir dir;
  CacheFiles cache(dir.path(), 10, 1);
  cache.StartupScan();
  AgeDirectory(dir.path());
  EXPECT_FALSE(cache.AnyFile());
  uint64_t listed = cache.listings();
  for (int i = 0; i < 3; ++i) {
    PastRecheck();
    ASSERT_FALSE(cache.AnyFile());
  }
  EXPECT_EQ(cache.listings(), listed) << "an unchanged directory is not listed again";

  // Another process adds a file: the directory's change time moves.
  WriteFile(dir.path() + "/77.cache", "x");
  PastRecheck();
  EXPECT_TRUE(cache.AnyFile());
  // Files that are not cache files never hold writes back.
  fs::remove(dir.path() + "/77.cache");
  WriteFile(dir.path() + "/77.cache.bad", "x");
  WriteFile(dir.path() + "/notes.txt", "x");
  PastRecheck();
  EXPECT_FALSE(cache.AnyFile());
}

TEST(CacheFileTest, DoesNotTrustAChangeTimeTooRecentToBeFinal) {
  // A file added within the same clock tick as the listing leaves the
  // directory's change time as it was. A fresh change time is therefore
  // never trusted.
  TempDir dir;
  CacheFiles cache(dir.path(), 10, 1);
  const platform::TimeStamp now = platform::WallClock();
  ASSERT_TRUE(testing::SetDirectoryChangeTime(dir.path(), now.sec, now.nsec));
  platform::TimeStamp before;
  platform::DirectoryState state;
  ASSERT_TRUE(platform::Directory::Open(dir.path(), false, &state).ChangeTime(&before));
  EXPECT_FALSE(cache.AnyFile());

  WriteFile(dir.path() + "/5.cache", "x");
  ASSERT_TRUE(testing::SetDirectoryChangeTime(dir.path(), before.sec, before.nsec));
  PastRecheck();
  EXPECT_TRUE(cache.AnyFile());
}

TEST(CacheFileTest, NoDirectoryMeansNoFiles) {
  TempDir dir;
  CacheFiles cache(dir.path() + "/missing", 10, 1);
  EXPECT_FALSE(cache.AnyFile());
}

// Whole streamed-write packets of about `size` bytes in all.
std::vector<uint8_t> WholePackets(size_t size) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    std::vector<uint8_t> p = StreamedPacket(std::min<size_t>(size - bytes.size(), 1000));
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  return bytes;
}

TEST(CacheFiles, ThePurgeDeletesOnlyReplayableFilesOldestFirst) {
  // Files that can never be replayed (larger than a spill writes, or not
  // whole packets) count nothing against the cap and are set aside, never
  // deleted; the purge deletes the oldest good files only while the good
  // ones reach the cap. Numbers are ordered as the unsigned counter that
  // wrote them: "-1" is the newest of all.
  constexpr uint64_t kHuge = uint64_t{2} << 30;  // sparse: no disk is spent
  struct Case {
    const char* name;
    std::vector<uint32_t> good;
    std::vector<uint32_t> huge;
    std::vector<uint32_t> zeros;  // a send buffer's worth of zero bytes
    uint32_t cap_mib;
  } cases[] = {
      {"huge newest, big cap", {1000, 1001, 1002, 1003}, {0xFFFFFFFFu}, {}, 100},
      {"huge newest, small cap", {1000, 1001, 1002, 1003}, {0xFFFFFFFFu}, {}, 1},
      {"huge oldest", {1000, 1001, 1002, 1003}, {0}, {}, 1},
      {"huge oldest and newest", {1000, 1001, 1002, 1003}, {5, 0xFFFFFFFEu}, {}, 1},
      {"across the sign of the names",
       {2147483646u, 2147483647u, 2147483648u, 2147483649u},
       {7, 0x80000005u},
       {},
       1},
      {"damaged files among them", {10, 20, 30, 40}, {}, {5, 25, 45}, 1},
      {"only unreplayable files", {}, {3, 0xFFFFFFFFu}, {4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<uint8_t> good = WholePackets(300 * 1024);
    for (uint32_t n : c.good) {
      WriteFile(CacheFilePath(dir.path(), n), std::string(good.begin(), good.end()));
    }
    for (uint32_t n : c.huge) {
      WriteFile(CacheFilePath(dir.path(), n), "");
      fs::resize_file(CacheFilePath(dir.path(), n), kHuge);
    }
    for (uint32_t n : c.zeros) {
      WriteFile(CacheFilePath(dir.path(), n), std::string(kMaxCacheFileSize, '\0'));
    }
    // A proxy constructed before all of them spills while disconnected.
    CacheFiles cache(dir.path(), c.cap_mib, 100);
    cache.StartupScan();
    ASSERT_TRUE(cache.Spill(good.data(), static_cast<uint32_t>(good.size())));
    std::vector<uint32_t> kept = Numbers(cache);
    ASSERT_FALSE(kept.empty());
    const uint32_t spilled = kept.back();
    kept.pop_back();
    // What stays is the newest good files, as many as fit under the cap
    // beside the new one: one more would reach it.
    const uint64_t size = good.size(), cap = uint64_t{c.cap_mib} * kBytesPerMiB;
    size_t fit = 0;
    while (fit < c.good.size() && (fit + 2) * size < cap) ++fit;
    EXPECT_EQ(kept,
              std::vector<uint32_t>(c.good.end() - static_cast<std::ptrdiff_t>(fit), c.good.end()));
    EXPECT_EQ(cache.bytes_cached(), (kept.size() + 1) * size);
    EXPECT_GE(spilled, 100u);
    // The unreplayable ones are all still there, set aside.
    for (uint32_t n : c.huge) {
      EXPECT_EQ(fs::file_size(CacheFilePath(dir.path(), n) + ".bad"), kHuge);
    }
    for (uint32_t n : c.zeros) {
      EXPECT_EQ(fs::file_size(CacheFilePath(dir.path(), n) + ".bad"), kMaxCacheFileSize);
    }
  }
}

TEST(CacheFiles, AFileCutAtAnyByteReplaysTheWholePacketsBeforeTheCut) {
  // Three packets of different lengths, cut at every offset: the whole
  // packets before the cut are what the replay reads, the torn tail is set
  // aside beside the file, and a file with no whole packet is set aside
  // whole. A file in progress left by a dead writer goes the same way.
  std::vector<std::vector<uint8_t>> packets = {StreamedPacket(5), StreamedPacket(0),
                                               StreamedPacket(37)};
  packets[1][0] = static_cast<uint8_t>(Cmd::kSendMultiPoint);
  std::vector<uint8_t> all = Concat({packets[0], packets[1], packets[2]});
  for (const char* suffix : {"", ".part"}) {
    for (size_t cut = 0; cut <= all.size(); ++cut) {
      SCOPED_TRACE(std::string("cut at ") + std::to_string(cut) + suffix);
      TempDir dir;
      std::string bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
      WriteFile(CacheFilePath(dir.path(), 7) + suffix, bytes);
      size_t whole = 0;
      for (const std::vector<uint8_t>& p : packets) {
        if (whole + p.size() <= cut)
          whole += p.size();
        else
          break;
      }
      CacheFiles cache(dir.path(), 100, 1);
      cache.StartupScan();
      std::vector<CacheFile> files = cache.ListAndRecount();
      if (cut == 0 && *suffix != 0) {
        EXPECT_TRUE(files.empty()) << "an empty file in progress holds nothing";
        continue;
      }
      ASSERT_EQ(files.size(), 1u);
      uint8_t chunk[16];
      bool wait = false;
      platform::File in = cache.OpenForReplay(&files[0], chunk, sizeof chunk, &wait);
      EXPECT_FALSE(wait);
      const std::string bad = CacheFilePath(dir.path(), 7) + ".bad";
      if (whole == 0 && cut > 0) {
        EXPECT_FALSE(in.is_open());
        EXPECT_EQ(ReadFile(bad), bytes) << "no whole packet: set aside whole";
        continue;
      }
      ASSERT_TRUE(in.is_open());
      std::string replayed;
      for (long n; (n = in.Read(chunk, sizeof chunk)) > 0;) {
        replayed.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
      }
      EXPECT_EQ(replayed, bytes.substr(0, whole));
      EXPECT_EQ(files[0].size, whole);
      EXPECT_EQ(cache.bytes_cached(), whole);
      if (whole < cut) {
        EXPECT_EQ(ReadFile(bad), bytes.substr(whole)) << "the torn tail, kept";
      } else {
        EXPECT_FALSE(fs::exists(bad));
      }
    }
  }
}

TEST(CacheFiles, WholePacketsBeforeTheFirstBadByteReplayAndTheRestGoesAside) {
  // Where the power went, a file can end in zeros (its size reached the disk
  // before its last bytes did) or in junk (a write in flight), and a hole can
  // even be followed by packets again. The packets before the first bad
  // byte are what the library wrote; everything from it on goes aside.
  std::vector<uint8_t> first = StreamedPacket(20);
  std::vector<uint8_t> second = StreamedPacket(3);
  std::vector<uint8_t> unmarked = StreamedPacket(3);
  unmarked[1] = 0;
  std::vector<uint8_t> request = MakePacket(0x47, 1, 0, 0, {}, 1);
  std::vector<uint8_t> junk(622);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 131 + 7);
  junk[1] = 0x4E;  // a mark by chance: junk can look like a header
  struct Case {
    const char* name;
    std::vector<uint8_t> rest;
  } cases[] = {
      {"zeros", std::vector<uint8_t>(100, 0)},
      {"junk", junk},
      {"zeros, then packets again", Concat({std::vector<uint8_t>(4096, 0), second, second})},
      {"a packet without the mark, then packets", Concat({unmarked, second})},
      {"a request, then packets", Concat({request, second})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<uint8_t> kept = Concat({first, second});
    const std::vector<uint8_t> all = Concat({kept, c.rest});
    WriteFile(CacheFilePath(dir.path(), 3), std::string(all.begin(), all.end()));
    CacheFiles cache(dir.path(), 100, 1);
    cache.StartupScan();
    std::vector<CacheFile> files = cache.ListAndRecount();
    ASSERT_EQ(files.size(), 1u);
    uint8_t chunk[64];
    bool wait = false;
    platform::File in = cache.OpenForReplay(&files[0], chunk, sizeof chunk, &wait);
    ASSERT_TRUE(in.is_open());
    std::string replayed;
    for (long n; (n = in.Read(chunk, sizeof chunk)) > 0;) {
      replayed.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
    }
    EXPECT_EQ(replayed, std::string(kept.begin(), kept.end()));
    EXPECT_EQ(files[0].size, kept.size());
    EXPECT_EQ(cache.bytes_cached(), kept.size());
    EXPECT_EQ(ReadFile(CacheFilePath(dir.path(), 3) + ".bad"),
              std::string(c.rest.begin(), c.rest.end()));
  }
}

}  // namespace
}  // namespace vorn
