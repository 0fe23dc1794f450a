// The flushes of the cache files run on a thread of their own: a write while
// the server is away hands its bytes to the file being filled and returns,
// and the syncer brings them to the device within the sync interval, also
// when no further call comes; the stop flushes what still waits and ends the
// thread. The files hold the same bytes whatever the thread does meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/os.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "transport/cache_files.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kOneHourMs = 3600 * 1000;

bool Append(CacheFiles& cache, const std::string& bytes) {
  return cache.Append(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
}

// The cache files of a directory in the order of their numbers, joined.
std::string AllCached(const std::string& dir) {
  std::vector<std::pair<uint32_t, fs::path>> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    uint32_t number = 0;
    if (ParseCacheFileName(e.path().filename().string(), &number)) files.emplace_back(number, e);
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& [number, path] : files) {
    std::ifstream in(path, std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

TEST(CacheSyncer, BytesReachTheDeviceOnceTheWritesStopWithoutAnotherCall) {
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 1);
  cache.set_sync_interval(20);
  cache.StartupScan();
  ASSERT_TRUE(Append(cache, "kept"));
  EXPECT_TRUE(WaitUntil([&] { return cache.syncer().idle(); }));
  EXPECT_GE(cache.syncer().passes(), 1u);
}

TEST(CacheSyncer, TheStopFlushesWhatWaitsAndEndsTheThread) {
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 1);
  // No pass falls due during the test: only the stop flushes.
  cache.set_sync_interval(kOneHourMs);
  cache.StartupScan();
  ASSERT_TRUE(Append(cache, "one"));
  ASSERT_TRUE(cache.FinishFilling());
  ASSERT_TRUE(Append(cache, "two"));
  EXPECT_FALSE(cache.syncer().idle());
  EXPECT_EQ(cache.syncer().passes(), 0u);
  ASSERT_TRUE(cache.FinishFilling());
  cache.StopSyncing();
  EXPECT_TRUE(cache.syncer().idle());
  EXPECT_EQ(cache.syncer().passes(), 1u);
  EXPECT_EQ(AllCached(dir.path()), "onetwo");
  // A later write starts the thread again, and the next stop ends it.
  ASSERT_TRUE(Append(cache, "three"));
  cache.StopSyncing();
  EXPECT_EQ(cache.syncer().passes(), 2u);
}

TEST(CacheSyncer, WritesGoOnWhileTheThreadFlushesInEverySetting) {
  // A short interval: passes run all the time, and writes that find bytes
  // older than the interval wait for one. The setting changes on the way.
  TempDir dir;
  CacheFiles cache(dir.path(), 100, 1);
  cache.StartupScan();
  const int32_t settings[] = {1, 0, 3, -1, 1};
  std::string expected;
  const std::string block(3000, 'v');
  for (int round = 0; round < 1000; ++round) {
    if (round % 200 == 0) cache.set_sync_interval(settings[round / 200]);
    std::string bytes = std::to_string(round) + block;
    ASSERT_TRUE(Append(cache, bytes));
    expected += bytes;
    if (round % 150 == 149) {
      ASSERT_TRUE(cache.FinishFilling());
    }
  }
  ASSERT_TRUE(cache.FinishFilling());
  cache.StopSyncing();
  EXPECT_TRUE(cache.syncer().idle());
  EXPECT_EQ(AllCached(dir.path()), expected);
}

TEST(CacheSyncer, FilesThePurgeDeletesAreClosedAndTheStopLetsGoOfEverything) {
  if (OpenDescriptors() == 0) {
    GTEST_SKIP() << "open descriptors are not counted here";
  }
  TempDir dir;
  // A cap of 0: every file finished deletes the older one.
  CacheFiles cache(dir.path(), 0, 1);
  cache.set_sync_interval(kOneHourMs);
  cache.StartupScan();
  const size_t open_before = OpenDescriptors();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Append(cache, "next" + std::to_string(i)));
    ASSERT_TRUE(cache.FinishFilling());
  }
  EXPECT_EQ(AllCached(dir.path()), "next4");
  // Nor does the syncer hold anything after the stop.
  cache.StopSyncing();
  EXPECT_EQ(OpenDescriptors(), open_before);
}

}  // namespace
}  // namespace vorn::testing
