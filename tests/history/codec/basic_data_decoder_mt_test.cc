// Decodes on several threads at once: each thread has its own workspace and
// its own codec error text, so one thread's failure never shows up as
// another's message.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "codec_test_util.h"
#include "history/codec/codec_error.h"

namespace vorn::codec {
namespace {

TEST(BasicDataDecoderThreads, EachThreadKeepsItsOwnFailureText) {
  const auto good = testing::Hex(
      "00 01 00 0A 00 00 01 00 0A FF 08 00 50 00 00 00 00 06 40 00 00 03 C0 10 00 90 00");
  const std::vector<uint8_t> short_plain(215);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Threads fail in different ways and check their own text each time.
      const std::string expected =
          t % 2 ? "Failed Expand Basic Data - Invalid data size 215 - expect 216"
                : "Failed Expand Basic Data - Record count too high 2000 - max 1000";
      for (int i = 0; i < 2000; ++i) {
        const auto failed = t % 2 ? testing::Decode(9, short_plain) : testing::Decode(2000, good);
        if (failed.code >= 0 || CodecLastError() != expected) ++mismatches;
        const auto decoded = testing::Decode(10, good);
        if (decoded.code != 10 || decoded.records[9].value != 10.0 ||
            decoded.records[9].time != 640)
          ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace vorn::codec
