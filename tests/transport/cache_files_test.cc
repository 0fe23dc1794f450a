// The cache files on a real temporary directory: names, numbering, the
// start-up scan, spill and purge, and the cheap cache-file test.
#include "transport/cache_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/os.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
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
                            static_cast<uint32_t>(bytes.size()), true));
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
  ASSERT_TRUE(cache.Spill(mine, 3, true));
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

TEST(CacheFiles, CapZeroDeletesTheOldestFileAfterEachSpillWhileDisconnected) {
  TempDir dir;
  WriteFile(dir.path() + "/10.cache", "old");
  CacheFiles cache(dir.path(), 0, 20);
  cache.StartupScan();
  const uint8_t bytes[] = {7, 7};
  ASSERT_TRUE(cache.Spill(bytes, 2, /*disconnected=*/true));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{20}));
  ASSERT_TRUE(cache.Spill(bytes, 2, true));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{21}));
  // While connected the replay empties the directory: nothing is purged.
  ASSERT_TRUE(cache.Spill(bytes, 2, /*disconnected=*/false));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{21, 22}));
}

TEST(CacheFiles, CapOfManyGiBDoesNotWrapAndPurge) {
  // 4096 MiB times 1,048,576 is 2^32: in 32 bits the limit would be 0 and
  // every spill would delete the oldest file.
  for (uint32_t cap : {4096u, 8192u, 0xFFFFFFFFu}) {
    TempDir dir;
    CacheFiles cache(dir.path(), cap, 1);
    cache.StartupScan();
    const uint8_t bytes[] = {1};
    ASSERT_TRUE(cache.Spill(bytes, 1, true));
    ASSERT_TRUE(cache.Spill(bytes, 1, true));
    EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{1, 2})) << "cap " << cap;
  }
}

TEST(CacheFiles, CapPurgesOnceTheBytesReachIt) {
  TempDir dir;
  CacheFiles cache(dir.path(), 1, 1);
  cache.StartupScan();
  std::vector<uint8_t> half(kBytesPerMiB / 2, 0xAB);
  ASSERT_TRUE(cache.Spill(half.data(), static_cast<uint32_t>(half.size()), true));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{1}));
  // Reaching the cap exactly deletes the oldest, one file per spill.
  ASSERT_TRUE(cache.Spill(half.data(), static_cast<uint32_t>(half.size()), true));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{2}));
  EXPECT_EQ(cache.bytes_cached(), half.size());
}

TEST(CacheFiles, SpillRecreatesARemovedDirectory) {
  TempDir dir;
  std::string sub = dir.path() + "/c";
  CacheFiles cache(sub, 10, 3);
  cache.StartupScan();
  fs::remove_all(sub);
  const uint8_t bytes[] = {9};
  EXPECT_TRUE(cache.Spill(bytes, 1, true));
  EXPECT_EQ(Numbers(cache), (std::vector<uint32_t>{3}));
}

TEST(CacheFiles, SpillWhereNoDirectoryCanBeMadeFailsAndCountsNothing) {
  TempDir dir;
  std::string blocked = dir.path() + "/blocked";
  WriteFile(blocked, "a file where the directory should be");
  CacheFiles cache(blocked, 10, 3);
  cache.StartupScan();
  const uint8_t bytes[] = {9};
  EXPECT_FALSE(cache.Spill(bytes, 1, true));
  EXPECT_EQ(cache.bytes_cached(), 0u);
  EXPECT_EQ(cache.next_number(), 3u);
}

// Long enough for the cache-file test to look at the directory again.
void PastRecheck() { std::this_thread::sleep_for(kRecheckInterval + std::chrono::milliseconds(5)); }

TEST(CacheFileTest, SeesItsOwnChangesAtOnce) {
  TempDir dir;
  CacheFiles cache(dir.path(), 0, 1);
  cache.StartupScan();
  EXPECT_FALSE(cache.AnyFile());
  const uint8_t bytes[] = {1};
  ASSERT_TRUE(cache.Spill(bytes, 1, /*disconnected=*/false));
  EXPECT_TRUE(cache.AnyFile());
  // The purge of a spill while disconnected (cap 0) removes the oldest file.
  ASSERT_TRUE(cache.Spill(bytes, 1, /*disconnected=*/true));
  EXPECT_TRUE(cache.AnyFile());
  ASSERT_TRUE(cache.Spill(bytes, 1, true));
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
  WriteFile(dir.path() + "/77.cache.part", "x");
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
  ASSERT_TRUE(platform::DirectoryChangeTime(dir.path(), &before));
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

}  // namespace
}  // namespace vorn
