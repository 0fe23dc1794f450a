// Streamed value writes against plain socket sends, and the price of the
// store-and-forward cache.
//
// Run: build/dev/bench/values_bench   (prints the Google Benchmark table, then
// one "ratio <name> <value>" line per comparison)
//
// Scenarios, all against one loopback sink that reads and discards the
// streamed writes (and answers the library's confirmations, as a server does):
//   lib/<op>/<n>       one streamed write of n values through the library
//                      (SendMultiPoint, SendSinglePoint), caching off
//   plain/<op>/<n>     the same bytes, pre-built once, sent with a plain
//                      send() loop
//   cache_on, cache_off  SendSinglePoint of 1,000 values with caching on (no
//                      cache file present) and off
//   cache_on_500       the same with 500 values a call, caching on
//   write_while_away   SendSinglePoint of 500 values with caching on while
//                      the server is away: every call hands its bytes to the
//                      cache file being filled (default flush interval)
//   test_by_stamp, test_by_listing  the cache-file test as done (one look at
//                      the directory's change time) against one directory
//                      listing per write
//
// Ratios: throughput of the library over the plain loop (target >= 0.8);
// caching off over caching on (target >= 0.9, i.e. within 10%); listing
// cost over stamp cost (the saving of the cheap cache-file test); values
// per second while the server is away over values per second connected
// (outage_write_rate, target >= 0.3). How the connected path compares with
// an earlier build is bench/write_path_change.sh's.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "platform/files.h"
#include "transport/cache_files.h"
#include "transport/packet.h"
#include "transport/proxy.h"
#include "values/value_writes.h"

namespace {

int ListenLoopback(uint16_t* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd, 16);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// Reads one connection to its end, as fast as a plain discarding reader:
// every receive lands at the front of one buffer, and packets are followed
// by their headers in place, never copied. Streamed writes are handed to
// `keep` piece by piece; a request (the library's confirmation) is answered
// with an empty packet of status 0, as a server answers it once it has read
// everything before it.
void Serve(int fd, const std::function<void(const uint8_t*, size_t)>& keep) {
  std::vector<uint8_t> buf(1 << 20);
  uint8_t header[vorn::kHeaderSize];
  size_t have = 0;    // bytes of the next header gathered so far
  size_t body = 0;    // body bytes of the current packet still to come
  bool kept = false;  // the current packet is a streamed write
  for (;;) {
    ssize_t got = ::recv(fd, buf.data(), buf.size(), 0);
    if (got <= 0) break;
    for (size_t at = 0; at < static_cast<size_t>(got);) {
      const size_t left = static_cast<size_t>(got) - at;
      if (body > 0) {
        size_t n = std::min(body, left);
        if (kept && keep) keep(buf.data() + at, n);
        body -= n;
        at += n;
        continue;
      }
      size_t n = std::min(vorn::kHeaderSize - have, left);
      std::memcpy(header + have, buf.data() + at, n);
      have += n;
      at += n;
      if (have < vorn::kHeaderSize) continue;
      have = 0;
      vorn::PacketHeader h = vorn::DecodeHeader(header);
      if (h.length < vorn::kHeaderSize) std::abort();
      body = h.length - vorn::kHeaderSize;
      kept = h.reply == 0;
      if (kept) {
        if (keep) keep(header, sizeof header);
        continue;
      }
      vorn::PacketHeader answer;
      answer.command = h.command;
      answer.reply = 1;
      uint8_t bytes[vorn::kHeaderSize];
      vorn::EncodeHeader(answer, bytes);
      if (::send(fd, bytes, sizeof bytes, MSG_NOSIGNAL) != sizeof bytes) std::abort();
    }
  }
  ::close(fd);
}

// A loopback peer that reads and discards everything sent to it.
class Sink {
 public:
  Sink() {
    listen_fd_ = ListenLoopback(&port_);
    std::thread([this] { Accept(); }).detach();
  }
  uint16_t port() const { return port_; }

  // A plain client socket connected to the sink.
  // It has the library's socket options: packets leave as they are written.
  int Connect() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
  }

 private:
  void Accept() {
    for (;;) {
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      std::thread([fd] { Serve(fd, {}); }).detach();
    }
  }

  int listen_fd_ = -1;
  uint16_t port_ = 0;
};

