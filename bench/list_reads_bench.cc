// List reads that span many requests, through the library against the same
// requests sent in lockstep (each answer read before the next request
// leaves) by a plain socket loop, on loopback and with the devserver's answer
// delay playing a slow link.
//
// Scenarios (the argument is the devserver's answer delay in ms):
//   BM_RtList/lib/<ms>          GetRTValueList of 100,000 names (848 requests)
//   BM_RtList/lockstep/<ms>     the same requests, one at a time
//   BM_HistMatrix/lib/<ms>      GetHistMatrix of 10,000 names (85 requests)
//   BM_HistMatrix/lockstep/<ms> the same requests, one at a time
//   BM_RtListPackets/<n>        the library's GetRTValueList of 100,000 names
//                               with the devserver putting n records in a
//                               packet (4 is its default: 25,000 packets)
// The devserver packs each answer into one packet (its records fit one), as
// a server that fills its packets would; every name has a current value and
// one stored value. The lockstep loop frames with the library's packet
// framer and copies the records into the caller's array, so both sides do
// the same work apart from when the requests leave.
//
// After the benchmarks a timed section prints, from rounds of the two forms
// taken in turn (so that both meet the same state of the machine), the
// median of each form:
//   ratio rtlist_1ms_vs_lockstep        <lockstep time / library time>, delay 1 ms
//   ratio rtlist_loopback_vs_lockstep   <lockstep time / library time>, no delay
//   ratio histmatrix_1ms_vs_lockstep    <lockstep time / library time>, delay 1 ms
//   ratio rtlist_filled_vs_4_a_packet   <time with filled packets / time with
//                                       4 records a packet>, no delay: what the
//                                       server's sends of many small packets
//                                       cost the reader (the goal is 0.5 or more)
// Medians, not the best round: a lockstep round trip on loopback costs about
// four times as much when the scheduler puts the two threads on different
// cores as when it keeps them on one, and which it does changes from run to
// run; the best round would compare the library with the rare lucky placement
// of the lockstep loop. The best rounds are printed too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/dev_server.h"
#include "platform/net.h"
#include "transport/packet.h"
#include "transport/packet_framer.h"

namespace {

using std::chrono::milliseconds;

constexpr uint32_t kRtNames = 100'000;
constexpr uint32_t kMatrixNames = 10'000;
// Names per request, as the library sends them.
constexpr uint32_t kRtPerRequest = 118;
constexpr uint32_t kMatrixPerRequest = 118;
constexpr uint32_t kValueTime = 1'700'000'000;
constexpr size_t kRecordSize = 14;  // u32 time, f64 value, u16 status
// Records per packet that fill every packet the answers take.
constexpr size_t kFilled = 65535;

// A devserver holding the points, a key connected to it, and a plain socket
// to the same server for the lockstep loop.
class Setup {
 public:
  Setup() : server_(Options()) {
    if (!server_.Start()) std::abort();
    server_.store().Locked([&](vorn::dev::StoreData& d) {
      for (uint32_t i = 0; i < kRtNames; ++i) {
        names_.push_back("bench.rt." + std::to_string(i));
        vorn::dev::AddValue(d.points[names_.back()],
                            vorn::dev::ValueRecord{.time = kValueTime, .value = i * 0.5});
      }
    });
    for (const std::string& n : names_) pointers_.push_back(n.c_str());
    if (InitCommunicationKey(&key_, 0, "", 0) != VORN_OK) std::abort();
    if (ConnectToServer(key_, "127.0.0.1", server_.port()) != VORN_OK) std::abort();
    socket_ = vorn::platform::ConnectTo("127.0.0.1", server_.port());
    if (socket_ == vorn::platform::kInvalidSocket) std::abort();
    out_.resize(kRtNames);
    request_.resize(vorn::kMaxPacketSize);
    receive_.resize(65536);
  }
  ~Setup() {
    DisposeKey(key_);
    vorn::platform::CloseSocket(socket_);
  }

