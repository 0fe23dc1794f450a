// Fuzz target of the global connection's configuration files: the bytes
// become VORNConfig.cfg in a private directory and every key is looked up;
// each line of them is split as a name-map line (the maps themselves only
// grow, so they are not loaded again and again).
//
// A value found is NUL-terminated inside its 200-byte field (the bytes
// behind it are checked), and nothing crashes or reads past a line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "global/config_file.h"
#include "global/name_maps.h"

namespace {

// In memory where the system offers it: on a disk file system, writing the
// file again for every input costs a flush of its pages each time, three
// quarters of the run's time.
const std::string& Directory() {
  static const std::string dir = [] {
    char shm_path[] = "/dev/shm/vorn_config_fuzz_XXXXXX";
    char tmp_path[] = "/tmp/vorn_config_fuzz_XXXXXX";
    char* path = ::mkdtemp(shm_path);
    if (path == nullptr) path = ::mkdtemp(tmp_path);
    if (path == nullptr) std::abort();
    ::setenv("VORN_CONFIG_DIR", path, 1);
    return std::string(path);
  }();
  return dir;
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Directory() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn::global;
  WriteFile(kConfigFileName, data, size);
  for (const char* key : {"IP", "Port", "IP2", "Port2", "ip", ""}) {
    char out[kConfigValueSize + 16];
    std::memset(out, 0x5A, sizeof out);
    if (ReadConfigValue(key, out)) {
      if (std::memchr(out, 0, kConfigValueSize) == nullptr) std::abort();
      for (size_t i = kConfigValueSize; i < sizeof out; ++i) {
        if (out[i] != 0x5A) std::abort();
      }
    }
  }
  ForEachFileLine(Directory() + "/" + kConfigFileName, [](const char* line) {
    ParseMapLine(line);
    return true;
  });
  return 0;
}
