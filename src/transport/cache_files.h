// The store-and-forward cache: numbered files of streamed writes that could
// not be delivered, replayed to the server once it is reachable again.
//
// File format: a cache file holds the bytes of streamed writes the send
// buffer could not deliver, whole packets (12-byte header and body each) in
// write order, at most 1,048,576 bytes; no header, trailer or checksum of its
// own. Its name is the file's number as signed decimal text plus ".cache"
// ("1718000000.cache"); numbers count up from the proxy's construction time.
// Files are ordered by their number (as an unsigned 32-bit value), never by
// directory order. What cannot be replayed is never sent: it is renamed aside
// to "<number>.cache.bad" and reported through the library log; a file cut
// short inside a packet keeps its whole packets and only the torn tail goes
// aside. docs/cache_files.md describes the whole design.
//
// A file store only: it lists, spills, opens for replay, marks delivered and
// purges; the proxy sends. Every member runs under the proxy mutex (the spill
// and the cache-file test from the streamed writes, the replay of one file
// from the background thread), so one proxy never mixes replayed bytes with
// any other traffic; only the flushes to the device run on a thread of their
// own (CacheSyncer), through handles of their own. Other proxies and
// processes may share the directory: files appear whole (filled under a
// locked temporary name, then renamed without replacing; a temporary file
// whose writer died is taken over by whoever lists the directory next), a
// number in use is never overwritten, one replayer at a time holds the
// directory's replay lock and sends its files in number order, and the cap
// counts every replayable cache file in the directory. The directory is
// opened once, never through a link, and used only when it is the user's own
// and closed to others; only the user's own private files in it are used.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "transport/cache_format.h"
#include "transport/cache_syncer.h"

namespace vorn {

// The replay reads files through a buffer of this size.
inline constexpr uint32_t kReplayChunkSize = 24000;
inline constexpr uint64_t kBytesPerMiB = 1048576;
// How long the cache-file test trusts its last look at the directory. Every
// look is a system call, which would cost a small streamed write some 15%.
inline constexpr std::chrono::milliseconds kRecheckInterval{10};
// How long bytes written to the cache files may stay in the page cache
// before they are flushed to the device, unless the host or VORN_CACHE_SYNC
// says otherwise. 0 flushes at every write (by the write itself), -1 never;
// otherwise a thread of its own flushes (CacheSyncer).
inline constexpr int32_t kDefaultCacheSyncMs = 1000;
inline constexpr int32_t kNeverSync = -1;

// The name of cache file `number`: "<number>.cache", the number as signed
// decimal text.
std::string CacheFileName(uint32_t number);
// The path of cache file `number` in `dir`: "<dir>/<number>.cache", without
// doubling a separator that ends `dir`.
std::string CacheFilePath(const std::string& dir, uint32_t number);

struct CacheFile {
  uint32_t number = 0;
  uint64_t size = 0;
  std::string name;  // within the directory
};

class CacheFiles {
 public:
  CacheFiles(std::string dir, uint32_t cap_mib, uint32_t first_number);

  // At connect: opens the directory (creating one level, mode 0700), takes
  // over the files in progress of writers that died (see List), sets the
  // bytes cached to the total size of the files found and moves the next
  // number above the highest one found, so new files are replayed after
  // older ones.
  void StartupScan();

  // The cache-file test: true when any cache file waits in the directory.
  // Cheap: files written, replayed or purged through this object are known
  // at once; for files of other proxies or processes the directory's change
  // time is looked at, at most once per kRecheckInterval, and the directory
  // is listed again only after it changed.
  bool AnyFile();

