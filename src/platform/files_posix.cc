// POSIX implementation of the file primitives.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files.h"
#include "platform/flush_seam.h"
#include "platform/trusted_path.h"

namespace vorn::platform {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// `me` is the process's effective user (a system call each time it is
// asked: a listing asks once).
Trust TrustOf(const struct stat& st, uid_t me) {
  if (!S_ISREG(st.st_mode)) return Trust::kNotRegular;
  if (st.st_uid != me) return Trust::kOtherUser;
  // Another user who may write the file could put any packet in it; one who
  // may read it could hold its lock and stall the replay.
  if ((st.st_mode & 077) != 0) return Trust::kOpenToOthers;
  // A second name may sit where others can reach it.
  if (st.st_nlink > 1) return Trust::kManyLinks;
  return Trust::kOwn;
}

std::string Name(std::string_view name) { return std::string(name); }

// The system's flush of a file's bytes or a directory's entries.
bool SyncHandle(intptr_t handle) { return ::fsync(Fd(handle)) == 0; }

// Through the seam a test may have set (see flush_seam.h).
bool SyncFile(intptr_t handle) {
  FlushSeam* seam = CurrentFlushSeam();
  return seam != nullptr ? seam->FlushFile(handle, SyncHandle) : SyncHandle(handle);
}

}  // namespace

TimeStamp WallClock() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return TimeStamp{ts.tv_sec, ts.tv_nsec};
}

// ---- File ----------------------------------------------------------------

