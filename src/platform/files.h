// Operating-system file primitives for the store-and-forward cache: the
// cache directory, opened once and used through its handle, and the files in
// it. files_posix.cc holds the POSIX version, files_windows.cc the Win32 one.
//
// The cache directory is outside input: the directory is opened never
// through a symbolic link and refused when another user owns it or may
// change its entries; files are created private to the user, opened never
// through a symbolic link, and every entry and opened file says whether it
// can be trusted with cache data (Trust). Where a system has no owners or
// modes in this sense, every file and directory is the user's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::platform {

// The directory separator of cache file paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether a file can be trusted with cache data, and if not, why.
enum class Trust : uint8_t {
  kOwn,           // a regular file of this user, private to it, with one name
  kOtherUser,     // owned by another user
  kOpenToOthers,  // group or others may read or write it (mode & 077)
  kManyLinks,     // another name reaches the same file (hard link)
  kNotRegular,    // a symbolic link, pipe, device or directory
};

// Whether a deleted file's name goes at once, while handles of it are still
// open (POSIX), or stays, delete pending, until its last handle closes
// (Windows): a listing then still shows it, and it cannot be opened.
#ifdef _WIN32
inline constexpr bool kDeletedNameGoesAtOnce = false;
#else
inline constexpr bool kDeletedNameGoesAtOnce = true;
#endif

// A file system time stamp: seconds and nanoseconds since 1970.
struct TimeStamp {
  int64_t sec = 0;
  int64_t nsec = 0;
  friend bool operator==(const TimeStamp&, const TimeStamp&) = default;
};

// The wall clock, on the same scale as the file system's time stamps.
TimeStamp WallClock();

// An open file. Closed by the destructor; movable, not copyable.
class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = kClosed;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ != kClosed; }
  // Writes all bytes. False on any failure (a full disk, for example).
  bool WriteAll(const void* data, size_t size);
  // Makes the bytes written durable. False when they may not be.
  bool Sync();
  // Reads up to `size` bytes: the number read, 0 at the end, -1 on failure.
  long Read(void* buf, size_t size);
  // Moves to byte `offset` from the start. False on failure.
  bool Seek(uint64_t offset);
  bool Rewind() { return Seek(0); }
  // Cuts the file to `size` bytes (it must be open for writing) and moves
  // there, so a write goes on from the cut.
  bool Truncate(uint64_t size);
  // The file's size, or false.
  bool Size(uint64_t* size);
  // Takes an exclusive advisory lock without waiting. False when another
  // open file holds it. Other cache users honour it; the lock ends with
  // Close, and with the process.
  bool TryLockExclusive();
  // True while the file still has a name in its directory (it has not been
  // deleted by someone else since it was opened).
  bool StillLinked();
  void Close();

 private:
  friend class Directory;
  // A POSIX descriptor or a Win32 handle; -1 is invalid for both.
  static constexpr intptr_t kClosed = -1;
  explicit File(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = kClosed;
};

struct FileEntry {
  std::string name;  // file name without the directory
  uint64_t size = 0;
  Trust trust = Trust::kOwn;
};

// Why a cache directory cannot be used.
enum class DirectoryState : uint8_t {
  kUsable,
  kMissing,           // nothing of that name
  kNotDirectory,      // a symbolic link (never followed), a file, ...
  kOtherUser,         // owned by another user than this process's
  kWritableByOthers,  // group or others may create, rename or delete entries
  kFailed,            // cannot be opened or examined
};

// A short description of a state, for log lines ("cache directory D ...").
inline const char* DescribeDirectoryState(DirectoryState state) {
  switch (state) {
    case DirectoryState::kUsable:
      return "is usable";
    case DirectoryState::kMissing:
      return "does not exist";
    case DirectoryState::kNotDirectory:
      return "is not a directory (or is a link to one)";
    case DirectoryState::kOtherUser:
      return "belongs to another user";
    case DirectoryState::kWritableByOthers:
      return "is writable by group or others";
    case DirectoryState::kFailed:
      break;
  }
  return "cannot be opened";
}

