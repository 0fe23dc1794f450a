// The cache files of a directory as the library would take them for replay:
// the directory and every file are opened without following a symbolic
// link (or waiting on a pipe), and a file is read only when the library
// would replay it: a regular file of this user, private to it, with one
// name. Any other file is listed with the reason the library leaves it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornctl {

struct CacheEntry {
  uint32_t number = 0;
  std::string name;
  uint64_t size = 0;
  // Why the library would not replay it (it skips or sets it aside); null
  // when it would, and `bytes` then holds the file's first bytes (one more
  // than a cache file may hold, at most).
  const char* refusal = nullptr;
  std::vector<uint8_t> bytes;
};

// The entries named like cache files, in replay order. Throws UsageError for
// a directory that does not exist or is a link, and std::runtime_error for
// one the library would refuse (another user's, or one others may change)
// or cannot list.
std::vector<CacheEntry> ReadCacheDirectory(const std::string& dir);

}  // namespace vornctl
