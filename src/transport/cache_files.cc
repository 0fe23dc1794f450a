#include "transport/cache_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "VornProxyApi.h"
#include "base/log.h"

namespace vorn {
namespace {

// A file system stamps a change with a clock of limited resolution. A change
// time closer to "now" than this cannot prove that nothing changed after it:
// a later change within the same tick would carry the same time. Fine-grained
// file systems (nanosecond fields in use) tick at most every few milliseconds;
// coarse ones (whole seconds, two seconds on FAT) report no nanoseconds.
constexpr int64_t kFineSettleNs = 100'000'000;
constexpr int64_t kCoarseSettleNs = 2'100'000'000;

int64_t NsBetween(const platform::TimeStamp& from, const platform::TimeStamp& to) {
  return (to.sec - from.sec) * 1'000'000'000 + (to.nsec - from.nsec);
}

bool Settled(const platform::TimeStamp& change, const platform::TimeStamp& now) {
  int64_t margin = change.nsec != 0 ? kFineSettleNs : kCoarseSettleNs;
  return NsBetween(change, now) >= margin;
}

// How many numbers a spill tries when others are taken (another proxy in the
// same directory) before it gives up.
constexpr int kMaxNumberProbes = 10000;

// A file is written under "<number>.cache.part" and renamed when whole; one
// that fails the check is renamed to "<number>.cache.bad". Neither name is a
// cache file's.
constexpr char kPartSuffix[] = ".part";
constexpr char kBadSuffix[] = ".bad";

std::string JoinPath(const std::string& dir, const std::string& name) {
  std::string path = dir;
  if (!path.empty() && path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  return path + name;
}

}  // namespace

std::string CacheFilePath(const std::string& dir, uint32_t number) {
  char name[32];
  // Signed decimal text, as the names have always been written.
  std::snprintf(name, sizeof name, "%d%s", static_cast<int32_t>(number), kCacheFileSuffix);
  return JoinPath(dir, name);
}

CacheFiles::CacheFiles(std::string dir, uint32_t cap_mib, uint32_t first_number)
    : dir_(std::move(dir)),
      cap_bytes_(uint64_t{cap_mib} * kBytesPerMiB),
      next_number_(first_number) {}

bool CacheFiles::UsableDirectory() {
  if (platform::IsOwnDirectory(dir_)) return true;
  // A missing directory simply holds nothing. One of another user (or a
  // file in its place) is outside input nobody vouches for: its files are
  // neither replayed nor written.
  platform::TimeStamp exists;
  if (!reported_dir_ && platform::DirectoryChangeTime(dir_, &exists)) {
    reported_dir_ = true;
    LogMessage("cache directory %s is not a directory of this user: not used\n", dir_.c_str());
  }
  return false;
}

std::vector<CacheFile> CacheFiles::List() {
  ++listings_;
  std::vector<CacheFile> files;
  if (!UsableDirectory()) return files;
  std::vector<platform::FileEntry> entries;
  platform::ListFiles(dir_, kCacheFileSuffix, &entries);
  files.reserve(entries.size());
  for (const platform::FileEntry& e : entries) {
    uint32_t number = 0;
    if (!ParseCacheFileName(e.name, &number) || left_alone_.count(number) != 0) continue;
    std::string path = JoinPath(dir_, e.name);
    if (e.foreign) {
      // Another user's bytes are never sent under this user's login.
      if (reported_.insert(number).second) {
        LogMessage("cache file %s belongs to another user: not replayed\n", path.c_str());
      }
      continue;
    }
    files.push_back(CacheFile{number, e.size, std::move(path)});
  }
  std::sort(files.begin(), files.end(),
            [](const CacheFile& a, const CacheFile& b) { return a.number < b.number; });
  return files;
}

std::vector<CacheFile> CacheFiles::ListAndRecount() {
  std::vector<CacheFile> files = List();
  // The file being filled is not listed, but its bytes are cached.
  bytes_cached_ = filling_size_;
  for (const CacheFile& f : files) bytes_cached_ += f.size;
  return files;
}

void CacheFiles::Census(uint64_t* files, uint64_t* bytes, uint32_t* oldest) {
  std::vector<CacheFile> listed = ListAndRecount();
  *files = listed.size() + (filling_.is_open() ? 1 : 0);
  *bytes = bytes_cached_;
  *oldest = 0;
  platform::TimeStamp changed;
  if (!listed.empty() && platform::FileChangeTime(listed.front().path, &changed)) {
    *oldest = static_cast<uint32_t>(changed.sec);
  } else if (filling_.is_open() && platform::FileChangeTime(filling_path_, &changed)) {
    *oldest = static_cast<uint32_t>(changed.sec);
  }
}

void CacheFiles::StartupScan() {
  platform::MakeDirectory(dir_);
  if (UsableDirectory()) RemoveStaleParts();
  std::vector<CacheFile> files = ListAndRecount();
  // Files an earlier run wrote faster than one a second can carry numbers
  // above our construction time; ours must come after them.
  if (!files.empty() && files.back().number != UINT32_MAX && files.back().number >= next_number_) {
    next_number_ = files.back().number + 1;
  }
  recent_ = false;
  settled_ = false;
}

void CacheFiles::RemoveStaleParts() {
  std::vector<platform::FileEntry> entries;
  platform::ListFiles(dir_, std::string(kCacheFileSuffix) + kPartSuffix, &entries);
  bool removed = false;
  for (const platform::FileEntry& e : entries) {
    uint32_t number = 0;
    std::string_view cache_name(e.name.data(), e.name.size() - std::strlen(kPartSuffix));
    if (e.foreign || !ParseCacheFileName(cache_name, &number)) continue;
    // A writer holds the lock from creating its part file until it has
    // renamed it: one that nobody holds was left by a writer that died.
    std::string path = JoinPath(dir_, e.name);
    platform::File part = OpenLocked(path);
    if (part.is_open() && RecoverDeadPart(part, path, number)) removed = true;
  }
  if (removed) platform::SyncDirectory(dir_);
}

bool CacheFiles::RecoverDeadPart(platform::File& part, const std::string& path, uint32_t number) {
  // The file a writer was filling when it died holds writes it answered
  // "kept": they are replayed under the file's own number. Its writes were
  // whole packets; only a write cut by the death can end it inside a
  // packet, and that write never returned, so only its bytes are left out.
  std::vector<uint8_t> bytes(kMaxCacheFileSize + 1);
  uint64_t size = 0;
  for (long n;
       size < bytes.size() && (n = part.Read(bytes.data() + size, bytes.size() - size)) != 0;) {
    if (n < 0) return false;
    size += static_cast<uint64_t>(n);
  }
  const CachePacketWalk walk = WalkCachePackets(bytes.data(), size);
  const std::string target = CacheFilePath(dir_, number);
  bool exists = false;
  if (walk.good_bytes == size) return platform::RenameNoReplace(path, target, &exists);
  if (walk.good_bytes == 0) return platform::RemoveFile(path);
  platform::File whole = platform::File::CreateNew(target + kPartSuffix + "~", &exists);
  const bool written =
      whole.is_open() && whole.WriteAll(bytes.data(), walk.good_bytes) && whole.Sync();
  whole.Close();
  if (written && platform::RenameNoReplace(target + kPartSuffix + "~", target, &exists)) {
    LogMessage("cache file %s ended inside a packet: its %llu whole bytes are kept as %s\n",
               path.c_str(), static_cast<unsigned long long>(walk.good_bytes), target.c_str());
    return platform::RemoveFile(path);
  }
  platform::RemoveFile(target + kPartSuffix + "~");
  return false;
}

bool CacheFiles::AnyFile() {
  // The file being filled holds the newest writes kept.
  if (filling_.is_open()) return true;
  // Changes made through this object are known at once (they clear
  // `recent_`); changes by other proxies or processes are seen within the
  // recheck interval.
  auto now = std::chrono::steady_clock::now();
  if (recent_ && now - last_look_ < kRecheckInterval) return present_;
  recent_ = true;
  last_look_ = now;
  platform::TimeStamp stamp;
  if (!platform::DirectoryChangeTime(dir_, &stamp)) {
    settled_ = false;
    present_ = false;  // no directory, no files
    return present_;
  }
  if (settled_ && stamp == stamp_) return present_;
  // The clock is read before listing: a change after this moment gets a
  // change time of at least "wall", which Settled() compares against.
  platform::TimeStamp wall = platform::WallClock();
  present_ = !List().empty();
  stamp_ = stamp;
  settled_ = Settled(stamp, wall);
  return present_;
}

bool CacheFiles::Spill(const uint8_t* data, uint32_t size, bool disconnected) {
  return Append(data, size, disconnected) && FinishFilling(disconnected);
}

bool CacheFiles::Append(const uint8_t* data, uint32_t size, bool disconnected) {
  // An empty file would only hold streamed writes back.
  if (size == 0) return true;
  if (filling_.is_open() && filling_size_ + uint64_t{size} > kMaxCacheFileSize) {
    FinishFilling(disconnected);
  }
  if (!filling_.is_open() && !StartFilling()) return false;
  if (!filling_.WriteAll(data, size)) {
    // A part of the bytes may have reached the file: it is cut back to the
    // packets before them, or, failing that, finished as it was before.
    if (!filling_.Truncate(filling_size_)) FinishFilling(disconnected);
    return false;
  }
  filling_size_ += size;
  bytes_cached_ += size;
  if (!unsynced_) {
    unsynced_ = true;
    unsynced_since_ = std::chrono::steady_clock::now();
  }
  SyncIfDue(std::chrono::milliseconds(0));
  return true;
}

platform::File CacheFiles::CreateLockedPart(uint32_t number, std::string* path) {
  *path = CacheFilePath(dir_, number) + kPartSuffix;
  bool exists = false;
  platform::File file = platform::File::CreateNew(*path, &exists);
  // Locked at once, so that no start-up scan takes it for a dead writer's
  // leftover. A scan that got in first removes it: the next number then.
  if (file.is_open() && (!file.TryLockExclusive() || !file.StillLinked())) {
    file.Close();
    exists = true;
  }
  if (!file.is_open() && !exists) path->clear();
  return file;
}

bool CacheFiles::StartFilling() {
  // The directory may have been removed since connect: it is made again.
  if (!platform::MakeDirectory(dir_) || !UsableDirectory()) return false;
  // The bytes go to a temporary name (not matching "*.cache"), so no
  // replayer sends a file still being filled; its lock tells a start-up
  // scan that its writer is alive.
  for (uint32_t probe = 0; !filling_.is_open(); ++probe) {
    if (probe == kMaxNumberProbes) return false;
    filling_ = CreateLockedPart(next_number_ + probe, &filling_path_);
    if (filling_path_.empty()) return false;
    filling_number_ = next_number_ + probe;
  }
  filling_size_ = 0;
  unsynced_ = false;
  // The new name itself must survive a power loss.
  if (sync_ms_ != kNeverSync) platform::SyncDirectory(dir_);
  recent_ = false;
  return true;
}

void CacheFiles::SyncIfDue(std::chrono::milliseconds slack) {
  if (!filling_.is_open() || !unsynced_ || sync_ms_ == kNeverSync) return;
  const auto due = unsynced_since_ + std::chrono::milliseconds(sync_ms_);
  if (std::chrono::steady_clock::now() + slack >= due) SyncFilling();
}

void CacheFiles::SyncFilling() {
  if (sync_ms_ == kNeverSync || !unsynced_) return;
  // A failed flush is tried again with the next bytes.
  if (filling_.Sync()) unsynced_ = false;
}

bool CacheFiles::FinishFilling(bool disconnected) {
  if (!filling_.is_open()) return true;
  // On the device before it gets its name: a power loss must not leave a
  // cache file of zeros or cut short.
  SyncFilling();
  // A number already in use is never replaced: the next free one is taken.
  // The lock is held through the rename, until the file closes.
  bool renamed = false;
  uint32_t written = 0;
  for (int probe = 0; probe < kMaxNumberProbes; ++probe, ++next_number_) {
    bool exists = false;
    if (platform::RenameNoReplace(filling_path_, CacheFilePath(dir_, next_number_), &exists)) {
      written = next_number_++;
      renamed = true;
      break;
    }
    if (!exists) break;
  }
  if (renamed && sync_ms_ != kNeverSync) platform::SyncDirectory(dir_);
  if (!renamed) {
    LogMessage("cache file %s could not be given its name: left for the next start\n",
               filling_path_.c_str());
  }
  filling_.Close();
  filling_size_ = 0;
  unsynced_ = false;
  recent_ = false;
  // The cap is enforced only while disconnected: while connected the replay
  // is emptying the directory.
  if (renamed && disconnected) PurgeToCap(written);
  return renamed;
}

void CacheFiles::PurgeToCap(uint32_t keep) {
  // Every cache file in the directory counts, whichever proxy wrote it. The
  // file just written holds the newest writes and stays, so the directory
  // holds at most the cap and one send buffer.
  std::vector<CacheFile> files = ListAndRecount();
  bool removed = false;
  for (const CacheFile& f : files) {
    if (bytes_cached_ < cap_bytes_) break;
    if (f.number == keep) continue;
    // A file locked by a replayer is on its way to the server: the next one.
    platform::File held = OpenLocked(f.path);
    if (held.is_open() && platform::RemoveFile(f.path)) {
      Forget(f);
      removed = true;
    }
  }
  if (removed) platform::SyncDirectory(dir_);
}

void CacheFiles::Forget(const CacheFile& file) {
  bytes_cached_ -= std::min(bytes_cached_, file.size);
  recent_ = false;
}

platform::File CacheFiles::OpenLocked(const std::string& path) {
  platform::File f = platform::File::OpenForReading(path);
  if (f.is_open() && (!f.TryLockExclusive() || !f.StillLinked())) f.Close();
  return f;
}

platform::File CacheFiles::OpenForReplay(const CacheFile& file, uint8_t* chunk,
                                         uint32_t chunk_size) {
  platform::File in = OpenLocked(file.path);
  if (!in.is_open()) return in;
  CachePacketCheck check;
  for (;;) {
    long n = in.Read(chunk, chunk_size);
    if (n < 0) {
      in.Close();  // unreadable for now: a later pass tries again
      return in;
    }
    if (n == 0 || !check.Feed(chunk, static_cast<uint64_t>(n))) break;
  }
  if (check.Finish() && in.Rewind()) return in;
  // Renamed while still locked, so no other replayer sends it meanwhile.
  if (check.fault() != nullptr) SetAside(file, check.fault());
  in.Close();
  return in;
}

void CacheFiles::SetAside(const CacheFile& file, const char* fault) {
  std::string aside = file.path + kBadSuffix;
  bool exists = false;
  bool moved = platform::RenameNoReplace(file.path, aside, &exists);
  // Not renamed: this object still never sends it, nor lets it hold writes back.
  if (!moved) left_alone_.insert(file.number);
  LogMessage("cache file %s is not whole packets of streamed writes (%s): %s%s\n",
             file.path.c_str(), fault, moved ? "set aside as " : "skipped",
             moved ? aside.c_str() : "");
  Forget(file);
}

void CacheFiles::MarkDelivered(const CacheFile& file) {
  if (platform::RemoveFile(file.path)) {
    platform::SyncDirectory(dir_);
  } else {
    left_alone_.insert(file.number);
  }
  Forget(file);
}

}  // namespace vorn
