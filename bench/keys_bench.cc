// Resident memory of connected keys: idle, and after a burst of streamed
// writes has drained.
//
// Run: build/normal/bench/keys_bench [KEYS]   (default 1000 keys)
//
// The devserver runs in a child process, so its memory (one thread and the
// stored values of every connection) is not counted as the library's. For
// caching on and off, the program connects KEYS keys and prints the resident
// memory they added, per key, once they are idle; then every key streams a
// burst of about 1 MiB (74,000 values in two SendSinglePoint calls), and once the
// server has read them and the background passes have given the pages back,
// the same figure again:
//
//   ratio idle_key_kb <KB>               caching on
//   ratio drained_key_kb <KB>            caching on, after the burst
//   ratio idle_key_kb_cache_off <KB>
//   ratio drained_key_kb_cache_off <KB>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VornProxyApi.h"
#include "devserver/dev_server.h"

namespace {

constexpr uint32_t kBurstValues = 74000;  // 14 bytes each on the wire: about 1 MiB

long ResidentKb() {
  long pages_total = 0, pages_resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  int got = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(f);
  return got == 2 ? pages_resident * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Starts the devserver in a child process and returns its port; the child
// ends when this process closes the pipe (or dies).
uint16_t StartChildServer(size_t connections, pid_t* child) {
  int to_parent[2], to_child[2];
  if (::pipe(to_parent) != 0 || ::pipe(to_child) != 0) std::abort();
  *child = ::fork();
  if (*child == 0) {
    ::close(to_parent[0]);
    ::close(to_child[1]);
    vorn::dev::Options options;
    options.max_connections = connections;
    options.idle_timeout = std::chrono::milliseconds(0);
    vorn::dev::DevServer server(options);
    if (!server.Start()) std::_Exit(1);
    uint16_t port = server.port();
    if (::write(to_parent[1], &port, sizeof port) != sizeof port) std::_Exit(1);
    char c;
    while (::read(to_child[0], &c, 1) > 0) {
    }
    server.Stop();
    std::_Exit(0);
  }
  ::close(to_parent[1]);
  ::close(to_child[0]);
  uint16_t port = 0;
  if (::read(to_parent[0], &port, sizeof port) != sizeof port) std::abort();
  // The write end stays open for the parent's life: closing it ends the child.
  return port;
}

struct Figures {
  double idle_kb;
  double drained_kb;
};

Figures Measure(uint16_t port, int keys, bool use_cache, const std::string& dir) {
  long before = ResidentKb();
  std::vector<uint32_t> handles(static_cast<size_t>(keys));
  for (uint32_t& key : handles) {
    if (InitCommunicationKey(&key, use_cache ? 1 : 0, dir.c_str(), 1024) != VORN_OK ||
        ConnectToServer(key, "127.0.0.1", port) != VORN_OK) {
      std::fprintf(stderr, "cannot connect a key\n");
      std::exit(1);
    }
  }
  // A few background passes: every key's threads have run and settled.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long idle = ResidentKb();

  std::vector<NumericValue> values(kBurstValues);
  for (uint32_t i = 0; i < kBurstValues; ++i) values[i] = NumericValue{1700000000 + i, i * 0.5, 0};
  for (uint32_t key : handles) {
    // A new point per burst (keys are reused), so the server appends rather
    // than merges.
    static int bursts = 0;
    std::string point = "bench.burst." + std::to_string(++bursts);
    // Two calls: the count of one is 16 bits wide.
    for (uint32_t half = 0; half < 2; ++half) {
      if (SendSinglePoint(key, point.c_str(), values.data() + half * (kBurstValues / 2),
                          kBurstValues / 2) != VORN_OK) {
        std::fprintf(stderr, "burst failed\n");
        std::exit(1);
      }
    }
  }
  values = {};
  // Once the server has read every burst (a PerformanceCheck answers only
  // then, and confirms the bytes), the second quiet background pass gives
  // the pages back.
  for (uint32_t key : handles) {
    PerformanceInfo info[64];
    int32_t count = 0;
    PerformanceCheck(key, info, 64, &count);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  long drained = ResidentKb();
  for (uint32_t key : handles) DisposeKey(key);
  return {static_cast<double>(idle - before) / keys, static_cast<double>(drained - before) / keys};
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (keys <= 0) keys = 1000;
  ::signal(SIGPIPE, SIG_IGN);
  VornSetLogHandler(nullptr, nullptr);  // a farewell per disposed key is noise here
  pid_t child = 0;
  uint16_t port = StartChildServer(static_cast<size_t>(keys) + 16, &child);
  std::string dir = (std::filesystem::temp_directory_path() / "vorn-keys-bench").string();
  std::filesystem::remove_all(dir);
  // One key first, so the library's own first-use memory is not counted.
  Measure(port, 1, true, dir);
  Figures on = Measure(port, keys, true, dir);
  Figures off = Measure(port, keys, false, "");
  std::printf("keys %d, resident KB per key\n", keys);
  std::printf("ratio idle_key_kb %.1f\n", on.idle_kb);
  std::printf("ratio drained_key_kb %.1f\n", on.drained_kb);
  std::printf("ratio idle_key_kb_cache_off %.1f\n", off.idle_kb);
  std::printf("ratio drained_key_kb_cache_off %.1f\n", off.drained_kb);
  std::filesystem::remove_all(dir);
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  return 0;
}
