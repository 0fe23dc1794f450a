// The store-and-forward cache: numbered files of streamed writes that could
// not be delivered, replayed to the server once it is reachable again.
//
// File format: a cache file holds exactly the bytes the send buffer held when
// it was spilled, that is whole packets of streamed writes (12-byte header and
// body each), at most 1,048,576 bytes; no header, trailer or checksum of its
// own. Its name is the file's number as signed decimal text plus ".cache"
// ("1718000000.cache"); numbers count up from the proxy's construction time.
// Files are ordered by their number (as an unsigned 32-bit value), never by
// directory order. A file that is not whole packets of streamed writes is
// never sent: it is renamed aside to "<number>.cache.bad" and reported
// through the library log. docs/cache_files.md describes the whole design.
//
// A file store only: it lists, spills, opens for replay, marks delivered and
// purges; the proxy sends. Every member runs under the proxy mutex (the spill
// and the cache-file test from the streamed writes, the replay of one file
// from the background thread), so one proxy never mixes replayed bytes with any
// other traffic. Other proxies
// and processes may share the directory: files appear whole (written under a
// locked temporary name, synced, then renamed without replacing), a number in
// use is never overwritten, a file being replayed is locked against a second
// replayer, and the cap counts every cache file in the directory. Only the
// user's own files in the user's own directory are used; files of another
// user and symbolic links are left alone (and reported once).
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
// How long bytes written to the file being filled may stay in the page cache
// before they are flushed to the device, unless the host or VORN_CACHE_SYNC
// says otherwise. 0 flushes at every write, -1 never.
inline constexpr int32_t kDefaultCacheSyncMs = 1000;
inline constexpr int32_t kNeverSync = -1;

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

  // At connect: creates the directory (one level, mode 0700), turns the
  // files that writers were filling when they died (no process holds their
  // lock) into cache files of their numbers, sets the bytes cached to the total size of the files
  // found and moves the next number above the highest one found, so new files
  // are replayed after older ones.
  void StartupScan();

  // The cache-file test: true when any cache file waits in the directory.
  // Cheap: files written, replayed or purged through this object are known
  // at once; for files of other proxies or processes the directory's change
  // time is looked at, at most once per kRecheckInterval, and the directory
  // is listed again only after it changed.
  bool AnyFile();

  // Hands `size` bytes (whole packets) to the operating system in the file
  // being filled, "<number>.cache.part", which stays open and locked; a file
  // that would pass kMaxCacheFileSize is finished first and a new one begun.
  // The bytes are flushed to the device as the sync interval says. False
  // when they could not be written (the caller then keeps them; the file
  // holds none of them).
  bool Append(const uint8_t* data, uint32_t size, bool disconnected);
  // Writes `size` bytes as a whole file of their own: Append, then
  // FinishFilling.
  bool Spill(const uint8_t* data, uint32_t size, bool disconnected);
  // Finishes the file being filled, if any: flushed, renamed to
  // "<number>.cache" under the next free number without replacing a file,
  // and closed, so a replay can send it. Afterwards, when `disconnected` is
  // set and the cache files in the directory (of every proxy) reach the cap,
  // the oldest other than the new one are deleted until they are under it.
  // False when it could not be renamed (it then stays behind as a part
  // file, which the next start-up scan finds).
  bool FinishFilling(bool disconnected);
  // Flushes the file being filled when bytes in it are due to be on the
  // device within `slack` (the background pass looks ahead to its next
  // pass).
  void SyncIfDue(std::chrono::milliseconds slack);
  // How long written bytes may wait for a flush: 0 every write, -1 never.
  void set_sync_interval(int32_t ms) { sync_ms_ = ms; }
  int32_t sync_interval() const { return sync_ms_; }
  bool filling() const { return filling_.is_open(); }
  uint32_t filling_size() const { return filling_size_; }

  // The cache files in the order of their numbers. Also recounts the bytes
  // cached from what is found.
  std::vector<CacheFile> ListAndRecount();

  // Opens a listed file for replay, locked against a second replayer, and
  // checks that it is whole packets of streamed writes, reading it through
  // `chunk`; the file is left at its first byte. Not open when it is gone or
  // unreadable for now, or another proxy on the same directory is replaying
  // it (or has replayed and deleted it since the listing): a later pass looks
  // again. Not open either when it failed the check: it is then set aside.
  platform::File OpenForReplay(const CacheFile& file, uint8_t* chunk, uint32_t chunk_size);
  // After the server confirmed a replayed file: deletes it, while it is still
  // locked so that no other replayer picks it up between. A file that cannot
  // be deleted is remembered as delivered, so that it is neither sent again
  // every pass nor holds streamed writes back forever.
  void MarkDelivered(const CacheFile& file);

  uint64_t bytes_cached() const { return bytes_cached_; }
  // The listed cache files and the file being filled: how many, how many
  // bytes, and the last change of the oldest (0 when there are none).
  void Census(uint64_t* files, uint64_t* bytes, uint32_t* oldest);
  uint32_t next_number() const { return next_number_; }
  const std::string& dir() const { return dir_; }
  // How often the directory has been listed: lets tests and benchmarks see
  // that the cache-file test does not list it on every write.
  uint64_t listings() const { return listings_; }

 private:
  std::vector<CacheFile> List();
  // True when the directory is the user's own; reports it once otherwise.
  bool UsableDirectory();
  platform::File CreateLockedPart(uint32_t number, std::string* path);
  // Begins a new file being filled under the next free number.
  bool StartFilling();
  // Flushes the file being filled (unless syncing is off).
  void SyncFilling();
  void RemoveStaleParts();
  // A part file whose writer died (locked here as `part`) becomes the cache
  // file of its number, cut after its last whole packet. True when it was.
  bool RecoverDeadPart(platform::File& part, const std::string& path, uint32_t number);
  // Deletes the oldest files, all but `keep`, until the directory is under the cap.
  void PurgeToCap(uint32_t keep);
  // Opens a file of the directory locked, as a replayer or a purge needs it.
  platform::File OpenLocked(const std::string& path);
  void SetAside(const CacheFile& file, const char* fault);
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

  // Files that were delivered but could not be deleted, or failed the check
  // but could not be renamed aside: never sent again, and they do not hold
  // back streamed writes.
  std::set<uint32_t> left_alone_;
  // Files of another user already reported, and whether a foreign directory
  // has been: each is reported once.
  std::set<uint32_t> reported_;
  bool reported_dir_ = false;

  // The file being filled: open and locked from its first byte until it is
  // finished; its number, path and size. `unsynced_since_` is when the first
  // byte not yet flushed to the device was written.
  platform::File filling_;
  uint32_t filling_number_ = 0;
  std::string filling_path_;
  uint32_t filling_size_ = 0;
  bool unsynced_ = false;
  std::chrono::steady_clock::time_point unsynced_since_;
  int32_t sync_ms_ = kDefaultCacheSyncMs;
};

}  // namespace vorn
