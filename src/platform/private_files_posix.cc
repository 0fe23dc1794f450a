// POSIX implementation of the private small files.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/private_files.h"

namespace vorn::platform {
namespace {

std::string Why(const std::string& path) { return path + ": " + std::strerror(errno); }

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, Readers readers,
                         std::string* error, std::string* kept) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const mode_t mode = readers == Readers::kOwner ? 0600 : 0644;
  std::string tmp;
  int fd = -1;
  // A name nobody can guess: whatever others planted beside `path` is never
  // opened, and a clash with an existing name just takes another one.
  std::random_device random;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    tmp = path + suffix;
    fd = ::open(tmp.c_str(), kFlags, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = Why(tmp);
    return false;
  }
  const bool written = WriteAllTo(fd, bytes);
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    errno = written ? errno : saved;
    *error = Why(tmp);
    ::unlink(tmp.c_str());
    return false;
  }
  // rename replaces a link at `path` itself, not the file it points at.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    if (kept && (errno == EPERM || errno == EACCES)) {
      *kept = tmp;
      return true;
    }
    *error = Why(path);
    ::unlink(tmp.c_str());
    return false;
  }
  if (kept) *kept = path;
  return true;
}

bool ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* out, std::string* error) {
  // O_NONBLOCK: opening a pipe must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ELOOP ? path + ": a symbolic link, not followed" : Why(path);
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) {
    *error = Why(path);
  } else if (!S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    *error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
  } else {
    out->others_can_read = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
    const bool group_writes = (st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid();
    out->trusted = (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & S_IWOTH) == 0 &&
                   !group_writes;
    out->bytes.assign(max_bytes + 1, '\0');
    size_t got = 0;
    ok = true;
    // The size may change under us: the cap holds whatever fstat said.
    while (got <= max_bytes) {
      const ssize_t n = ::read(fd, out->bytes.data() + got, out->bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = Why(path);
        ok = false;
      }
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (ok && got > max_bytes) {
      *error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
      ok = false;
    }
    out->bytes.resize(ok ? got : 0);
  }
  ::close(fd);
  return ok;
}

}  // namespace vorn::platform

#endif  // _WIN32