  // Hands `size` bytes (whole packets) to the operating system in the file
  // being filled, "<number>.cache.part", created 0600 and locked, which
  // stays open; a file that would pass kMaxCacheFileSize is finished first
  // and a new one begun. The bytes are flushed to the device as the sync
  // interval says: by this call at 0, else by the syncer, and this call
  // waits only when the device falls behind the interval. False when they
  // could not be written (the caller then keeps them; the file holds none
  // of them).
  bool Append(const uint8_t* data, uint32_t size, bool disconnected);
  // Writes `size` bytes as a whole file of their own: Append, then
  // FinishFilling.
  bool Spill(const uint8_t* data, uint32_t size, bool disconnected);
  // Finishes the file being filled, if any: renamed to "<number>.cache"
  // under the next free number without replacing a file, and closed, so a
  // replay can send it; flushed (first, at a sync interval of 0; else by the
  // syncer's next pass), and the directory after it. Afterwards, when `disconnected` is
  // set and the cache files in the directory (of every proxy) reach the cap,
  // the oldest other than the new one are deleted until they are under it.
  // False when it could not be renamed (it then stays behind as a file in
  // progress, which the next listing takes over).
  bool FinishFilling(bool disconnected);
  // At a sync interval of 0: tries again a flush of the file being filled
  // that failed (the background pass calls it).
  void RetrySync();
  // How long written bytes may wait for a flush: 0 every write, -1 never.
  void set_sync_interval(int32_t ms);
  // Flushes everything handed to the syncer and ends its thread: at stop,
  // after the file being filled was finished.
  void StopSyncing();
  int32_t sync_interval() const { return sync_ms_; }
  bool filling() const { return filling_.is_open(); }
  uint32_t filling_size() const { return filling_size_; }

  // The cache files in the order of their numbers. Also recounts the bytes
  // cached from what is found and the file being filled.
  std::vector<CacheFile> ListAndRecount();
  // The listed cache files and the file being filled: how many, how many
  // bytes, and the last change of the oldest (0 when there are none).
  void Census(uint64_t* files, uint64_t* bytes, uint32_t* oldest);

  // The replay turn. One replayer at a time sends the files of a directory,
  // so files go strictly in number order even when several proxies share
  // it: takes the directory's replay lock and lists the files (in number
  // order) into *files. False when there is nothing to replay or another
  // replayer has the turn (this pass ends; a later one tries again). The
  // lock ends with EndReplay, or with the process.
  bool BeginReplay(std::vector<CacheFile>* files);
  void EndReplay();

  // Opens a listed file for replay, locked, and checks that it is whole
  // packets of streamed writes, reading it through `chunk`; the file is left
  // at its first byte. A file cut short inside a packet keeps its whole
  // packets: the torn tail is set aside and file->size becomes theirs. Not
  // open when it is gone, when it failed a check (it is then set aside), or
  // when it must be waited for (*wait set: it cannot be opened or locked
  // now; the files after it must wait too).
  platform::File OpenForReplay(CacheFile* file, uint8_t* chunk, uint32_t chunk_size, bool* wait);
  // After the server confirmed a replayed file: deletes it, while it is still
  // locked so that no other replayer picks it up between. A file that cannot
  // be deleted is remembered as delivered, so that it is neither sent again
  // every pass nor holds streamed writes back forever.
  void MarkDelivered(const CacheFile& file);

  uint64_t bytes_cached() const { return bytes_cached_; }
  uint32_t next_number() const { return next_number_; }
  const std::string& dir() const { return path_; }
  // Why the directory is not used, and how to mend it, while it is refused;
  // "" otherwise. A write refused with -1010 tells its caller this.
  const std::string& refusal() const { return refusal_; }
  // How often the directory has been listed: lets tests and benchmarks see
  // that the cache-file test does not list it on every write.
  uint64_t listings() const { return listings_; }
  // Lets tests see what the syncer has flushed.
  const CacheSyncer& syncer() const { return syncer_; }

 private:
  // Why a listed entry is passed over; each kind is reported once with a count.
  enum Skip {
    kSkipOtherUser,
    kSkipNotRegular,
    kSkipOpenToOthers,
    kSkipManyLinks,
    kSkipOversized,
    kSkipKinds
  };
  // What opening a file for a check found.
  enum class Opened { kReady, kGone, kSetAside, kWait };

