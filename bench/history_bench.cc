// End-to-end GetHistRaw of 1,000,000 records from an in-process devserver on
// loopback, with Basic Data compressed reply blocks against plain ones, in
// the same run. Reports records per second and the bytes on the wire.
//
// Scenarios:
//   BM_HistRawEndToEnd/compressed  blocks of type 5 (Basic Data, version 1)
//   BM_HistRawEndToEnd/plain       blocks of type 4 (24-byte wire records)
// The history: 1,000,000 measurements of a noisy process (three decimals,
// about 230), stamped every 10 to 14 seconds, status 192 with an
// occasional 0.
//
// Rates are wall-clock: the devserver's encoding, loopback and the library's
// reading and decoding together. The calling thread's CPU time (the
// library's share) is reported beside it.
//
// After the benchmarks a timed section runs both forms again (best of three)
// and prints:
//   ratio hist_raw_e2e_rate <compressed records/s / plain records/s>
//   ratio hist_raw_e2e_wire_bytes <plain bytes / compressed bytes>
//   ratio hist_raw_e2e_client_cpu <plain client CPU / compressed client CPU>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/dev_server.h"

namespace {

constexpr size_t kRecords = 1'000'000;
constexpr const char* kPoint = "bench.flow";

// A devserver holding the history and a key connected to it.
class Setup {
 public:
  Setup() {
    if (!server_.Start()) std::abort();
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 1.5);
    std::vector<vorn::dev::ValueRecord> history(kRecords);
    uint32_t t = 1'600'000'000;
    for (size_t i = 0; i < kRecords; ++i) {
      t += 10 + rng() % 5;
      history[i].time = t;
      history[i].value = std::round((230.0 + noise(rng)) * 1000.0) / 1000.0;
      history[i].status = rng() % 50 == 0 ? 0 : 192;
      history[i].arrival = i + 1;
    }
    end_ = static_cast<int32_t>(t);
    server_.store().Locked(
        [&](vorn::dev::StoreData& d) { d.points[kPoint].history = std::move(history); });
    if (InitCommunicationKey(&key_, 0, "", 0) != VORN_OK) std::abort();
    if (ConnectToServer(key_, "127.0.0.1", server_.port()) != VORN_OK) std::abort();
    out_.resize(kRecords);
  }
  ~Setup() { DisposeKey(key_); }

  void SetCompressed(bool on) {
    server_.store().Locked([&](vorn::dev::StoreData& d) { d.history_replies.compress = on; });
  }

  // One full read; returns the bytes the server sent for it.
  uint64_t ReadAll() {
    const uint64_t before = server_.counters().bytes_sent;
    uint32_t n = 0;
    if (GetHistRaw(key_, kPoint, 0, end_, out_.data(), kRecords, &n) != VORN_OK || n != kRecords)
      std::abort();
    benchmark::DoNotOptimize(out_.data());
    return server_.counters().bytes_sent - before;
  }

 private:
  vorn::dev::DevServer server_;
  uint32_t key_ = 0;
  int32_t end_ = 0;
  std::vector<NumericValue> out_;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_HistRawEndToEnd(benchmark::State& state) {
  Setup& s = Shared();
  const bool compressed = state.range(0) != 0;
  s.SetCompressed(compressed);
  uint64_t bytes = 0;
  for (auto _ : state) bytes += s.ReadAll();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["wire_bytes_per_read"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.SetLabel(compressed ? "compressed" : "plain");
}
BENCHMARK(BM_HistRawEndToEnd)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Measured {
  double records_per_second = 0;
  double client_cpu_seconds = 1e9;
  uint64_t wire_bytes = 0;
};

Measured Measure(bool compressed) {
  Setup& s = Shared();
  s.SetCompressed(compressed);
  Measured m;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadCpuSeconds();
    m.wire_bytes = s.ReadAll();
    const double cpu = ThreadCpuSeconds() - cpu_start;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.records_per_second = std::max(m.records_per_second, static_cast<double>(kRecords) / seconds);
    m.client_cpu_seconds = std::min(m.client_cpu_seconds, cpu);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const Measured packed = Measure(true);
  const Measured plain = Measure(false);
  for (const auto& [name, m] : {std::pair{"compressed", packed}, std::pair{"plain", plain}}) {
    std::printf("hist_raw_e2e %s: %.3g records/s, %llu bytes on the wire, client CPU %.1f ms\n",
                name, m.records_per_second, static_cast<unsigned long long>(m.wire_bytes),
                m.client_cpu_seconds * 1e3);
  }
  std::printf("ratio hist_raw_e2e_rate %.2f\n",
              packed.records_per_second / plain.records_per_second);
  std::printf("ratio hist_raw_e2e_wire_bytes %.2f\n",
              static_cast<double>(plain.wire_bytes) / static_cast<double>(packed.wire_bytes));
  std::printf("ratio hist_raw_e2e_client_cpu %.2f\n",
              plain.client_cpu_seconds / packed.client_cpu_seconds);
  return 0;
}
