// Operating-system file primitives for the store-and-forward cache: directory
// creation, listing, deletion, sizes, the directory's change time, and plain
// whole-file writing and chunked reading. files_posix.cc holds the POSIX
// version, files_windows.cc the Win32 one.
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

// Creates one directory level. True when it exists afterwards (an existing
// directory is fine).
bool MakeDirectory(const std::string& path);

struct FileEntry {
  std::string name;  // file name without the directory
  uint64_t size = 0;
};

// The regular files of `dir` whose names end with `suffix`, in no particular
// order. False when the directory cannot be read (`out` is then empty).
bool ListFiles(const std::string& dir, const std::string& suffix, std::vector<FileEntry>* out);

// Deletes a file. False when it could not be deleted (also when it is gone).
bool RemoveFile(const std::string& path);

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

// An open file. Closed by the destructor; movable, not copyable.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Creates a new file for writing. Fails when the name exists already
  // (*exists is then set) or on any other failure (*exists clear).
  static File CreateNew(const std::string& path, bool* exists);
  // Opens an existing file for reading.
  static File OpenForReading(const std::string& path);

  bool is_open() const { return handle_ != kClosed; }
  // Writes all bytes. False on any failure (a full disk, for example).
  bool WriteAll(const void* data, size_t size);
  // Reads up to `size` bytes: the number read, 0 at the end, -1 on failure.
  long Read(void* buf, size_t size);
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