  // The cache files, in number order; what cannot be trusted or replayed is
  // set aside or left alone, and the files in progress of dead writers are
  // taken over as cache files.
  std::vector<CacheFile> List();
  // True when the directory is open and still there, opening it (and, with
  // `create`, making it) when not; reports a refused directory once.
  bool UsableDirectory(bool create);
  void ReportSkipped(const size_t (&counts)[kSkipKinds]);
  // A file in progress whose writer died (nobody holds its lock): renamed to
  // a cache file of its number or the next free one above. True with *taken
  // set when it now waits as a cache file.
  bool TakeOverPart(const platform::FileEntry& entry, CacheFile* taken);

  platform::File CreateLockedPart(uint32_t number, std::string* name);
  // Begins a new file being filled under the next free number.
  bool StartFilling();
  // Flushes the file being filled now (unless syncing is off).
  void SyncFilling();
  // The syncer, given a handle of the directory as it is open now.
  CacheSyncer& Syncer();
  // Tells the syncer about the file being filled, if not yet (the sync
  // interval may have been 0 or -1 when it was begun).
  void HandFilling();
  // Bytes were written to the file being filled, or entries of the
  // directory changed: flushed as the sync interval says.
  void Wrote();
  void DirectoryChanged();
  // Makes sure every listed file can be replayed (checking the ones not
  // known yet), then deletes the oldest, all but `keep`, until the
  // directory is under the cap.
  void PurgeToCap(uint32_t keep);
  // Opens a file and takes its lock; *opened says why not when it is not open.
  platform::File OpenLocked(CacheFile* file, Opened* opened);
  // Opens a file locked and checks it; see OpenForReplay.
  platform::File OpenChecked(CacheFile* file, uint8_t* chunk, uint32_t chunk_size, Opened* opened);
  // Moves the bytes after `whole` (the whole packets) to a file set aside
  // and cuts the file there. False when that cannot be done.
  bool SetAsideTornTail(platform::File& in, CacheFile* file, uint64_t whole, uint8_t* chunk,
                        uint32_t chunk_size);
  // Renames a file to "<name>.bad" (or "<name>.bad.<k>" when that is taken);
  // one that cannot be renamed is left alone by this object from then on.
  // The name given, or empty.
  std::string SetAside(const CacheFile& file);
  // A new file beside `file` to hold what is set aside of it; *name is its name.
  platform::File CreateAside(const CacheFile& file, std::string* name);
  void Forget(const CacheFile& file);

  const std::string path_;
  platform::Directory dir_;
  platform::DirectoryState reported_state_ = platform::DirectoryState::kUsable;
  std::string refusal_;
  const uint64_t cap_bytes_;  // 64 bits: a cap of 4096 MiB or more must not wrap
  uint32_t next_number_;
  uint64_t bytes_cached_ = 0;
  uint64_t listings_ = 0;
  platform::File replay_lock_;

  // The cache-file test's memory: whether files were found, when the
  // directory was last looked at (`recent_` is cleared by our own changes),
  // its change time at the last listing, and whether that change time is old
  // enough to rule out a later change carrying the same time (`settled_`).
  bool present_ = false;
  bool recent_ = false;
  std::chrono::steady_clock::time_point last_look_;
  bool settled_ = false;
  platform::TimeStamp stamp_;

  // Files that were delivered but could not be deleted, or could not be
  // renamed aside: never sent again, and they do not hold back streamed
  // writes.
  std::set<uint32_t> left_alone_;
  // Files known to be whole packets of streamed writes (written here, or
  // checked), by number, with the size they had then: the purge reads each
  // file at most once.
  std::map<uint32_t, uint64_t> known_whole_;
  // The kinds of skipped entries reported so far.
  bool reported_skip_[kSkipKinds] = {};

  // The file being filled: open and locked from its first byte until it is
  // finished; its name and size. `unsynced_` is set while a flush of it by
  // this object (interval 0) failed; `handed_` while the syncer knows it.
  platform::File filling_;
  std::string filling_name_;
  uint32_t filling_size_ = 0;
  bool unsynced_ = false;
  bool handed_ = false;
  // The syncer holds a handle of the directory as it is open now.
  bool syncer_dir_ = false;
  int32_t sync_ms_ = kDefaultCacheSyncMs;
  // Last: its thread ends before anything above goes (it uses handles of
  // its own).
  CacheSyncer syncer_;
};

}  // namespace vorn
