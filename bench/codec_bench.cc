// Basic Data decode rate, the codec against the straightforward reference
// decoder (basic_data_baseline.h), over the same blocks in the same run.
//
// Scenarios (each block holds 1000 records, version 1 unless noted):
//   BM_Decode/<shape>          the codec's DecodeBasicData
//   BM_DecodeBaseline/<shape>  bit-by-bit tree walks, "%15.8G" then atof
//   BM_ValueText               RoundToValueText against snprintf + atof
// Shapes: noise (8-digit measurements, irregular times, a few statuses),
// ramp (decimal steps, regular times), steps (piecewise constant), and mixed
// (all of them, version 0 and 1 blocks).
//
// After the benchmarks a timed section decodes the mixed set with both
// decoders and prints "ratio basic_data_decode <codec rate / baseline rate>".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "basic_data_baseline.h"
#include "devserver/basic_data_encoder.h"
#include "history/codec/basic_data_decoder.h"
#include "history/codec/value_text.h"

namespace {

using vorn::codec::HistoryRecord;

struct Block {
  uint32_t records;
  std::vector<uint8_t> stream;
};

enum Shape { kNoise, kRamp, kSteps, kMixed };
const char* const kShapeNames[] = {"noise", "ramp", "steps", "mixed"};

std::vector<HistoryRecord> MakeRun(Shape shape, std::mt19937_64& rng) {
  std::vector<HistoryRecord> run(vorn::codec::kMaxBlockRecords);
  std::normal_distribution<double> normal(0.0, 1.0);
  int32_t time = 1'700'000'000;
  double level = 50.0;
  for (size_t i = 0; i < run.size(); ++i) {
    double v = 0.0;
    switch (shape) {
      case kNoise:
        time += 55 + static_cast<int32_t>(rng() % 11);
        v = 230.0 + 3.0 * normal(rng);
        break;
      case kRamp:
        time += 60;
        v = 12.5 + 0.01 * static_cast<double>(i);
        break;
      default:
        time += 60;
        if (rng() % 40 == 0) level = std::round(100.0 * normal(rng)) + 0.0;
        v = level;
        break;
    }
    run[i] = {time, static_cast<uint16_t>(rng() % 8 == 0 ? 0 : 192), v};
  }
  return run;
}

std::vector<Block> MakeBlocks(Shape shape) {
  std::mt19937_64 rng(shape);
  std::vector<Block> blocks;
  for (Shape s : {kNoise, kRamp, kSteps}) {
    if (shape != kMixed && s != shape) continue;
    for (unsigned version : {1u, 0u}) {
      if (version == 0 && shape != kMixed) continue;
      const auto run = MakeRun(s, rng);
      auto stream = vorn::devserver::EncodeBasicData(run, version);
      if (stream) blocks.push_back({static_cast<uint32_t>(run.size()), std::move(*stream)});
    }
  }
  return blocks;
}

struct Codec {
  std::unique_ptr<vorn::codec::BasicDataWorkspace> workspace =
      std::make_unique<vorn::codec::BasicDataWorkspace>();
  int32_t operator()(const Block& b, HistoryRecord* out) const {
    return vorn::codec::DecodeBasicData(b.records, b.stream.data(), b.stream.size(), out,
                                        vorn::codec::kMaxBlockRecords, *workspace);
  }
};

struct Baseline {
  int32_t operator()(const Block& b, HistoryRecord* out) const {
    return vorn::baseline::DecodeBasicData(b.records, b.stream.data(), b.stream.size(), out,
                                           vorn::codec::kMaxBlockRecords);
  }
};

// Decodes every block once; returns the records decoded.
template <typename Decoder>
int64_t DecodeAll(const Decoder& decode, const std::vector<Block>& blocks,
                  std::vector<HistoryRecord>& out) {
  int64_t records = 0;
  for (const Block& b : blocks) {
    const int32_t n = decode(b, out.data());
    if (n < 0) std::abort();  // the blocks are valid
    records += n;
  }
  benchmark::DoNotOptimize(out.data());
  return records;
}

template <typename Decoder>
void RunDecode(benchmark::State& state) {
  const auto blocks = MakeBlocks(static_cast<Shape>(state.range(0)));
  std::vector<HistoryRecord> out(vorn::codec::kMaxBlockRecords);
  const Decoder decode;
  int64_t records = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    records += DecodeAll(decode, blocks, out);
    for (const Block& b : blocks) bytes += b.stream.size();
  }
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetLabel(kShapeNames[state.range(0)]);
}

void BM_Decode(benchmark::State& state) { RunDecode<Codec>(state); }
void BM_DecodeBaseline(benchmark::State& state) { RunDecode<Baseline>(state); }
BENCHMARK(BM_Decode)->DenseRange(kNoise, kMixed);
BENCHMARK(BM_DecodeBaseline)->DenseRange(kNoise, kMixed);

void BM_ValueText(benchmark::State& state) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> normal(230.0, 3.0);
  std::vector<double> values(4096);
  for (double& v : values) v = normal(rng);
  const bool fast = state.range(0) != 0;
  size_t i = 0;
  for (auto _ : state) {
    const double v = values[i++ & 4095];
    benchmark::DoNotOptimize(fast ? vorn::codec::RoundToValueText(v)
                                  : vorn::codec::RoundToValueTextSlow(v));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(fast ? "RoundToValueText" : "snprintf+atof");
}
BENCHMARK(BM_ValueText)->Arg(1)->Arg(0);

// Records per second of one decoder over the blocks: the best of a few
// rounds of at least 0.2 s each.
template <typename Decoder>
double RecordsPerSecond(const std::vector<Block>& blocks) {
  std::vector<HistoryRecord> out(vorn::codec::kMaxBlockRecords);
  const Decoder decode;
  double best = 0.0;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    int64_t records = 0;
    double seconds = 0.0;
    do {
      records += DecodeAll(decode, blocks, out);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 0.2);
    best = std::max(best, static_cast<double>(records) / seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const auto blocks = MakeBlocks(kMixed);
  const double codec = RecordsPerSecond<Codec>(blocks);
  const double baseline = RecordsPerSecond<Baseline>(blocks);
  std::printf("basic_data_decode codec %.3g records/s, baseline %.3g records/s\n", codec, baseline);
  std::printf("ratio basic_data_decode %.2f\n", codec / baseline);
  return 0;
}
