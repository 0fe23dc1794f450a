// The delivery path as a host sees it: VornGetStatistics (its JSON, its
// size contract), VornSetCacheSync and VORN_CACHE_SYNC, and "kept means on
// disk": while the server is away every write answered -1002 is in a cache
// file when the call returns, and so are the bytes a failed connection
// leaves unconfirmed; all of it arrives once the server is back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "support/os.h"
#include "support/restartable_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBaseTime = 1700000000;

std::string Report(uint32_t key) {
  char json[1024];
  EXPECT_EQ(VornGetStatistics(key, json, sizeof json), VORN_OK);
  return json;
}

// The value of a member of the report's flat object, as written.
std::string Member(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  size_t at = json.find(key);
  if (at == std::string::npos) return "<none>";
  at += key.size();
  return json.substr(at, json.find_first_of(",}", at) - at);
}

uint64_t Number(const std::string& json, const std::string& name) {
  return std::strtoull(Member(json, name).c_str(), nullptr, 10);
}

int32_t Write(uint32_t key, const char* point, uint32_t first, uint32_t n) {
  std::vector<NumericValue> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    v[i] = NumericValue{kBaseTime + first + i, static_cast<double>(first + i), 0};
  }
  return SendSinglePoint(key, point, v.data(), static_cast<uint16_t>(n));
}

// Bytes on the file system in the directory's cache files, finished or
// being filled.
uint64_t BytesOnDisk(const std::string& dir) {
  uint64_t n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) n += e.file_size();
  return n;
}