Sink& TheSink() {
  static Sink* sink = new Sink;  // lives for the process, like its threads
  return *sink;
}

std::vector<NumericValue> Values(uint32_t n) {
  std::vector<NumericValue> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = NumericValue{1700000000 + i, i * 0.5, 192};
  return v;
}

std::vector<MultiPointValue> MultiRecords(uint32_t n) {
  std::vector<MultiPointValue> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(v[i].name, sizeof v[i].name, "plant.unit%u.temperature", i % 50);
    v[i].value = NumericValue{1700000000 + i, i * 0.25, 192};
  }
  return v;
}

enum class Op { kMulti, kSingle };
const char* const kPointName = "plant.unit1.temperature";

int Write(vorn::Proxy& proxy, Op op, const std::vector<MultiPointValue>& multi,
          const std::vector<NumericValue>& single) {
  return op == Op::kMulti
             ? vorn::SendMultiPoint(proxy, multi.data(), static_cast<uint32_t>(multi.size()))
             : vorn::SendSinglePoint(proxy, kPointName, single.data(),
                                     static_cast<uint32_t>(single.size()));
}

// Proxies live for the process: Google Benchmark runs each function several
// times, and a destroyed proxy prints its farewell into the result table.
vorn::Proxy& NewProxy(bool use_cache, const std::string& dir) {
  return *new vorn::Proxy(use_cache, dir.c_str(), 100);
}

// The bytes one write sends, captured from the library once and then sent
// by the plain loop.
struct Prebuilt {
  std::vector<uint8_t> bytes;
};

Prebuilt Capture(Op op, uint32_t n) {
  // One connection whose streamed writes are all kept: the library writes
  // once, stops (closing the connection), and what arrived is the pre-built
  // stream.
  uint16_t port = 0;
  int listen_fd = ListenLoopback(&port);
  Prebuilt out;
  std::thread reader([&] {
    int fd = ::accept(listen_fd, nullptr, nullptr);
    Serve(fd, [&](const uint8_t* bytes, size_t size) {
      out.bytes.insert(out.bytes.end(), bytes, bytes + size);
    });
  });
  {
    vorn::Proxy& proxy = NewProxy(false, "");
    if (!proxy.Connect("127.0.0.1", port)) std::abort();
    auto multi = MultiRecords(op == Op::kMulti ? n : 0);
    auto single = Values(op == Op::kSingle ? n : 0);
    if (Write(proxy, op, multi, single) != 0) std::abort();
    proxy.Stop();
  }
  reader.join();
  ::close(listen_fd);
  return out;
}

void SendPlain(int fd, const Prebuilt& p) {
  for (size_t at = 0; at < p.bytes.size();) {
    ssize_t n = ::send(fd, p.bytes.data() + at, p.bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    at += static_cast<size_t>(n);
  }
}

void BM_Library(benchmark::State& state, Op op) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  vorn::Proxy& proxy = NewProxy(false, "");
  if (!proxy.Connect("127.0.0.1", TheSink().port())) {
    state.SkipWithError("no sink");
    return;
  }
  auto multi = MultiRecords(op == Op::kMulti ? n : 0);
  auto single = Values(op == Op::kSingle ? n : 0);
  for (auto _ : state) {
    if (Write(proxy, op, multi, single) != 0) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
  proxy.Stop();
}

void BM_Plain(benchmark::State& state, Op op) {
  Prebuilt p = Capture(op, static_cast<uint32_t>(state.range(0)));
  int fd = TheSink().Connect();
  for (auto _ : state) SendPlain(fd, p);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ::close(fd);
}

std::string MakeCacheDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
  std::string dir = ::mkdtemp(tmpl.data());
  // A directory that has not changed for a moment: its change time is final.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return dir;
}

