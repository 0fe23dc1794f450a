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
#include <string_view>

#include "platform/files.h"

namespace vorn::platform {

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsOwnDirectory(const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool ListFiles(const std::string& dir, const std::string& suffix, std::vector<FileEntry>* out) {
  out->clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
      continue;
    }
    struct stat st {};
    // A file deleted between readdir and here is simply not listed; a link
    // is looked at itself, never at what it points to.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    out->push_back(
        FileEntry{std::string(name), static_cast<uint64_t>(st.st_size), st.st_uid != ::geteuid()});
  }
  ::closedir(d);
  return true;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool RenameNoReplace(const std::string& from, const std::string& to, bool* exists) {
  *exists = false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) {
    *exists = true;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) {
    *exists = errno == EEXIST;
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

bool DirectoryChangeTime(const std::string& dir, TimeStamp* out) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return false;
  out->sec = st.st_mtim.tv_sec;
  out->nsec = st.st_mtim.tv_nsec;
  return true;
}

TimeStamp WallClock() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return TimeStamp{ts.tv_sec, ts.tv_nsec};
}

File File::CreateNew(const std::string& path, bool* exists) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  *exists = fd < 0 && errno == EEXIST;
  return File(fd);
}

File File::OpenForReading(const std::string& path) {
  File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  // The name may have been swapped since it was listed: what counts is the
  // file actually opened.
  if (file.is_open() && (::fstat(static_cast<int>(file.handle_), &st) != 0 ||
                         !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
    file.Close();
  }
  return file;
}

bool File::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(static_cast<int>(handle_), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool File::Sync() { return ::fsync(static_cast<int>(handle_)) == 0; }

bool File::Rewind() { return ::lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0; }

long File::Read(void* buf, size_t size) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), buf, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool File::TryLockExclusive() { return ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0; }

bool File::StillLinked() {
  struct stat st {};
  return ::fstat(static_cast<int>(handle_), &st) == 0 && st.st_nlink > 0;
}

void File::Close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

bool FileChangeTime(const std::string& path, TimeStamp* out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out->sec = st.st_mtim.tv_sec;
  out->nsec = st.st_mtim.tv_nsec;
  return true;
}

bool File::Truncate(uint64_t size) {
  const int fd = static_cast<int>(handle_);
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         ::lseek(fd, static_cast<off_t>(size), SEEK_SET) == static_cast<off_t>(size);
}

}  // namespace vorn::platform

#endif  // _WIN32
