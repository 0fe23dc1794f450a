#include "transport/cache_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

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
// same directory) before it gives up; and how many names beside a file hold
// what is set aside of it.
constexpr int kMaxNumberProbes = 10000;
constexpr int kMaxAsideProbes = 100;

// A file is written under "<number>.cache.part" and renamed when whole; what
// cannot be replayed is renamed to "<number>.cache.bad". Neither name is a
// cache file's.
constexpr char kPartSuffix[] = ".part";
constexpr char kPartName[] = ".cache.part";
constexpr char kBadSuffix[] = ".bad";

// The size of the buffer the purge checks files through.
constexpr uint32_t kCheckChunkSize = 24000;

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A file whose bytes stop inside a packet: the process or the machine died
// while it was written.
bool IsCut(const char* fault) {
  // Compared as texts: two uses of one literal need not share an address.
  return std::strcmp(fault, CachePacketCheck::kCutInBody) == 0 ||
         std::strcmp(fault, CachePacketCheck::kCutInHeader) == 0;
}

// A packet without the protocol mark where a packet should start.
bool IsUnmarked(const char* fault) { return std::strcmp(fault, CachePacketCheck::kNoMark) == 0; }

// True when everything from `from` to the end of the file is zero bytes: a
// file whose size reached the disk before its last bytes did.
bool ZerosFrom(platform::File& in, uint64_t from, uint8_t* chunk, uint32_t chunk_size) {
  if (!in.Seek(from)) return false;
  for (;;) {
    long n = in.Read(chunk, chunk_size);
    if (n < 0) return false;
    if (n == 0) return true;
    for (long i = 0; i < n; ++i) {
      if (chunk[i] != 0) return false;
    }
  }
}

const char* const kSkipText[] = {
    "belong to another user: left alone",       "are not regular files (links, pipes): left alone",
    "are open to group or others: set aside",   "have more than one name (hard links): set aside",
    "are larger than a send buffer: set aside",
};

}  // namespace

std::string CacheFileName(uint32_t number) {
  char name[32];
  // Signed decimal text, as the names have always been written.
  std::snprintf(name, sizeof name, "%d%s", static_cast<int32_t>(number), kCacheFileSuffix);
  return name;
}