  void SetDelay(int ms) { server_.SetAnswerDelay(milliseconds(ms)); }
  void SetPacketRecords(size_t n) { server_.SetRecordsPerPacket(n); }

  void LibraryRtList() {
    if (GetRTValueList(key_, pointers_.data(), out_.data(), kRtNames) != VORN_OK) std::abort();
    Check(kRtNames);
  }
  void LibraryMatrix() {
    if (GetHistMatrix(key_, pointers_.data(), static_cast<int32_t>(kValueTime), out_.data(),
                      kMatrixNames) != VORN_OK) {
      std::abort();
    }
    Check(kMatrixNames);
  }
  void LockstepRtList() {
    Lockstep(vorn::Cmd::kGetRTValueList, kRtNames, kRtPerRequest, false);
    Check(kRtNames);
  }
  void LockstepMatrix() {
    Lockstep(vorn::Cmd::kGetHistMatrix, kMatrixNames, kMatrixPerRequest, true);
    Check(kMatrixNames);
  }

 private:
  static vorn::dev::Options Options() {
    vorn::dev::Options o;
    o.records_per_packet = kFilled;
    return o;
  }

  // Each request sent whole, then its answer read to the packet with more
  // flag 0 and its records copied into place, then the next request.
  void Lockstep(vorn::Cmd cmd, uint32_t count, uint32_t per_request, bool with_time) {
    std::memset(out_.data(), 0, sizeof(NumericValue) * count);
    for (uint32_t first = 0; first < count; first += per_request) {
      const uint32_t n = std::min(per_request, count - first);
      vorn::WireWriter w(request_.data(), request_.size());
      w.Zeros(vorn::kHeaderSize);
      if (with_time) w.U32(kValueTime);
      for (uint32_t i = first; i < first + n; ++i) w.Str(names_[i]);
      vorn::PacketHeader h = vorn::RequestHeader(cmd, static_cast<uint16_t>(n));
      h.length = static_cast<uint16_t>(w.size());
      vorn::EncodeHeader(h, request_.data());
      if (!vorn::platform::SendAll(socket_, request_.data(), w.size())) std::abort();
      ReadAnswer(first);
    }
  }

  void ReadAnswer(uint32_t first) {
    uint32_t next = first;
    for (;;) {
      vorn::PacketView p;
      vorn::PacketFramer::Result r = framer_.Next(&p);
      if (r == vorn::PacketFramer::Result::kMalformed) std::abort();
      if (r == vorn::PacketFramer::Result::kNeedMore) {
        const long got = vorn::platform::ReceiveBlocking(socket_, receive_.data(), receive_.size());
        if (got <= 0) std::abort();
        framer_.Feed(receive_.data(), static_cast<size_t>(got));
        continue;
      }
      if (p.header.status != 0 || p.body_size() != p.header.count * kRecordSize) std::abort();
      std::memcpy(&out_[next], p.body(), p.body_size());
      next += p.header.count;
      if (p.header.more == 0) return;
    }
  }

  // Every read must have delivered the values; a benchmark of wrong answers
  // measures nothing.
  void Check(uint32_t count) {
    for (uint32_t i = 0; i < count; i += 997) {
      if (out_[i].time != kValueTime || out_[i].value != i * 0.5) std::abort();
    }
    benchmark::DoNotOptimize(out_.data());
  }

