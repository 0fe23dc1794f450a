// The file being filled: while the server is away every streamed write is
// appended to one open, locked "<number>.cache.part" before it returns, and
// the file is finished (renamed to "<number>.cache") when it is full, when
// the replay wants it, or at stop. Files keep the order of the writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"
#include "transport/cache_files.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of the directory by name, with its content.
std::vector<std::pair<std::string, std::string>> Files(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    out.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool Append(CacheFiles& cache, const std::string& bytes) {
  return cache.Append(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
}

using Listing = std::vector<std::pair<std::string, std::string>>;

TEST(CacheFilling, WritesReachTheFileBeingFilledAtOnceAndLeaveWhenItIsFinished) {
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 500);
  cache.StartupScan();
  EXPECT_FALSE(cache.AnyFile());
  ASSERT_TRUE(Append(cache, "aa"));
  ASSERT_TRUE(Append(cache, "bbb"));
  // On the file system before the call returned: a process killed now
  // leaves them behind. Not a cache file yet, so no replayer sends them.
  EXPECT_EQ(Files(dir.path()), (Listing{{"500.cache.part", "aabbb"}}));
  EXPECT_TRUE(cache.ListAndRecount().empty());
  // But they are cached, and they hold newer writes back.
  EXPECT_EQ(cache.bytes_cached(), 5u);
  EXPECT_TRUE(cache.AnyFile());
  uint64_t files = 0, bytes = 0;
  uint32_t oldest = 0;
  cache.Census(&files, &bytes, &oldest);
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(bytes, 5u);
  EXPECT_GT(oldest, 0u);

  ASSERT_TRUE(cache.FinishFilling());
  EXPECT_EQ(Files(dir.path()), (Listing{{"500.cache", "aabbb"}}));
  EXPECT_FALSE(cache.filling());
  // The next write begins the next file.
  ASSERT_TRUE(Append(cache, "c"));
  EXPECT_EQ(Files(dir.path()), (Listing{{"500.cache", "aabbb"}, {"501.cache.part", "c"}}));
}

TEST(CacheFilling, AFullFileIsFinishedBeforeTheWriteThatWouldPassItsSize) {
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 1);
  cache.StartupScan();
  const std::string first(600 * 1024, 'x'), second(500 * 1024, 'y');
  ASSERT_TRUE(Append(cache, first));
  ASSERT_TRUE(Append(cache, second));
  EXPECT_EQ(Files(dir.path()), (Listing{{"1.cache", first}, {"2.cache.part", second}}));
  // Exactly the largest size still fits one file.
  ASSERT_TRUE(Append(cache, std::string(kMaxCacheFileSize - second.size(), 'z')));
  EXPECT_EQ(fs::file_size(dir.path() + "/2.cache.part"), kMaxCacheFileSize);
}

TEST(CacheFilling, AWholeFileSpilledMeanwhileComesAfterTheFileBeingFilled) {
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 10);
  cache.StartupScan();
  ASSERT_TRUE(Append(cache, "older"));
  const uint8_t newer[] = {'n'};
  ASSERT_TRUE(cache.Spill(newer, 1));
  EXPECT_EQ(Files(dir.path()), (Listing{{"10.cache", "oldern"}}));
  ASSERT_TRUE(Append(cache, "newest"));
  ASSERT_TRUE(cache.FinishFilling());
  EXPECT_EQ(Files(dir.path()), (Listing{{"10.cache", "oldern"}, {"11.cache", "newest"}}));
}

TEST(CacheFilling, TheCapCountsTheFileBeingFilledAndSparesIt) {
  TempDir dir;
  CacheFiles cache(dir.path(), 1, 1);
  cache.StartupScan();
  const std::string half(kBytesPerMiB / 2, 'h');
  ASSERT_TRUE(Append(cache, half));
  ASSERT_TRUE(cache.FinishFilling());
  ASSERT_TRUE(Append(cache, half));
  EXPECT_EQ(cache.bytes_cached(), kBytesPerMiB);
  // Finished with the cap reached: the oldest goes.
  ASSERT_TRUE(cache.FinishFilling());
  EXPECT_EQ(Files(dir.path()), (Listing{{"2.cache", half}}));
}

TEST(CacheFilling, NoDirectoryMeansNothingWrittenAndNothingCounted) {
  TempDir dir;
  const std::string blocked = dir.path() + "/blocked";
  std::ofstream(blocked) << "a file where the directory should be";
  CacheFiles cache(blocked, 10, 3);
  cache.StartupScan();
  EXPECT_FALSE(Append(cache, "lost?"));
  EXPECT_EQ(cache.bytes_cached(), 0u);
  EXPECT_FALSE(cache.filling());
}

TEST(CacheFilling, EverySyncIntervalKeepsTheBytesInTheFile) {
  // Flushing changes when the bytes reach the device, never what the file
  // holds: every setting leaves the same files.
  for (int32_t ms : {0, -1, 1, 1000}) {
    TempDir dir;
    CacheFiles cache(dir.path(), 100, 7);
    cache.set_sync_interval(ms);
    cache.StartupScan();
    ASSERT_TRUE(Append(cache, "one"));
    cache.RetrySync();
    ASSERT_TRUE(Append(cache, "two"));
    ASSERT_TRUE(cache.FinishFilling());
    EXPECT_EQ(Files(dir.path()), (Listing{{"7.cache", "onetwo"}})) << ms;
  }
}

}  // namespace
}  // namespace vorn