void BM_Caching(benchmark::State& state, bool use_cache, uint32_t n) {
  std::string dir = use_cache ? MakeCacheDir() : "";
  vorn::Proxy& proxy = NewProxy(use_cache, dir);
  if (!proxy.Connect("127.0.0.1", TheSink().port())) {
    state.SkipWithError("no sink");
    return;
  }
  auto values = Values(n);
  for (auto _ : state) {
    if (vorn::SendSinglePoint(proxy, kPointName, values.data(), n) != 0) {
      state.SkipWithError("write failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  proxy.Stop();
  if (use_cache) std::filesystem::remove_all(dir);
}

// Connects a caching proxy to a peer that then goes away for good, and
// writes on: every call ends in the cache file being filled.
void BM_WriteWhileAway(benchmark::State& state) {
  std::string dir = MakeCacheDir();
  uint16_t port = 0;
  int listen_fd = ListenLoopback(&port);
  vorn::Proxy& proxy = NewProxy(true, dir);
  if (!proxy.Connect("127.0.0.1", port)) {
    state.SkipWithError("no peer");
    return;
  }
  ::close(::accept(listen_fd, nullptr, nullptr));
  ::close(listen_fd);
  // The loss is noticed at the next use of the connection.
  PerformanceInfo info[1];
  int32_t count = 0;
  while (proxy.IsConnected()) proxy.PerformanceCheck(info, 1, &count);
  auto values = Values(500);
  for (auto _ : state) {
    if (vorn::SendSinglePoint(proxy, kPointName, values.data(), 500) != VORN_E_TRANSPORT) {
      state.SkipWithError("write not kept");
    }
  }
  state.SetItemsProcessed(state.iterations() * 500);
  proxy.Stop();
  std::filesystem::remove_all(dir);
}

void BM_TestByStamp(benchmark::State& state) {
  std::string dir = MakeCacheDir();
  vorn::CacheFiles cache(dir, 100, 1);
  for (auto _ : state) benchmark::DoNotOptimize(cache.AnyFile());
  std::filesystem::remove_all(dir);
}

void BM_TestByListing(benchmark::State& state) {
  std::string dir = MakeCacheDir();
  std::vector<vorn::platform::FileEntry> files;
  vorn::platform::DirectoryState opened;
  vorn::platform::Directory d = vorn::platform::Directory::Open(dir, false, &opened);
  for (auto _ : state) {
    d.List({vorn::kCacheFileSuffix}, &files);
    benchmark::DoNotOptimize(files.empty());
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK_CAPTURE(BM_Library, multi, Op::kMulti)->Arg(1000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_Plain, multi, Op::kMulti)->Arg(1000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_Library, single, Op::kSingle)->Arg(1000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_Plain, single, Op::kSingle)->Arg(1000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_Caching, cache_on, true, 1000)->UseRealTime();
BENCHMARK_CAPTURE(BM_Caching, cache_off, false, 1000)->UseRealTime();
BENCHMARK_CAPTURE(BM_Caching, cache_on_500, true, 500)->UseRealTime();
BENCHMARK(BM_WriteWhileAway)->UseRealTime();
BENCHMARK(BM_TestByStamp);
BENCHMARK(BM_TestByListing);

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // One time per benchmark: its run, or with repetitions the median.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Iteration && times_.count(r.run_name.str()) == 0) {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
      } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
      }
    }
  }
  // Time of `reference` over time of `measured`: the throughput of
  // `measured` relative to `reference`, or the saving factor.
  void PrintRatio(const char* label, const std::string& reference, const std::string& measured) {
    auto a = times_.find(reference);
    auto b = times_.find(measured);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("ratio %s %.3f\n", label, a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The table may end inside a colour sequence: the ratios start a line.
  std::printf("\n");
  std::fflush(stdout);
  for (const char* op : {"multi", "single"}) {
    for (const char* n : {"1000", "100000"}) {
      std::string suffix = std::string(op) + "/" + n + "/real_time";
      std::string label =
          std::string(op == std::string("multi") ? "SendMultiPoint_" : "SendSinglePoint_") + n;
      reporter.PrintRatio(label.c_str(), "BM_Plain/" + suffix, "BM_Library/" + suffix);
    }
  }
  reporter.PrintRatio("cache_on_vs_off", "BM_Caching/cache_off/real_time",
                      "BM_Caching/cache_on/real_time");
  reporter.PrintRatio("cache_test_listing_over_stamp", "BM_TestByListing", "BM_TestByStamp");
  reporter.PrintRatio("outage_write_rate", "BM_Caching/cache_on_500/real_time",
                      "BM_WriteWhileAway/real_time");
  benchmark::Shutdown();
  return 0;
}