std::vector<double> Arrived(RestartableServer& server, const std::string& point) {
  std::vector<double> out;
  for (auto& run : server.NumericRuns()) {
    auto it = run.find(point);
    if (it == run.end()) continue;
    for (const auto& r : it->second.history) out.push_back(r.value);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TEST(DeliveryReport, AKeyNeverConnectedReportsEveryMemberInItsPlace) {
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  EXPECT_EQ(Report(key),
            "{\"started\":false,\"connected\":false,\"since\":0,\"caching\":false,"
            "\"cache_sync_ms\":1000,\"bytes_waiting\":0,\"bytes_unconfirmed\":0,"
            "\"cache_files\":0,\"cache_bytes\":0,\"oldest_cache_file\":0,\"replayed_files\":0,"
            "\"replayed_bytes\":0,\"reconnects\":0,\"confirmations_asked\":0,"
            "\"confirmations_answered\":0,\"values_not_kept\":0}");
  DisposeKey(key);
}

TEST(DeliveryReport, ABufferTooSmallGetsTheSizeNeeded) {
  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  const std::string full = Report(key);
  const std::string needed = std::to_string(full.size() + 1);
  struct Case {
    uint32_t size;
    int32_t result;
    std::string text;
  } cases[] = {
      {static_cast<uint32_t>(full.size() + 1), VORN_OK, full},
      {static_cast<uint32_t>(full.size()), VORN_E_INVALID_ARGUMENT, needed},
      {4, VORN_E_INVALID_ARGUMENT, needed},
      // As much of the number as fits, with its NUL.
      {2, VORN_E_INVALID_ARGUMENT, needed.substr(0, 1)},
      {1, VORN_E_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> buf(c.size + 8, '#');
    EXPECT_EQ(VornGetStatistics(key, buf.data(), c.size), c.result) << c.size;
    EXPECT_EQ(std::string(buf.data()), c.text) << c.size;
    // Nothing past the caller's size is touched.
    EXPECT_EQ(std::string(buf.data() + c.size, 8), std::string(8, '#')) << c.size;
  }
  EXPECT_EQ(VornGetStatistics(key, nullptr, 0), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(VornGetStatistics(key, nullptr, 16), VORN_E_INVALID_ARGUMENT);
  DisposeKey(key);
  char json[512];
  EXPECT_EQ(VornGetStatistics(key, json, sizeof json), VORN_E_KEY);
}

TEST(CacheSync, TheSettingAndItsDefaultFromTheEnvironment) {
  struct Case {
    const char* env;  // nullptr: not set
    int32_t expected;
  } cases[] = {
      {nullptr, 1000}, {"250", 250},  {"0", 0},
      {"-1", -1},      {"", 1000},    {"-2", 1000},
      {"abc", 1000},   {"12x", 1000}, {"99999999999", 1000},
  };
  for (const Case& c : cases) {
    if (c.env != nullptr) {
      SetEnv("VORN_CACHE_SYNC", c.env);
    } else {
      UnsetEnv("VORN_CACHE_SYNC");
    }
    uint32_t key = 0;
    ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
    EXPECT_EQ(Member(Report(key), "cache_sync_ms"), std::to_string(c.expected))
        << (c.env ? c.env : "(unset)");
    DisposeKey(key);
  }
  UnsetEnv("VORN_CACHE_SYNC");

  uint32_t key = 0;
  ASSERT_EQ(InitCommunicationKey(&key, 0, "", 0), VORN_OK);
  for (int32_t ms : {0, -1, 5000, 1}) {
    EXPECT_EQ(VornSetCacheSync(key, ms), VORN_OK);
    EXPECT_EQ(Member(Report(key), "cache_sync_ms"), std::to_string(ms));
  }
  EXPECT_EQ(VornSetCacheSync(key, -2), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(Member(Report(key), "cache_sync_ms"), "1");
  DisposeKey(key);
  EXPECT_EQ(VornSetCacheSync(key, 0), VORN_E_KEY);
}

class KeptOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(InitCommunicationKey(&key_, 1, dir_.path().c_str(), 100), VORN_OK);
    ASSERT_EQ(ConnectToServer(key_, "127.0.0.1", server_.port()), VORN_OK);
  }
  void TearDown() override { DisposeKey(key_); }

  RestartableServer server_;
  TempDir dir_;
  uint32_t key_ = 0;
};

TEST_F(KeptOnDisk, EveryWriteWhileAwayIsInACacheFileWhenItReturns) {
  ASSERT_EQ(Write(key_, "kept.a", 0, 100), VORN_OK);
  // The connection's loss is noticed by the next use; the unconfirmed
  // bytes then go to a cache file at once, not only when memory fills.
  server_.Stop();
  PerformanceInfo info[1];
  int32_t count = 0;
  EXPECT_NE(PerformanceCheck(key_, info, 1, &count), VORN_OK);
  std::string r = Report(key_);
  EXPECT_EQ(Member(r, "connected"), "false");
  EXPECT_EQ(Number(r, "bytes_waiting") + Number(r, "bytes_unconfirmed"), 0u) << r;
  // (Unless a background pass had them confirmed before the stop.)
  uint64_t on_disk = BytesOnDisk(dir_.path());
  for (uint32_t call = 0; call < 20; ++call) {
    ASSERT_EQ(Write(key_, "kept.a", 100 + call * 50, 50), VORN_E_TRANSPORT);
    // 14 + name + 14 per value: the packet, whole, before the call returned.
    on_disk += 14 + 6 + 14 * 50;
    ASSERT_EQ(BytesOnDisk(dir_.path()), on_disk) << "call " << call;
  }
  r = Report(key_);
  EXPECT_EQ(Number(r, "bytes_waiting"), 0u) << r;
  EXPECT_EQ(Number(r, "cache_files"), 1u) << r;
  EXPECT_EQ(Number(r, "cache_bytes"), on_disk) << r;
  EXPECT_GT(Number(r, "oldest_cache_file"), 0u) << r;

  // Back: the file being filled is finished and replayed, every value
  // arrives, and writes go straight out again.
  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(WaitUntil([&] { return IsConnected(key_) == 1 && BytesOnDisk(dir_.path()) == 0; }));
  ASSERT_TRUE(WaitUntil([&] { return Write(key_, "kept.a", 1100, 10) == VORN_OK; }));
  r = Report(key_);
  EXPECT_EQ(Member(r, "connected"), "true");
  EXPECT_GE(Number(r, "reconnects"), 1u) << r;
  EXPECT_GE(Number(r, "replayed_files"), 1u) << r;
  EXPECT_EQ(Number(r, "replayed_bytes"), on_disk) << r;
  EXPECT_EQ(Number(r, "cache_files"), 0u) << r;
  DisposeKey(key_);
  std::vector<double> expected(1110);
  for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
  EXPECT_EQ(Arrived(server_, "kept.a"), expected);
}

TEST_F(KeptOnDisk, ConfirmationsAreCountedAsAskedAndAnswered) {
  // More than a confirmation's worth of streamed bytes, then the stop's.
  for (uint32_t call = 0; call < 60; ++call) ASSERT_EQ(Write(key_, "kept.b", call * 1000, 1000), 0);
  PerformanceInfo info[64];
  int32_t count = 0;
  ASSERT_EQ(PerformanceCheck(key_, info, 64, &count), VORN_OK);
  const std::string r = Report(key_);
  EXPECT_GE(Number(r, "confirmations_asked"), 1u) << r;
  EXPECT_EQ(Number(r, "confirmations_answered"), Number(r, "confirmations_asked")) << r;
  EXPECT_EQ(Number(r, "bytes_unconfirmed"), 0u) << r;
  EXPECT_EQ(Member(r, "caching"), "true");
  EXPECT_EQ(Member(r, "started"), "true");
  EXPECT_GT(Number(r, "since"), 1700000000u);
}

}  // namespace
}  // namespace vorn::testing
