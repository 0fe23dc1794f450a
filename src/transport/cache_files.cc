#include "transport/cache_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "VornProxyApi.h"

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

}  // namespace

std::string CacheFilePath(const std::string& dir, uint32_t number) {
  char name[32];
  // Signed decimal text, as the names have always been written.
  std::snprintf(name, sizeof name, "%d%s", static_cast<int32_t>(number), kCacheFileSuffix);
  std::string path = dir;
  if (!path.empty() && path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  return path + name;
}

CacheFiles::CacheFiles(std::string dir, uint32_t cap_mib, uint32_t first_number)
    : dir_(std::move(dir)),
      cap_bytes_(uint64_t{cap_mib} * kBytesPerMiB),
      next_number_(first_number) {}

std::vector<CacheFile> CacheFiles::List() {
  ++listings_;
  std::vector<platform::FileEntry> entries;
  platform::ListFiles(dir_, kCacheFileSuffix, &entries);
  std::vector<CacheFile> files;
  files.reserve(entries.size());
  for (const platform::FileEntry& e : entries) {
    uint32_t number = 0;
    if (!ParseCacheFileName(e.name, &number) || delivered_.count(number) != 0) continue;
    files.push_back(CacheFile{number, e.size, CacheFilePath(dir_, number)});
  }
  std::sort(files.begin(), files.end(),
            [](const CacheFile& a, const CacheFile& b) { return a.number < b.number; });
  return files;
}

std::vector<CacheFile> CacheFiles::ListAndRecount() {
  std::vector<CacheFile> files = List();
  bytes_cached_ = 0;
  for (const CacheFile& f : files) bytes_cached_ += f.size;
  return files;
}

void CacheFiles::StartupScan() {
  platform::MakeDirectory(dir_);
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
  // An empty file would only hold streamed writes back.
  if (size == 0) return true;
  if (!WriteNumberedFile(data, size)) return false;
  recent_ = false;
  bytes_cached_ += size;
  // The cap is enforced only while disconnected: while connected the replay
  // is emptying the directory.
  if (disconnected && bytes_cached_ >= cap_bytes_) Purge();
  return true;
}

bool CacheFiles::WriteNumberedFile(const uint8_t* data, uint32_t size) {
  // The bytes go to a temporary name first (not matching "*.cache"), so no
  // replayer ever sees a half-written file.
  std::string temp;
  platform::File file;
  bool made_dir = false;
  for (uint32_t probe = 0; !file.is_open(); ++probe) {
    if (probe == kMaxNumberProbes) return false;
    temp = CacheFilePath(dir_, next_number_ + probe) + ".part";
    bool exists = false;
    file = platform::File::CreateNew(temp, &exists);
    if (file.is_open() || exists) continue;
    // The directory may have been removed since connect: make it once more.
    if (made_dir || !platform::MakeDirectory(dir_)) return false;
    made_dir = true;
    --probe;
  }
  bool written = file.WriteAll(data, size);
  file.Close();
  if (!written) {
    platform::RemoveFile(temp);
    return false;
  }
  // A number already in use is never replaced: the next free one is taken.
  for (int probe = 0; probe < kMaxNumberProbes; ++probe, ++next_number_) {
    bool exists = false;
    if (platform::RenameNoReplace(temp, CacheFilePath(dir_, next_number_), &exists)) {
      ++next_number_;
      return true;
    }
    if (!exists) break;
  }
  platform::RemoveFile(temp);
  return false;
}

void CacheFiles::Purge() {
  std::vector<CacheFile> files = List();
  if (files.empty()) return;
  // One file per purge: the oldest. When the deletion fails the count stays
  // and the next spill tries again.
  if (platform::RemoveFile(files.front().path)) Forget(files.front());
}

void CacheFiles::Forget(const CacheFile& file) {
  bytes_cached_ -= std::min(bytes_cached_, file.size);
  recent_ = false;
}

platform::File CacheFiles::OpenForReplay(const CacheFile& file) {
  platform::File in = platform::File::OpenForReading(file.path);
  if (in.is_open() && (!in.TryLockExclusive() || !in.StillLinked())) in.Close();
  return in;
}

void CacheFiles::MarkDelivered(const CacheFile& file) {
  if (!platform::RemoveFile(file.path)) delivered_.insert(file.number);
  Forget(file);
}

}  // namespace vorn
