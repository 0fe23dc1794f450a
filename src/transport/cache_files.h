// The store-and-forward cache: numbered files of streamed writes that could
// not be delivered, replayed to the server once it is reachable again.
//
// File format: a cache file holds exactly the bytes the send buffer held when
// it was spilled, that is whole packets of streamed writes (12-byte header and
// body each), at most 1,048,576 bytes; no header, trailer or checksum of its
// own. Its name is the file's number as signed decimal text plus ".cache"
// ("1718000000.cache"); numbers count up from the proxy's construction time.
// Files are ordered by their number (as an unsigned 32-bit value), never by
// directory order. docs/cache_files.md describes the whole design.
//
// A file store only: it lists, spills, opens for replay, marks delivered and
// purges; the proxy sends. Every member runs under the proxy mutex (the spill
// and the cache-file test from the streamed writes, the replay of one file
// from the background thread), so one proxy never mixes replayed bytes with any
// other traffic. Other proxies
// and processes may share the directory: files appear whole (written under a
// temporary name, then renamed without replacing), a number in use is never
// overwritten, and a file being replayed is locked against a second replayer.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "transport/cache_format.h"

namespace vorn {

// The replay reads files through a buffer of this size.
inline constexpr uint32_t kReplayChunkSize = 24000;
inline constexpr uint64_t kBytesPerMiB = 1048576;
// How long the cache-file test trusts its last look at the directory. Every
// look is a system call, which would cost a small streamed write some 15%.
inline constexpr std::chrono::milliseconds kRecheckInterval{10};

// The path of cache file `number` in `dir`: "<dir>/<number>.cache", without
// doubling a separator that ends `dir`.
std::string CacheFilePath(const std::string& dir, uint32_t number);

struct CacheFile {
  uint32_t number = 0;
  uint64_t size = 0;
  std::string path;
};

class CacheFiles {
 public:
  CacheFiles(std::string dir, uint32_t cap_mib, uint32_t first_number);

  // At connect: creates the directory (one level), sets the bytes cached to
  // the total size of the files found and moves the next number above the
  // highest one found, so new files are replayed after older ones.
  void StartupScan();

  // The cache-file test: true when any cache file waits in the directory.
  // Cheap: files written, replayed or purged through this object are known
  // at once; for files of other proxies or processes the directory's change
  // time is looked at, at most once per kRecheckInterval, and the directory
  // is listed again only after it changed.
  bool AnyFile();

  // Writes `size` bytes (the send buffer) to a new file under the next free
  // number. Afterwards, when the bytes cached reach the cap and `disconnected`
  // is set, the oldest file is deleted. False when no file could be written
  // (the bytes are then lost; the caller empties the send buffer either way).
  bool Spill(const uint8_t* data, uint32_t size, bool disconnected);

  // The cache files in the order of their numbers. Also recounts the bytes
  // cached from what is found.
  std::vector<CacheFile> ListAndRecount();

  // Opens a listed file for replay, locked against a second replayer. Not
  // open when it is gone or unreadable for now, or another proxy on the same
  // directory is replaying it (or has replayed and deleted it since the
  // listing): a later pass looks again.
  platform::File OpenForReplay(const CacheFile& file);
  // After the server confirmed a replayed file: deletes it, while it is still
  // locked so that no other replayer picks it up between. A file that cannot
  // be deleted is remembered as delivered, so that it is neither sent again
  // every pass nor holds streamed writes back forever.
  void MarkDelivered(const CacheFile& file);

  uint64_t bytes_cached() const { return bytes_cached_; }
  uint32_t next_number() const { return next_number_; }
  const std::string& dir() const { return dir_; }
  // How often the directory has been listed: lets tests and benchmarks see
  // that the cache-file test does not list it on every write.
  uint64_t listings() const { return listings_; }

 private:
  std::vector<CacheFile> List();
  bool WriteNumberedFile(const uint8_t* data, uint32_t size);
  void Purge();
  void Forget(const CacheFile& file);

  const std::string dir_;
  const uint64_t cap_bytes_;  // 64 bits: a cap of 4096 MiB or more must not wrap
  uint32_t next_number_;
  uint64_t bytes_cached_ = 0;
  uint64_t listings_ = 0;

  // The cache-file test's memory: whether files were found, when the
  // directory was last looked at (`recent_` is cleared by our own changes),
  // its change time at the last listing, and whether that change time is old
  // enough to rule out a later change carrying the same time (`settled_`).
  bool present_ = false;
  bool recent_ = false;
  std::chrono::steady_clock::time_point last_look_;
  bool settled_ = false;
  platform::TimeStamp stamp_;

  // Files that were delivered but could not be deleted: never sent again,
  // and they do not hold back streamed writes.
  std::set<uint32_t> delivered_;
};

}  // namespace vorn
