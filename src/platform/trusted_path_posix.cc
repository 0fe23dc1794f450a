// POSIX implementation of the trusted directory path.
#ifndef _WIN32

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/trusted_path.h"

namespace vorn::platform {
namespace {

// As the system's own bound on links followed in one lookup.
constexpr int kMaxLinks = 40;

bool OwnerTrusted(const struct stat& st, uid_t me) { return st.st_uid == me || st.st_uid == 0; }

// Whether others than root and the user may change the entries of a
// directory: its owner, or its group and other bits.
bool OthersMayChange(const struct stat& st, uid_t me) {
  return !OwnerTrusted(st, me) || (st.st_mode & 022) != 0;
}

// A sticky directory of root's or the user's: others may add entries but
// not rename or delete those of root or the user.
bool StickyTrusted(const struct stat& st, uid_t me) {
  return OwnerTrusted(st, me) && (st.st_mode & S_ISVTX) != 0;
}

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    // "a//b" and "a/./b" are "a/b"; a trailing "/" or "/." names the same
    // last component, which is then not followed either.
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  return parts;
}

class Walk {
 public:
  Walk(DirectoryState* state, std::string* detail) : state_(state), detail_(detail) {}
  ~Walk() { Close(); }

  // Follows the components of `path` from the current directory (the root
  // when absolute), all but the last of them into directories; *last gets
  // the last component.
  bool Enter(const std::string& path, std::string* last, int depth) {
    if (path.empty() || path[0] == '/') {
      if (!StartAtRoot()) return false;
    }
    std::vector<std::string> parts = Split(path);
    if (parts.empty()) parts.push_back(".");  // "/" itself
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      if (!Step(parts[i], depth)) return false;
    }
    *last = parts.back();
    return true;
  }

  // The last component, opened (made first with `create`) and checked.
  int OpenLast(const std::string& name, bool create) {
    if (!Guarded(name)) return -1;
    if (create) ::mkdirat(fd_, name.c_str(), 0700);  // an existing one is fine
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      Fail(errno == ENOENT                      ? DirectoryState::kMissing
           : errno == ELOOP || errno == ENOTDIR ? DirectoryState::kNotDirectory
                                                : DirectoryState::kFailed,
           std::string(), nullptr);
      return -1;
    }
    struct stat st {};
    DirectoryState s = DirectoryState::kFailed;
    if (::fstat(fd, &st) == 0) {
      s = st.st_uid != me_          ? DirectoryState::kOtherUser
          : (st.st_mode & 022) != 0 ? DirectoryState::kWritableByOthers
                                    : DirectoryState::kUsable;
    }
    if (s != DirectoryState::kUsable) {
      ::close(fd);
      Fail(s, std::string(), nullptr);
      return -1;
    }
    return fd;
  }

  bool StartAtRoot() {
    Close();
    fd_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    shown_.assign(1, '/');
    sticky_ = false;
    return Checked("/");
  }
  bool StartAtWorkingDirectory() {
    // Its ancestors count as much as the path's own: walked from the root.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      Fail(DirectoryState::kFailed, ".", "the working directory cannot be named");
      return false;
    }
    std::string last;
    return Enter(cwd, &last, 0) && Step(last, 0);
  }

 private:
  // Into directory `name` from the current one; a link is followed when
  // nobody but root or the user can have planted it.
  bool Step(const std::string& name, int depth) {
    if (!Guarded(name)) return false;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Fail(errno == ENOENT ? DirectoryState::kMissing : DirectoryState::kFailed,
                  shown_ + name, nullptr);
    }
    if (S_ISLNK(st.st_mode)) return Follow(name, st, depth);
    const int next = ::openat(fd_, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return Fail(DirectoryState::kNotDirectory, shown_ + name, nullptr);
    Close();
    fd_ = next;
    shown_ += name + "/";
    return Checked(shown_);
  }

  bool Follow(const std::string& name, const struct stat& link, int depth) {
    // The link's directory is trusted (Guarded); in a sticky one, anybody
    // may have made it: only root's or the user's own is followed.
    if (!OwnerTrusted(link, me_)) {
      return Fail(DirectoryState::kUnsafeAncestor, shown_ + name,
                  "a link another user may have planted, not followed");
    }
    if (depth >= kMaxLinks) return Fail(DirectoryState::kFailed, shown_ + name, "too many links");
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(fd_, name.c_str(), target, sizeof target - 1);
    if (n <= 0) return Fail(DirectoryState::kFailed, shown_ + name, nullptr);
    target[n] = '\0';
    std::string last;
    return Enter(target, &last, depth + 1) && Step(last, depth + 1);
  }

  // The directory just entered: others must not be able to swap what
  // follows it, unless it is sticky and what follows is trusted.
  bool Checked(const std::string& shown) {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return Fail(DirectoryState::kFailed, shown, nullptr);
    sticky_ = false;
    if (!OthersMayChange(st, me_)) return true;
    if (StickyTrusted(st, me_)) {
      sticky_ = true;
      return true;
    }
    return Fail(DirectoryState::kUnsafeAncestor, shown,
                OwnerTrusted(st, me_) ? "writable by group or others, not sticky"
                                      : "owned by another user");
  }

  // In a sticky directory, `name` must be root's or the user's: another
  // user's entry there is theirs to rename or replace.
  bool Guarded(const std::string& name) {
    if (!sticky_) return true;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;  // made below
    if (OwnerTrusted(st, me_)) return true;
    return Fail(DirectoryState::kUnsafeAncestor, shown_ + name,
                "another user's entry in a sticky directory");
  }

  // `where` names the component at fault; empty for the last one, which the
  // state describes.
  bool Fail(DirectoryState s, const std::string& where, const char* why) {
    *state_ = s;
    if (detail_ != nullptr && !where.empty()) {
      *detail_ = where;
      if (why != nullptr) *detail_ += std::string(": ") + why;
    }
    return false;
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  DirectoryState* const state_;
  std::string* const detail_;
  const uid_t me_ = ::geteuid();
  int fd_ = -1;
  std::string shown_;
  bool sticky_ = false;
};

}  // namespace

int OpenTrustedDirectory(const std::string& path, bool create, DirectoryState* state,
                         std::string* detail) {
  if (detail != nullptr) detail->clear();
  *state = DirectoryState::kUsable;
  Walk walk(state, detail);
  std::string last;
  if (path.empty() || (path[0] != '/' && !walk.StartAtWorkingDirectory())) return -1;
  if (!walk.Enter(path, &last, 0)) return -1;
  return walk.OpenLast(last, create);
}

}  // namespace vorn::platform

#endif  // _WIN32