std::string CacheFilePath(const std::string& dir, uint32_t number) {
  std::string path = dir;
  if (!path.empty() && path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  return path + CacheFileName(number);
}

CacheFiles::CacheFiles(std::string dir, uint32_t cap_mib, uint32_t first_number)
    : path_(std::move(dir)),
      cap_bytes_(uint64_t{cap_mib} * kBytesPerMiB),
      next_number_(first_number) {}

bool CacheFiles::UsableDirectory(bool create) {
  platform::TimeStamp there;
  if (dir_.ChangeTime(&there)) return true;
  // Not opened yet, or removed since: opened (again) by its path, never
  // through a link, and checked on what was opened. The old handle goes
  // first: on Windows a removed folder keeps its name while it is open.
  dir_.Close();
  platform::DirectoryState state = platform::DirectoryState::kMissing;
  dir_ = platform::Directory::Open(path_, create, &state);
  if (dir_.is_open()) {
    reported_state_ = state;
    refusal_.clear();
    syncer_dir_ = false;
    return true;
  }
  // A missing directory simply holds nothing. Any other is outside input
  // nobody vouches for: its files are neither replayed nor written, and a
  // write that finds no room in memory is refused (-1010), its caller told
  // why.
  if (state == platform::DirectoryState::kMissing) return false;
  refusal_ = "cache directory " + path_ + " " + platform::DescribeDirectoryState(state) +
             ": not used (nothing is replayed from it, and a write that cannot be kept in memory "
             "is refused with -1010); to use it, " +
             platform::MendDirectoryState(state);
  if (state != reported_state_) {
    reported_state_ = state;
    LogMessage("%s\n", refusal_.c_str());
  }
  return false;
}

std::vector<CacheFile> CacheFiles::List() {
  ++listings_;
  std::vector<CacheFile> files;
  if (!UsableDirectory(false)) return files;
  std::vector<platform::FileEntry> entries;
  dir_.List({kCacheFileSuffix, kPartName}, &entries);
  files.reserve(entries.size());
  size_t skipped[kSkipKinds] = {};
  for (const platform::FileEntry& e : entries) {
    CacheFile f;
    if (EndsWith(e.name, kPartName)) {
      if (TakeOverPart(e, &f)) files.push_back(std::move(f));
      continue;
    }
    if (!ParseCacheFileName(e.name, &f.number) || left_alone_.count(f.number) != 0) continue;
    f.size = e.size;
    f.name = e.name;
    switch (e.trust) {
      case platform::Trust::kOwn:
        // More than a spill ever writes: never replayable, and it must not
        // count against the cap (the purge would delete good files for it).
        if (f.size > kMaxCacheFileSize) {
          ++skipped[kSkipOversized];
          SetAside(f);
        } else {
          files.push_back(std::move(f));
        }
        break;
      case platform::Trust::kOtherUser:
        // Another user's bytes are never sent under this user's login.
        ++skipped[kSkipOtherUser];
        break;
      case platform::Trust::kNotRegular:
        ++skipped[kSkipNotRegular];
        break;
      case platform::Trust::kOpenToOthers:
        // Others may have written it, or may hold its lock: never sent.
        ++skipped[kSkipOpenToOthers];
        SetAside(f);
        break;
      case platform::Trust::kManyLinks:
        ++skipped[kSkipManyLinks];
        SetAside(f);
        break;
    }
  }
  ReportSkipped(skipped);
  std::sort(files.begin(), files.end(),
            [](const CacheFile& a, const CacheFile& b) { return a.number < b.number; });
  return files;
}

void CacheFiles::ReportSkipped(const size_t (&counts)[kSkipKinds]) {
  // Once per kind, however many there are and however often they are seen.
  for (int kind = 0; kind < kSkipKinds; ++kind) {
    if (counts[kind] == 0 || reported_skip_[kind]) continue;
    reported_skip_[kind] = true;
    LogMessage("cache directory %s: %llu cache files %s\n", path_.c_str(),
               static_cast<unsigned long long>(counts[kind]), kSkipText[kind]);
  }
}

bool CacheFiles::TakeOverPart(const platform::FileEntry& entry, CacheFile* taken) {
  uint32_t number = 0;
  std::string_view cache_name(entry.name.data(), entry.name.size() - std::strlen(kPartSuffix));
  if (entry.trust != platform::Trust::kOwn || !ParseCacheFileName(cache_name, &number)) {
    return false;
  }
  // A writer holds the lock from creating its part file until it has renamed
  // it: one that nobody holds was left by a writer that died.
  platform::Trust trust;
  bool gone = false;
  platform::File part = dir_.OpenFile(entry.name, &trust, &gone);
  uint64_t size = 0;
  if (!part.is_open() || !part.TryLockExclusive() || !part.StillLinked() || !part.Size(&size)) {
    return false;
  }
  // Empty: its writer died before writing, or has just created it and not
  // yet locked it (it then finds its file gone and takes the next number).
  if (size == 0) {
    if (dir_.Remove(entry.name)) dir_.Sync();
    return false;
  }
  // Its writer's earlier files carry lower numbers, so any free number from
  // its own on keeps them in order. Renamed while locked: whole packets or
  // not, the replay's check sees to it.
  for (int probe = 0; probe < kMaxNumberProbes; ++probe) {
    const std::string name = CacheFileName(number + static_cast<uint32_t>(probe));
    bool exists = false;
    if (dir_.RenameNoReplace(entry.name, name, &exists)) {
      dir_.Sync();
      LogMessage("cache file in progress %s was left by a writer that ended: replayed as %s\n",
                 dir_.PathOf(entry.name).c_str(), name.c_str());
      *taken = CacheFile{number + static_cast<uint32_t>(probe), size, name};
      return true;
    }
    if (!exists) return false;
  }
  return false;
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
  if (!listed.empty() && dir_.ChangeTimeOf(listed.front().name, &changed)) {
    *oldest = static_cast<uint32_t>(changed.sec);
  } else if (filling_.is_open() && dir_.ChangeTimeOf(filling_name_, &changed)) {
    *oldest = static_cast<uint32_t>(changed.sec);
  }
}

void CacheFiles::StartupScan() {
  UsableDirectory(true);
  std::vector<CacheFile> files = ListAndRecount();
  // Files an earlier run wrote faster than one a second can carry numbers
  // above our construction time; ours must come after them.
  if (!files.empty() && files.back().number != UINT32_MAX && files.back().number >= next_number_) {
    next_number_ = files.back().number + 1;
  }
  recent_ = false;
  settled_ = false;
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
  if (!UsableDirectory(false) || !dir_.ChangeTime(&stamp)) {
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
    // packets before them, or, failing that, finished as it was (a listing
    // sets a torn tail aside). A file still empty goes.
    if (filling_size_ == 0 || !filling_.Truncate(filling_size_)) FinishFilling(disconnected);
    return false;
  }
  filling_size_ += size;
  bytes_cached_ += size;
  Wrote();
  return true;
}

platform::File CacheFiles::CreateLockedPart(uint32_t number, std::string* name) {
  *name = CacheFileName(number) + kPartSuffix;
  bool exists = false;
  platform::File file = dir_.CreateNew(*name, &exists);
  // Locked at once, so that no listing takes it for a dead writer's
  // leftover. One that got in first removes it (it is empty): the next
  // number then.
  if (file.is_open() && (!file.TryLockExclusive() || !file.StillLinked())) {
    file.Close();
    exists = true;
  }
  if (!file.is_open() && !exists) name->clear();
  return file;
}

bool CacheFiles::StartFilling() {
  // The directory may have been removed since connect: it is made again.
  if (!UsableDirectory(true)) return false;
  // The bytes go to a temporary name (not matching "*.cache"), so no
  // replayer sends a file still being filled; its lock tells a listing that
  // its writer is alive.
  for (uint32_t probe = 0; !filling_.is_open(); ++probe) {
    if (probe == kMaxNumberProbes) return false;
    filling_ = CreateLockedPart(next_number_ + probe, &filling_name_);
    if (filling_name_.empty()) return false;
  }
  filling_size_ = 0;
  unsynced_ = false;
  handed_ = false;
  // The new name itself must survive a power loss.
  if (sync_ms_ == 0) dir_.Sync();
  if (sync_ms_ > 0) HandFilling();
  recent_ = false;
  return true;
}

void CacheFiles::set_sync_interval(int32_t ms) {
  sync_ms_ = ms;
  if (ms > 0) syncer_.set_interval(std::chrono::milliseconds(ms));
}

void CacheFiles::StopSyncing() {
  syncer_.Stop();
  // It has let go of the directory and of the file being filled.
  handed_ = false;
  syncer_dir_ = false;
}

CacheSyncer& CacheFiles::Syncer() {
  // Only a key that has something to flush holds a second handle of the
  // directory.
  if (!syncer_dir_) {
    syncer_.UseDirectory(dir_);
    syncer_dir_ = true;
  }
  return syncer_;
}

void CacheFiles::HandFilling() {
  if (handed_ || !filling_.is_open()) return;
  Syncer().Began(filling_name_);
  handed_ = true;
}

void CacheFiles::Wrote() {
  if (sync_ms_ == 0) {
    unsynced_ = true;
    SyncFilling();
  } else if (sync_ms_ > 0) {
    HandFilling();
    syncer_.Wrote();
  }
}

void CacheFiles::DirectoryChanged() {
  if (sync_ms_ == 0) dir_.Sync();
  if (sync_ms_ > 0) Syncer().Removed();
}

void CacheFiles::RetrySync() {
  if (sync_ms_ == 0 && filling_.is_open()) SyncFilling();
}

void CacheFiles::SyncFilling() {
  if (sync_ms_ == kNeverSync || !unsynced_) return;
  // A failed flush is tried again with the next bytes.
  if (filling_.Sync()) unsynced_ = false;
}

bool CacheFiles::FinishFilling(bool disconnected) {
  if (!filling_.is_open()) return true;
  if (filling_size_ == 0) {
    // Nothing in it (its first write failed): it would only hold writes back.
    dir_.Remove(filling_name_);
    filling_.Close();
    if (handed_) syncer_.Finished(std::string());
    handed_ = false;
    unsynced_ = false;
    recent_ = false;
    return true;
  }
  // Flushed by this call, on the device before it gets its name; or by the
  // syncer after the rename. A power loss between a rename and the flush
  // can leave the file cut short or ending in zeros: the check replays its
  // whole packets and sets the tail aside, as for a file in progress.
  SyncFilling();
  if (sync_ms_ > 0) HandFilling();
  // A number already in use is never replaced: the next free one is taken.
  // The lock is held through the rename, until the file closes.
  bool renamed = false;
  uint32_t written = 0;
  for (int probe = 0; probe < kMaxNumberProbes; ++probe, ++next_number_) {
    bool exists = false;
    if (dir_.RenameNoReplace(filling_name_, CacheFileName(next_number_), &exists)) {
      written = next_number_++;
      renamed = true;
      break;
    }
    if (!exists) break;
  }
  if (renamed && sync_ms_ == 0) dir_.Sync();
  if (handed_) syncer_.Finished(renamed ? CacheFileName(written) : filling_name_);
  handed_ = false;
  if (renamed) {
    known_whole_[written] = filling_size_;
  } else {
    LogMessage("cache file %s could not be given its name: left for the next listing\n",
               dir_.PathOf(filling_name_).c_str());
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
  std::vector<CacheFile> files = ListAndRecount();
  // Files replayed or deleted by others since are forgotten here.
  std::map<uint32_t, uint64_t> still_there;
  for (const CacheFile& f : files) {
    auto it = known_whole_.find(f.number);
    if (it != known_whole_.end()) still_there.insert(*it);
  }
  known_whole_.swap(still_there);
  if (bytes_cached_ < cap_bytes_) return;
  // Every replayable cache file in the directory counts, whichever proxy
  // wrote it. One that can never be replayed is set aside instead: counted,
  // it would make the purge delete good files. Each is read once.
  std::unique_ptr<uint8_t[]> chunk;
  uint64_t total = 0;
  for (CacheFile& f : files) {
    auto known = known_whole_.find(f.number);
    if (known == known_whole_.end() || known->second != f.size) {
      if (!chunk) chunk.reset(new uint8_t[kCheckChunkSize]);
      Opened opened = Opened::kWait;
      OpenChecked(&f, chunk.get(), kCheckChunkSize, &opened);
      // Gone or set aside: it counts no more. One locked by a replayer is
      // on its way to the server and counts as it is.
      if (opened == Opened::kGone || opened == Opened::kSetAside) f.size = 0;
    }
    total += f.size;
  }
  bytes_cached_ = total + filling_size_;
  // The file just written holds the newest writes and stays, so the
  // directory holds at most the cap and one send buffer.
  bool removed = false;
  for (const CacheFile& f : files) {
    if (bytes_cached_ < cap_bytes_) break;
    if (f.number == keep || f.size == 0) continue;
    // A file locked by a replayer is on its way to the server: the next one.
    platform::Trust trust;
    bool gone = false;
    platform::File held = dir_.OpenFile(f.name, &trust, &gone);
    if (held.is_open() && held.TryLockExclusive() && held.StillLinked() && dir_.Remove(f.name)) {
      Forget(f);
      removed = true;
      // Its last close frees its blocks: off the writer's way where its
      // name is gone already.
      if (platform::kDeletedNameGoesAtOnce) syncer_.Release(std::move(held));
    }
  }
  if (removed) DirectoryChanged();
}

void CacheFiles::Forget(const CacheFile& file) {
  bytes_cached_ -= std::min(bytes_cached_, file.size);
  known_whole_.erase(file.number);
  recent_ = false;
}

bool CacheFiles::BeginReplay(std::vector<CacheFile>* files) {
  files->clear();
  if (!UsableDirectory(false)) return false;
  // Another replayer has the turn: were this one to go on with newer files,
  // the two would send one key's files side by side, out of order.
  replay_lock_ = dir_.TryLock();
  if (!replay_lock_.is_open()) return false;
  // Listed under the lock: no other replayer deletes files meanwhile.
  *files = ListAndRecount();
  if (files->empty()) EndReplay();
  return !files->empty();
}

void CacheFiles::EndReplay() { replay_lock_.Close(); }

platform::File CacheFiles::OpenLocked(CacheFile* file, Opened* opened) {
  platform::Trust trust = platform::Trust::kOwn;
  bool gone = false;
  platform::File in = dir_.OpenFile(file->name, &trust, &gone);
  *opened = Opened::kReady;
  if (!in.is_open() && (gone || trust == platform::Trust::kOtherUser)) {
    // Gone since the listing (replayed and deleted by another replayer), or
    // swapped for another user's file, which is left alone.
    if (!gone) left_alone_.insert(file->number);
    *opened = Opened::kGone;
  } else if (!in.is_open() && trust != platform::Trust::kOwn) {
    // Swapped since the listing for a link, a file open to others, ...
    SetAside(*file);
    Forget(*file);
    LogMessage("cache file %s changed since it was listed: set aside\n",
               dir_.PathOf(file->name).c_str());
    *opened = Opened::kSetAside;
  } else if (!in.is_open() || !in.TryLockExclusive()) {
    // Unreadable for now, or locked by a purge or a replayer.
    *opened = Opened::kWait;
  } else if (!in.StillLinked()) {
    *opened = Opened::kGone;
  }
  if (*opened != Opened::kReady) in.Close();
  return in;
}

platform::File CacheFiles::OpenChecked(CacheFile* file, uint8_t* chunk, uint32_t chunk_size,
                                       Opened* opened) {
  platform::File in = OpenLocked(file, opened);
  if (!in.is_open()) return in;
  CachePacketCheck check;
  for (;;) {
    long n = in.Read(chunk, chunk_size);
    if (n < 0) {
      *opened = Opened::kWait;  // unreadable for now: a later pass tries again
      in.Close();
      return in;
    }
    if (n == 0 || !check.Feed(chunk, static_cast<uint64_t>(n))) break;
  }
  bool whole = check.Finish();
  // Cut short: the whole packets before the cut stay, the tail goes aside.
  if (!whole && check.good_bytes() > 0 &&
      (IsCut(check.fault()) ||
       (IsUnmarked(check.fault()) && ZerosFrom(in, check.good_bytes(), chunk, chunk_size))) &&
      SetAsideTornTail(in, file, check.good_bytes(), chunk, chunk_size)) {
    whole = true;
  }
  if (whole && in.Rewind()) {
    known_whole_[file->number] = file->size;
    return in;
  }
  *opened = whole ? Opened::kWait : Opened::kSetAside;
  if (!whole) {
    // Renamed while still locked, so no other replayer sends it meanwhile.
    std::string aside = SetAside(*file);
    Forget(*file);
    LogMessage("cache file %s is not whole packets of streamed writes (%s): %s%s\n",
               dir_.PathOf(file->name).c_str(), check.fault(),
               aside.empty() ? "skipped" : "set aside as ",
               aside.empty() ? "" : dir_.PathOf(aside).c_str());
  }
  in.Close();
  return in;
}

bool CacheFiles::SetAsideTornTail(platform::File& in, CacheFile* file, uint64_t whole,
                                  uint8_t* chunk, uint32_t chunk_size) {
  std::string aside;
  platform::File tail = CreateAside(*file, &aside);
  uint64_t size = 0;
  if (!tail.is_open() || !in.Size(&size) || !in.Seek(whole)) return false;
  // The tail is kept (synced) before the file is cut, so a crash between the
  // two loses nothing: the file is cut again, beside a second copy.
  bool copied = true;
  for (long n; copied && (n = in.Read(chunk, chunk_size)) != 0;) {
    copied = n > 0 && tail.WriteAll(chunk, static_cast<size_t>(n));
  }
  if (!copied || !tail.Sync() || !in.Truncate(whole) || !in.Sync()) {
    tail.Close();
    dir_.Remove(aside);
    return false;
  }
  dir_.Sync();
  LogMessage(
      "cache file %s ends inside a packet: its first %llu bytes (whole packets) are replayed, the "
      "torn tail of %llu bytes is set aside as %s\n",
      dir_.PathOf(file->name).c_str(), static_cast<unsigned long long>(whole),
      static_cast<unsigned long long>(size - whole), dir_.PathOf(aside).c_str());
  bytes_cached_ -= std::min(bytes_cached_, file->size - std::min(file->size, whole));
  file->size = whole;
  return true;
}

platform::File CacheFiles::CreateAside(const CacheFile& file, std::string* name) {
  for (int k = 0; k < kMaxAsideProbes; ++k) {
    *name = file.name + kBadSuffix + (k == 0 ? "" : "." + std::to_string(k));
    bool exists = false;
    platform::File f = dir_.CreateNew(*name, &exists);
    if (f.is_open() || !exists) return f;
  }
  return platform::File();
}

std::string CacheFiles::SetAside(const CacheFile& file) {
  for (int k = 0; k < kMaxAsideProbes; ++k) {
    std::string aside = file.name + kBadSuffix + (k == 0 ? "" : "." + std::to_string(k));
    bool exists = false;
    if (dir_.RenameNoReplace(file.name, aside, &exists)) {
      known_whole_.erase(file.number);
      recent_ = false;
      return aside;
    }
    if (!exists) break;
  }
  // Not renamed: this object still never sends it, nor lets it hold writes back.
  left_alone_.insert(file.number);
  return std::string();
}

platform::File CacheFiles::OpenForReplay(CacheFile* file, uint8_t* chunk, uint32_t chunk_size,
                                         bool* wait) {
  Opened opened = Opened::kWait;
  platform::File in = OpenChecked(file, chunk, chunk_size, &opened);
  *wait = opened == Opened::kWait;
  return in;
}

void CacheFiles::MarkDelivered(const CacheFile& file) {
  if (dir_.Remove(file.name)) {
    dir_.Sync();
  } else {
    left_alone_.insert(file.number);
  }
  Forget(file);
}

}  // namespace vorn