// What makes a refused cache directory usable, for the same log lines.
inline const char* MendDirectoryState(DirectoryState state) {
  switch (state) {
    case DirectoryState::kNotDirectory:
      return "name a directory itself, not a link to one";
    case DirectoryState::kOtherUser:
      return "name a directory this user owns";
    case DirectoryState::kWritableByOthers:
      return "let only its owner write to it (chmod go-w on it)";
    case DirectoryState::kUsable:
    case DirectoryState::kMissing:
    case DirectoryState::kFailed:
      break;
  }
  return "make sure this user can open it";
}

// The cache directory, opened once and checked on the opened handle; every
// later operation goes through it (relative to the descriptor on POSIX, so a
// name swapped for a link afterwards changes nothing). Names are file names
// within it, never paths.
class Directory {
 public:
  Directory() = default;
  ~Directory() { Close(); }
  Directory(Directory&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
    other.handle_ = kClosed;
  }
  Directory& operator=(Directory&& other) noexcept {
    if (this != &other) {
      Close();
      path_ = std::move(other.path_);
      handle_ = other.handle_;
      other.handle_ = kClosed;
    }
    return *this;
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Opens `path`, creating one level first (mode 0700; an existing
  // directory keeps its mode) when `create` is set. Never follows a symbolic
  // link (or, on Windows, a reparse point) in its last component. Open only
  // when the state is kUsable.
  static Directory Open(const std::string& path, bool create, DirectoryState* state);
  // A second handle of the same directory, of its own (closed on its own),
  // for another thread. Not open when the system has no handle to spare.
  Directory Duplicate() const;

  bool is_open() const { return handle_ != kClosed; }
  const std::string& path() const { return path_; }
  // path() and the separator and `name`, without doubling a separator.
  std::string PathOf(std::string_view name) const;

  // The time of the last change of its entries (a file created, deleted or
  // renamed in it). False when it cannot be examined or has been removed
  // since it was opened.
  bool ChangeTime(TimeStamp* out) const;
  // The time of the last change of the bytes of file `name` (not followed
  // when it is a link). False when it cannot be examined.
  bool ChangeTimeOf(std::string_view name, TimeStamp* out) const;

  // The non-directory entries whose names end with one of `suffixes`, in no
  // particular order, with their size and trust; a symbolic link is looked
  // at itself, never at what it points to. False when the directory cannot
  // be read (`out` is then empty).
  bool List(std::initializer_list<std::string_view> suffixes, std::vector<FileEntry>* out) const;

  // Opens an existing file for reading (and for writing when the mode
  // allows it), never through a symbolic link and without waiting (a pipe
  // swapped in under the name does not block the caller). Open only for a
  // file of Trust::kOwn; otherwise *trust says why, or *gone is set when
  // nothing of that name is there.
  File OpenFile(std::string_view name, Trust* trust, bool* gone) const;
  // Creates a new file for writing, readable and writable by the user only
  // (0600). Fails when the name exists already (*exists is then set) or on
  // any other failure (*exists clear).
  File CreateNew(std::string_view name, bool* exists) const;
  // Deletes a file. False when it could not be deleted (also when it is gone).
  bool Remove(std::string_view name) const;
  // Renames `from` to `to` unless `to` exists. False with *exists set when a
  // file of that name is already there; false with *exists clear on any
  // other failure.
  bool RenameNoReplace(std::string_view from, std::string_view to, bool* exists) const;
  // Makes the directory's entries (files created, renamed or deleted in it)
  // durable: after a power loss they are as they were when this returned.
  bool Sync() const;
  // Takes the directory's own exclusive lock without waiting: an open file
  // that holds it, or a closed one when another holder (in this process or
  // another) has it. The lock goes when the file is closed or its process
  // ends, however it ends.
  File TryLock() const;

  void Close();

 private:
  static constexpr intptr_t kClosed = -1;
  std::string path_;
  intptr_t handle_ = kClosed;
};

}  // namespace vorn::platform