bool File::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(Fd(handle_), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool File::Sync() { return SyncFile(handle_); }

bool File::Seek(uint64_t offset) {
  return ::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool File::Truncate(uint64_t size) {
  return ::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0 && Seek(size);
}

bool File::Size(uint64_t* size) {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

long File::Read(void* buf, size_t size) {
  for (;;) {
    ssize_t n = ::read(Fd(handle_), buf, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool File::TryLockExclusive() { return ::flock(Fd(handle_), LOCK_EX | LOCK_NB) == 0; }

bool File::StillLinked() {
  struct stat st {};
  return ::fstat(Fd(handle_), &st) == 0 && st.st_nlink > 0;
}

void File::Close() {
  if (handle_ != kClosed) ::close(Fd(handle_));
  handle_ = kClosed;
}

// ---- Directory -------------------------------------------------------------

Directory Directory::Open(const std::string& path, bool create, DirectoryState* state,
                          std::string* detail) {
  Directory dir;
  const int fd = OpenTrustedDirectory(path, create, state, detail);
  if (fd < 0) return dir;
  dir.path_ = path;
  dir.handle_ = fd;
  return dir;
}

Directory Directory::Duplicate() const {
  Directory dir;
  if (!is_open()) return dir;
  const int fd = ::fcntl(Fd(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return dir;
  dir.path_ = path_;
  dir.handle_ = fd;
  return dir;
}

std::string Directory::PathOf(std::string_view name) const {
  std::string p = path_;
  if (!p.empty() && p.back() != kPathSeparator) p += kPathSeparator;
  p.append(name);
  return p;
}

bool Directory::ChangeTime(TimeStamp* out) const {
  struct stat st {};
  // A removed directory has no links left: its files can no longer be made.
  if (!is_open() || ::fstat(Fd(handle_), &st) != 0 || st.st_nlink == 0) return false;
  out->sec = st.st_mtim.tv_sec;
  out->nsec = st.st_mtim.tv_nsec;
  return true;
}

bool Directory::ChangeTimeOf(std::string_view name, TimeStamp* out) const {
  struct stat st {};
  if (!is_open() || ::fstatat(Fd(handle_), Name(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  out->sec = st.st_mtim.tv_sec;
  out->nsec = st.st_mtim.tv_nsec;
  return true;
}

bool Directory::List(std::initializer_list<std::string_view> suffixes,
                     std::vector<FileEntry>* out) const {
  out->clear();
  if (!is_open()) return false;
  // A descriptor of its own: readdir moves its position, closedir closes it.
  int fd = ::openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return false;
  }
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    bool wanted = false;
    for (std::string_view s : suffixes) {
      wanted = wanted || (name.size() > s.size() && name.substr(name.size() - s.size()) == s);
    }
    if (!wanted) continue;
    struct stat st {};
    // A file deleted between readdir and here is simply not listed.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    out->push_back(
        FileEntry{std::string(name), static_cast<uint64_t>(st.st_size), TrustOf(st, me)});
  }
  ::closedir(d);
  return true;
}

File Directory::OpenFile(std::string_view name, Trust* trust, bool* gone) const {
  *gone = false;
  *trust = Trust::kOwn;
  const std::string n = Name(name);
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(Fd(handle_), n.c_str(), O_RDWR | flags);
  // A file the user made read-only (EACCES), immutable or append-only
  // (EPERM) can still be read.
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    fd = ::openat(Fd(handle_), n.c_str(), O_RDONLY | flags);
  }
  if (fd < 0) {
    *gone = errno == ENOENT;
    if (errno == ELOOP) *trust = Trust::kNotRegular;
    if (errno == EACCES || errno == EPERM) *trust = Trust::kUnreadable;
    return File();
  }
  File file(fd);
  struct stat st {};
  // The name may have been swapped since it was listed: what counts is the
  // file actually opened.
  *trust = ::fstat(fd, &st) == 0 ? TrustOf(st, ::geteuid()) : Trust::kNotRegular;
  if (*trust != Trust::kOwn) file.Close();
  return file;
}

File Directory::CreateNew(std::string_view name, bool* exists) const {
  const std::string n = Name(name);
  int fd =
      ::openat(Fd(handle_), n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  *exists = fd < 0 && errno == EEXIST;
  FlushSeam* seam = CurrentFlushSeam();
  if (fd >= 0 && seam != nullptr) seam->Created(fd);
  return File(fd);
}

bool Directory::Remove(std::string_view name) const {
  return ::unlinkat(Fd(handle_), Name(name).c_str(), 0) == 0;
}

bool Directory::RenameNoReplace(std::string_view from, std::string_view to, bool* exists) const {
  *exists = false;
  const std::string f = Name(from), t = Name(to);
  const int fd = Fd(handle_);
  if (::renameat2(fd, f.c_str(), fd, t.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) {
    *exists = true;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (::linkat(fd, f.c_str(), fd, t.c_str(), 0) != 0) {
    *exists = errno == EEXIST;
    return false;
  }
  ::unlinkat(fd, f.c_str(), 0);
  return true;
}

bool Directory::Sync() const {
  if (!is_open()) return false;
  FlushSeam* seam = CurrentFlushSeam();
  return seam != nullptr ? seam->FlushDirectory(handle_, SyncHandle) : SyncHandle(handle_);
}

File Directory::TryLock() const {
  if (!is_open()) return File();
  // A lock on the directory itself would need only a read descriptor of it,
  // which others may have. A file of the user's own that only the user can
  // open cannot be held by anyone else; one that others could have opened
  // (made so by hand) is replaced, so that their descriptors hold nothing.
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < 2; ++attempt) {
    File lock(::openat(Fd(handle_), kLockFileName, flags, 0600));
    if (!lock.is_open()) break;
    struct stat st {};
    if (::fstat(Fd(lock.handle_), &st) == 0 && TrustOf(st, ::geteuid()) == Trust::kOwn) {
      if (!lock.TryLockExclusive()) lock.Close();
      return lock;
    }
    lock.Close();
    if (::unlinkat(Fd(handle_), kLockFileName, 0) != 0) break;
  }
  return File();
}

void Directory::Close() {
  if (handle_ != kClosed) ::close(Fd(handle_));
  handle_ = kClosed;
}

}  // namespace vorn::platform

#endif  // _WIN32
