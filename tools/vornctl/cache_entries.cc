/*
 * Lists the files of a directory that are named like cache files and sorts them by number. For
 * each file it either records why the library would not replay it, or reads the file's first
 * bytes. On POSIX the directory is opened without following a link and its owner and write bits
 * are checked before it is listed. Each file is then opened relative to that directory descriptor,
 * so the checks and the read concern the same file. On Windows a std::filesystem walk refuses only
 * files that are not regular. Reads stop at kReadBytes, one byte past the largest cache file, so
 * an oversized file shows as exactly kReadBytes bytes.
 */
#include "cache_entries.h"

#include <algorithm>
#include <stdexcept>

#include "failure.h"
#include "shown_text.h"
#include "transport/cache_format.h"

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace vornctl {
namespace {

// What one read may take: enough to tell that a larger file is not a cache
// file.
constexpr size_t kReadBytes = vorn::kMaxCacheFileSize + 1;

#ifdef _WIN32

// Windows has no owners or modes in this sense: the folder's access list
// governs, and every file in it is taken.
std::vector<CacheEntry> ListEntries(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status does not follow a final link, so a link to a directory counts as no directory.
  if (!fs::is_directory(fs::symlink_status(dir, ec))) {
    throw UsageError("no directory " + Quoted(dir));
  }
  std::vector<CacheEntry> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    CacheEntry c;
    // A name the cache format does not parse gets no entry at all; the parse also fills the number
    // used for sorting.
    if (!vorn::ParseCacheFileName(e.path().filename().string(), &c.number)) continue;
    c.name = e.path().filename().string();
    if (!fs::is_regular_file(e.symlink_status(ec))) {
      c.refusal = "not replayed: not a regular file";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      // The buffer is one byte past the maximum, and gcount trims it to what was read.
      c.bytes.resize(kReadBytes);
      in.read(reinterpret_cast<char*>(c.bytes.data()), static_cast<std::streamsize>(kReadBytes));
      // End of file sets eof and fail but not bad, so a short file does not throw here.
      if (in.bad()) throw std::runtime_error("cannot read " + Quoted(e.path().string()));
      c.bytes.resize(static_cast<size_t>(in.gcount()));
      c.size = fs::file_size(e.path(), ec);
    }
    entries.push_back(std::move(c));
  }
  if (ec) throw std::runtime_error("cannot list " + Quoted(dir) + ": " + ec.message());
  return entries;
}

#else

// The rules the library applies to a file before it replays it.
const char* RefusalOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "not replayed: not a regular file (a link is not followed)";
  if (st.st_uid != ::geteuid()) return "not replayed: owned by another user";
  // The mask 077 covers every group and other bit: mode 0600 passes, while 0640 is set aside.
  if ((st.st_mode & 077) != 0) return "set aside: group or others may read or write it";
  if (st.st_nlink > 1) return "set aside: it has another name (a hard link)";
  return nullptr;
}

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

// Opens `name` in the directory without following a link or waiting on a
// pipe, and reads it when the library would replay it.
void Examine(int dir_fd, CacheEntry* c) {
  // O_NOFOLLOW makes a final link fail with ELOOP, and O_NONBLOCK keeps a pipe from blocking the
  // open.
  const int fd = ::openat(dir_fd, c->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    if (errno != ELOOP) throw std::runtime_error(Why("cannot open " + Quoted(c->name)));
    c->refusal = RefusalOf(st);  // a link: not a regular file
    return;
  }
  // fstat on the open descriptor checks the very file that is read next.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    throw std::runtime_error(Why("cannot look at " + Quoted(c->name)));
  }
  c->size = static_cast<uint64_t>(st.st_size);
  c->refusal = RefusalOf(st);
  if (c->refusal == nullptr) {
    c->bytes.resize(kReadBytes);
    size_t got = 0;
    // A read may return less than asked, so the loop runs until end of file or kReadBytes.
    while (got < kReadBytes) {
      const ssize_t n = ::read(fd, c->bytes.data() + got, kReadBytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        throw std::runtime_error(Why("cannot read " + Quoted(c->name)));
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    c->bytes.resize(got);
  }
  ::close(fd);
}

std::vector<CacheEntry> ListEntries(const std::string& given) {
  // A trailing separator would make the open follow a final link.
  std::string dir = given;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // O_DIRECTORY refuses a plain file with ENOTDIR, and O_NOFOLLOW refuses a final link with ELOOP.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      throw UsageError("no directory " + Quoted(given) + " (a link is not followed)");
    }
    throw UsageError(Why("no directory " + Quoted(given)));
  }
  struct stat st {};
  const char* refused = nullptr;
  if (::fstat(fd, &st) != 0) {
    refused = "cannot be looked at";
  } else if (st.st_uid != ::geteuid()) {
    refused = "is owned by another user";
  } else if ((st.st_mode & 022) != 0) {
    refused = "may be changed by other users";
  }
  // On success fdopendir takes over fd, and closedir closes it later; otherwise fd is closed just
  // below.
  DIR* listing = refused ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    if (!refused) throw std::runtime_error(Why("cannot list " + Quoted(given)));
    throw std::runtime_error(Quoted(given) + " " + refused + ": the library does not use it");
  }
  std::vector<CacheEntry> entries;
  while (const dirent* d = ::readdir(listing)) {
    CacheEntry c;
    if (!vorn::ParseCacheFileName(d->d_name, &c.number)) continue;
    c.name = d->d_name;
    try {
      Examine(::dirfd(listing), &c);
    } catch (...) {
      ::closedir(listing);
      // The listing is closed before rethrowing so the descriptor is not left open.
      throw;
    }
    entries.push_back(std::move(c));
  }
  ::closedir(listing);
  return entries;
}

#endif

}  // namespace

std::vector<CacheEntry> ReadCacheDirectory(const std::string& dir) {
  std::vector<CacheEntry> entries = ListEntries(dir);
  // std::sort is not stable, so entries with equal numbers keep no defined order.
  std::sort(entries.begin(), entries.end(),
            [](const CacheEntry& a, const CacheEntry& b) { return a.number < b.number; });
  return entries;
}

}  // namespace vornctl