  vorn::dev::DevServer server_;
  std::vector<std::string> names_;
  std::vector<const char*> pointers_;
  uint32_t key_ = 0;
  vorn::platform::SocketHandle socket_ = vorn::platform::kInvalidSocket;
  vorn::PacketFramer framer_;
  std::vector<NumericValue> out_;
  std::vector<uint8_t> request_;
  std::vector<uint8_t> receive_;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

enum Form { kLibrary = 0, kLockstep = 1 };

void BM_RtList(benchmark::State& state) {
  Setup& s = Shared();
  s.SetDelay(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    if (state.range(0) == kLibrary) {
      s.LibraryRtList();
    } else {
      s.LockstepRtList();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRtNames));
  state.SetLabel(state.range(0) == kLibrary ? "lib" : "lockstep");
}
BENCHMARK(BM_RtList)
    ->Args({kLibrary, 0})
    ->Args({kLockstep, 0})
    ->Args({kLibrary, 1})
    ->Args({kLockstep, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HistMatrix(benchmark::State& state) {
  Setup& s = Shared();
  s.SetDelay(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    if (state.range(0) == kLibrary) {
      s.LibraryMatrix();
    } else {
      s.LockstepMatrix();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kMatrixNames));
  state.SetLabel(state.range(0) == kLibrary ? "lib" : "lockstep");
}
BENCHMARK(BM_HistMatrix)
    ->Args({kLibrary, 1})
    ->Args({kLockstep, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RtListPackets(benchmark::State& state) {
  Setup& s = Shared();
  s.SetDelay(0);
  s.SetPacketRecords(static_cast<size_t>(state.range(0)));
  for (auto _ : state) s.LibraryRtList();
  s.SetPacketRecords(kFilled);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRtNames));
}
BENCHMARK(BM_RtListPackets)->Arg(4)->Arg(kFilled)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Rounds {
  std::vector<double> library, lockstep;  // seconds, one per round
};

// `rounds` rounds of each form, the two taken in turn.
template <class Library, class Lockstep>
Rounds TakeTurns(int rounds, Library library, Lockstep lockstep) {
  auto timed = [](auto read) {
    const auto start = std::chrono::steady_clock::now();
    read();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  Rounds r;
  for (int i = 0; i < rounds; ++i) {
    r.lockstep.push_back(timed(lockstep));
    r.library.push_back(timed(library));
  }
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  Setup& s = Shared();
  struct Ratio {
    const char* name;
    int delay_ms;
    Rounds rounds;
  };
  Ratio ratios[] = {{"rtlist_1ms_vs_lockstep", 1, {}},
                    {"rtlist_loopback_vs_lockstep", 0, {}},
                    {"histmatrix_1ms_vs_lockstep", 1, {}}};
  for (Ratio& r : ratios) {
    s.SetDelay(r.delay_ms);
    const bool matrix = std::strncmp(r.name, "histmatrix", 10) == 0;
    // Lockstep at 1 ms takes about a second a round: fewer rounds of it.
    const int rounds = r.delay_ms > 0 && !matrix ? 5 : 21;
    r.rounds = TakeTurns(
        rounds, [&] { matrix ? s.LibraryMatrix() : s.LibraryRtList(); },
        [&] { matrix ? s.LockstepMatrix() : s.LockstepRtList(); });
  }
  for (const Ratio& r : ratios) {
    std::printf(
        "%s: median library %.2f ms, lockstep %.2f ms; best library %.2f ms, lockstep "
        "%.2f ms\n",
        r.name, Median(r.rounds.library) * 1e3, Median(r.rounds.lockstep) * 1e3,
        Best(r.rounds.library) * 1e3, Best(r.rounds.lockstep) * 1e3);
  }
  s.SetDelay(0);
  const Rounds packets = TakeTurns(
      21,
      [&] {
        s.SetPacketRecords(4);
        s.LibraryRtList();
      },
      [&] {
        s.SetPacketRecords(kFilled);
        s.LibraryRtList();
      });
  std::printf("rtlist_filled_vs_4_a_packet: median 4 a packet %.2f ms, filled %.2f ms\n",
              Median(packets.library) * 1e3, Median(packets.lockstep) * 1e3);
  for (const Ratio& r : ratios) {
    std::printf("ratio %s %.2f\n", r.name, Median(r.rounds.lockstep) / Median(r.rounds.library));
  }
  std::printf("ratio rtlist_filled_vs_4_a_packet %.2f\n",
              Median(packets.lockstep) / Median(packets.library));
  return 0;
}
