// Fuzz target of a cache file that ends anywhere: the bytes become a cache
// file in a private directory, and the replay lists it and opens it for
// replay, which checks its packets and sets a torn tail aside.
//
// Input: the file's content; libFuzzer's input bound keeps it far below the
// size a cache file may have, so every input is listed. What the replay
// opens must then be what the packet walk (cache_format.h) says:
//   - whole packets of streamed writes: the file kept as it is;
//   - whole packets, then anything else (a cut inside a packet, zeros,
//     junk, a packet the library never writes): the file kept with exactly
//     the whole packets before the first bad byte, read back through the
//     handle the replay sends from, and the rest, byte for byte, in
//     "<name>.bad";
//   - no whole packet at the start: nothing opened and the whole file
//     renamed to "<name>.bad", nothing else left in the directory.
// The directory lives across inputs and is emptied after each.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "transport/cache_files.h"
#include "transport/cache_format.h"

namespace {

constexpr uint32_t kNumber = 1;

// In memory where the system offers it: writing and syncing a file on a
// disk for every input would be most of the run's time.
const std::string& Directory() {
  static const std::string dir = [] {
    char shm_path[] = "/dev/shm/vorn_cache_torn_fuzz_XXXXXX";
    char tmp_path[] = "/tmp/vorn_cache_torn_fuzz_XXXXXX";
    char* path = ::mkdtemp(shm_path);  // mode 0700
    if (path == nullptr) path = ::mkdtemp(tmp_path);
    if (path == nullptr) std::abort();
    return std::string(path);
  }();
  return dir;
}

std::string PathOf(const std::string& name) { return Directory() + "/" + name; }

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (size_t at = 0; at < size;) {
    const ssize_t n = ::write(fd, data + at, size - at);
    if (n <= 0) std::abort();
    at += static_cast<size_t>(n);
  }
  ::close(fd);
}

// The file's bytes; false when it is not there.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out->insert(out->end(), buf, buf + n);
  ::close(fd);
  return true;
}

// The names in the directory, which it leaves empty but for the replay
// turn's lock file (the library's own, not a cache file's name).
std::vector<std::string> TakeNames() {
  std::vector<std::string> names;
  DIR* d = ::opendir(Directory().c_str());
  if (d == nullptr) std::abort();
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
        std::strcmp(e->d_name, vorn::platform::kLockFileName) != 0) {
      names.emplace_back(e->d_name);
    }
  }
  ::closedir(d);
  for (const std::string& name : names) ::unlink(PathOf(name).c_str());
  return names;
}

bool Same(const std::vector<uint8_t>& got, const uint8_t* want, size_t size) {
  return got.size() == size && (size == 0 || std::memcmp(got.data(), want, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > vorn::kMaxCacheFileSize) return 0;
  VornSetLogHandler(nullptr, nullptr);
  const std::string name = vorn::CacheFileName(kNumber);
  const std::string aside = name + ".bad";
  WriteFile(PathOf(name), data, size);

  // What the replay must make of it.
  const vorn::CachePacketWalk walk = vorn::WalkCachePackets(data, size);
  const uint64_t good = walk.good_bytes;
  const bool torn = walk.fault != nullptr && good > 0;
  const bool kept = walk.fault == nullptr || torn;

  std::vector<uint8_t> replayed;
  {
    vorn::CacheFiles files(Directory(), 64, kNumber + 1);
    std::vector<vorn::CacheFile> listed;
    if (!files.BeginReplay(&listed) || listed.size() != 1 || listed[0].number != kNumber ||
        listed[0].size != size) {
      std::abort();
    }
    static uint8_t chunk[vorn::kReplayChunkSize];
    bool wait = false;
    vorn::platform::File in = files.OpenForReplay(&listed[0], chunk, sizeof chunk, &wait);
    if (wait || in.is_open() != kept) std::abort();
    if (kept) {
      if (listed[0].size != (torn ? good : size)) std::abort();
      for (long n; (n = in.Read(chunk, sizeof chunk)) != 0;) {
        if (n < 0) std::abort();
        replayed.insert(replayed.end(), chunk, chunk + n);
      }
    }
    in.Close();
    files.EndReplay();
  }

  std::vector<uint8_t> stored, set_aside;
  const bool has_file = ReadFile(PathOf(name), &stored);
  const bool has_aside = ReadFile(PathOf(aside), &set_aside);
  const size_t names = TakeNames().size();
  if (names != static_cast<size_t>(has_file) + has_aside) std::abort();
  if (!kept) {
    if (has_file || !has_aside || !Same(set_aside, data, size)) std::abort();
    return 0;
  }
  const size_t whole = torn ? good : size;
  if (!has_file || !Same(stored, data, whole) || !Same(replayed, data, whole)) std::abort();
  if (has_aside != torn) std::abort();
  if (torn && !Same(set_aside, data + good, size - good)) std::abort();
  return 0;
}
