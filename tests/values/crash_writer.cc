// The writer of the crash test (crash_recovery_test.cc), a process of its
// own so that the test can kill it: it connects a caching key to the server,
// waits until the server has gone away, then streams numbered values of one
// point until it is killed. After every write it reports the values the
// library has answered for:
//
//   connected         the key is connected
//   away              the server is gone; the writes begin
//   kept N            values 0 .. N-1 were answered 0 or -1002
//   refused CODE      a write was answered otherwise (its values do not count)
//
//   crash_writer PORT CACHE_DIR POINT
//
// Value j has time kBaseTime + j and value j.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "VornProxyApi.h"

namespace {

constexpr uint32_t kBaseTime = 1600000000;
// As a data collector writes: 500 values a call.
constexpr uint16_t kPerCall = 500;

void Report(const char* format, unsigned long long n) {
  std::printf(format, n);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  VornSetLogHandler(nullptr, nullptr);
  uint32_t key = 0;
  if (InitCommunicationKey(&key, 1, argv[2], 1000) != VORN_OK) return 3;
  if (ConnectToServer(key, "127.0.0.1", static_cast<uint16_t>(std::atoi(argv[1]))) != VORN_OK) {
    return 4;
  }
  Report("connected\n", 0);
  // The server's loss is noticed at the next use of the connection.
  PerformanceInfo counters[8];
  int32_t count = 0;
  while (PerformanceCheck(key, counters, 8, &count) == VORN_OK) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Report("away\n", 0);
  std::vector<NumericValue> values(kPerCall);
  for (unsigned long long next = 0;; next += kPerCall) {
    for (uint32_t i = 0; i < kPerCall; ++i) {
      values[i] = NumericValue{static_cast<uint32_t>(kBaseTime + next + i),
                               static_cast<double>(next + i), 0};
    }
    const int32_t rc = SendSinglePoint(key, argv[3], values.data(), kPerCall);
    if (rc == VORN_OK || rc == VORN_E_TRANSPORT) {
      Report("kept %llu\n", next + kPerCall);
    } else {
      Report("refused %llu\n", static_cast<unsigned long long>(-rc));
    }
  }
}
