// Operating-system file primitives for the store-and-forward cache: directory
// creation, listing, deletion, sizes, the directory's change time, and plain
// whole-file writing and chunked reading. files_posix.cc holds the POSIX
// version, files_windows.cc the Win32 one.
//
// The cache directory is outside input: files are created private to the
// user, opened never through a symbolic link, and a file or directory of
// another user is reported as such, so the cache can leave it alone. Where a
// system has no owners in this sense, every file and directory is the
// user's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

// The directory separator of cache file paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Creates one directory level, readable and writable by the user only
// (0700). True when it exists afterwards (an existing directory is fine and
// keeps its mode).
bool MakeDirectory(const std::string& path);

// True when `dir` is a directory owned by the effective user of this process.
bool IsOwnDirectory(const std::string& dir);

struct FileEntry {
  std::string name;  // file name without the directory
  uint64_t size = 0;
  // Owned by another user than this process's effective user. A system
  // without such owners leaves it clear.
  bool foreign = false;
};

// The regular files of `dir` whose names end with `suffix`, in no particular
// order; symbolic links are not listed, whatever they point at. False when
// the directory cannot be read (`out` is then empty).
bool ListFiles(const std::string& dir, const std::string& suffix, std::vector<FileEntry>* out);

// Deletes a file. False when it could not be deleted (also when it is gone).
bool RemoveFile(const std::string& path);

// Makes the directory's entries (files created, renamed or deleted in it)
// durable: after a power loss they are as they were when this returned.
bool SyncDirectory(const std::string& dir);

// Renames `from` to `to` unless `to` exists. False with *exists set when a
// file of that name is already there; false with *exists clear on any other
// failure.
bool RenameNoReplace(const std::string& from, const std::string& to, bool* exists);

// A file system time stamp: seconds and nanoseconds since 1970.
struct TimeStamp {
  int64_t sec = 0;
  int64_t nsec = 0;
  friend bool operator==(const TimeStamp&, const TimeStamp&) = default;
};

// The time of the last change of a directory's entries (a file created,
// deleted or renamed in it). False when the directory cannot be examined.
bool DirectoryChangeTime(const std::string& dir, TimeStamp* out);
// The wall clock, on the same scale as the file system's time stamps.
TimeStamp WallClock();
// The time of the last change of a file's bytes. False when it cannot be
// examined.
bool FileChangeTime(const std::string& path, TimeStamp* out);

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

  // Creates a new file for writing, readable and writable by the user only
  // (0600). Fails when the name exists already (*exists is then set) or on
  // any other failure (*exists clear).
  static File CreateNew(const std::string& path, bool* exists);
  // Opens an existing regular file of this user for reading, never through
  // a symbolic link and without waiting (a pipe swapped in under the name
  // does not block the caller). Not open for anything else.
  static File OpenForReading(const std::string& path);

  bool is_open() const { return handle_ != kClosed; }
  // Writes all bytes. False on any failure (a full disk, for example).
  bool WriteAll(const void* data, size_t size);
  // Makes the bytes written durable. False when they may not be.
  bool Sync();
  // Cuts the file to `size` bytes and writes on from there. False on failure.
  bool Truncate(uint64_t size);
  // Reads up to `size` bytes: the number read, 0 at the end, -1 on failure.
  long Read(void* buf, size_t size);
  // Moves back to the first byte. False on failure.
  bool Rewind();
  // Takes an exclusive advisory lock without waiting. False when another
  // open file holds it. Other cache users honour it; the lock ends with Close.
  bool TryLockExclusive();
  // True while the file still has a name in its directory (it has not been
  // deleted by someone else since it was opened).
  bool StillLinked();
  void Close();

 private:
  // A POSIX descriptor or a Win32 handle; -1 is invalid for both.
  static constexpr intptr_t kClosed = -1;
  explicit File(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = kClosed;
};

}  // namespace vorn::platform
