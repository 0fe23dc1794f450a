// Win32 implementation of the file primitives.
//
// Windows has no descriptor-relative file calls: the directory's handle is
// held open and checked (a directory, not a reparse point), and names are
// joined to its path. Folders are guarded by their access lists, not by an
// owner and mode bits, so every file and folder counts as the user's own.
#ifdef _WIN32

#include <windows.h>

#include "platform/files.h"
#include "platform/flush_seam.h"

namespace vorn::platform {
namespace {

// Files are shared for reading, writing and deletion, so that another proxy
// (or another process) can delete or rename a cache file that is open here,
// as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILETIME counts 100 ns steps since 1601-01-01.
constexpr int64_t kEpochDifference100ns = 116444736000000000LL;

TimeStamp FromFileTime(const FILETIME& ft) {
  const int64_t t =
      (static_cast<int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - kEpochDifference100ns;
  return TimeStamp{t / 10000000, (t % 10000000) * 100};
}

HANDLE Native(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t Handle(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

bool DeletePending(HANDLE h) {
  // A deleted file or folder that is still open keeps its name until the
  // last handle closes, marked "delete pending".
  FILE_STANDARD_INFO info;
  return !::GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) ||
         info.DeletePending;
}

// The system's flush of a file's bytes.
bool FlushHandle(intptr_t h) { return ::FlushFileBuffers(Native(h)) != 0; }

// NTFS journals its directory entries: a rename or delete that returned is
// durable, unless the directory itself is being deleted.
bool EntriesDurable(intptr_t h) { return !DeletePending(Native(h)); }

}  // namespace

TimeStamp WallClock() {
  FILETIME ft;
  ::GetSystemTimePreciseAsFileTime(&ft);
  return FromFileTime(ft);
}

// ---- File ----------------------------------------------------------------

bool File::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD step = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(Native(handle_), p, step, &written, nullptr) || written == 0) return false;
    p += written;
    size -= written;
  }
  return true;
}

bool File::Sync() {
  FlushSeam* seam = CurrentFlushSeam();
  return seam != nullptr ? seam->FlushFile(handle_, FlushHandle) : FlushHandle(handle_);
}

bool File::Seek(uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(Native(handle_), at, nullptr, FILE_BEGIN) != 0;
}

bool File::Truncate(uint64_t size) { return Seek(size) && ::SetEndOfFile(Native(handle_)) != 0; }

bool File::Size(uint64_t* size) {
  LARGE_INTEGER s;
  if (!::GetFileSizeEx(Native(handle_), &s)) return false;
  *size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

long File::Read(void* buf, size_t size) {
  const DWORD step = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!::ReadFile(Native(handle_), buf, step, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

bool File::TryLockExclusive() {
  // The whole file, however long it grows; the lock ends with the handle.
  OVERLAPPED at{};
  return ::LockFileEx(Native(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      MAXDWORD, MAXDWORD, &at) != 0;
}

bool File::StillLinked() { return !DeletePending(Native(handle_)); }

void File::Close() {
  if (handle_ != kClosed) ::CloseHandle(Native(handle_));
  handle_ = kClosed;
}

// ---- Directory -------------------------------------------------------------

Directory Directory::Open(const std::string& path, bool create, DirectoryState* state,
                          std::string* detail) {
  Directory dir;
  // The folder's access list governs who may change the way to it.
  if (detail != nullptr) *detail = path;
  if (create) ::CreateDirectoryA(path.c_str(), nullptr);  // an existing one is fine
  // The reparse point itself is opened, never what it points at.
  HANDLE h = ::CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    *state = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? DirectoryState::kMissing
                                                                        : DirectoryState::kFailed;
    return dir;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) {
    *state = DirectoryState::kFailed;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
             (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A junction or symbolic link could send the files anywhere.
    *state = DirectoryState::kNotDirectory;
  } else {
    *state = DirectoryState::kUsable;
  }
  if (*state != DirectoryState::kUsable) {
    ::CloseHandle(h);
    return dir;
  }
  dir.path_ = path;
  dir.handle_ = Handle(h);
  return dir;
}

Directory Directory::Duplicate() const {
  Directory dir;
  HANDLE h = nullptr;
  if (!is_open() ||
      !::DuplicateHandle(::GetCurrentProcess(), Native(handle_), ::GetCurrentProcess(), &h, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
    return dir;
  }
  dir.path_ = path_;
  dir.handle_ = Handle(h);
  return dir;
}

std::string Directory::PathOf(std::string_view name) const {
  std::string p = path_;
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += kPathSeparator;
  p.append(name);
  return p;
}

bool Directory::ChangeTime(TimeStamp* out) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!is_open() || DeletePending(Native(handle_)) ||
      !::GetFileInformationByHandle(Native(handle_), &info)) {
    return false;
  }
  *out = FromFileTime(info.ftLastWriteTime);
  return true;
}

bool Directory::ChangeTimeOf(std::string_view name, TimeStamp* out) const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!is_open() || !::GetFileAttributesExA(PathOf(name).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  *out = FromFileTime(data.ftLastWriteTime);
  return true;
}

bool Directory::List(std::initializer_list<std::string_view> suffixes,
                     std::vector<FileEntry>* out) const {
  out->clear();
  if (!is_open()) return false;
  // Every name is listed and the suffix tested here: the system's own pattern
  // match also takes the short 8.3 names into account.
  WIN32_FIND_DATAA found;
  HANDLE h = ::FindFirstFileA(PathOf("*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::string_view name(found.cFileName);
    bool wanted = false;
    for (std::string_view s : suffixes) {
      wanted = wanted || (name.size() > s.size() && name.substr(name.size() - s.size()) == s);
    }
    if (!wanted || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const uint64_t size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    const Trust trust = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                            ? Trust::kNotRegular
                            : Trust::kOwn;
    out->push_back(FileEntry{std::string(name), size, trust});
  } while (::FindNextFileA(h, &found));
  ::FindClose(h);
  return true;
}

File Directory::OpenFile(std::string_view name, Trust* trust, bool* gone) const {
  *gone = false;
  *trust = Trust::kOwn;
  const std::string path = PathOf(name);
  // The link itself is opened, never what it points at, and only a plain
  // disk file is kept open.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, flags, nullptr);
  // A file the user made read-only can still be read.
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    h = ::CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags,
                      nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    *gone = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    return File();
  }
  File file(Handle(h));
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    *trust = Trust::kNotRegular;
  } else if (info.nNumberOfLinks > 1) {
    *trust = Trust::kManyLinks;
  }
  if (*trust != Trust::kOwn) file.Close();
  return file;
}

File Directory::CreateNew(std::string_view name, bool* exists) const {
  HANDLE h = ::CreateFileA(PathOf(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD err = ::GetLastError();
  *exists = h == INVALID_HANDLE_VALUE && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS);
  FlushSeam* seam = CurrentFlushSeam();
  if (h != INVALID_HANDLE_VALUE && seam != nullptr) seam->Created(Handle(h));
  return File(Handle(h));
}

bool Directory::Remove(std::string_view name) const {
  return ::DeleteFileA(PathOf(name).c_str()) != 0;
}

bool Directory::RenameNoReplace(std::string_view from, std::string_view to, bool* exists) const {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
  if (::MoveFileExA(PathOf(from).c_str(), PathOf(to).c_str(), 0)) {
    *exists = false;
    return true;
  }
  const DWORD err = ::GetLastError();
  *exists = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
  return false;
}

bool Directory::Sync() const {
  if (!is_open()) return false;
  FlushSeam* seam = CurrentFlushSeam();
  return seam != nullptr ? seam->FlushDirectory(handle_, EntriesDurable) : EntriesDurable(handle_);
}

File Directory::TryLock() const {
  if (!is_open()) return File();
  File lock(Handle(::CreateFileA(PathOf(kLockFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 kShareAll, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  if (lock.is_open() && !lock.TryLockExclusive()) lock.Close();
  return lock;
}

void Directory::Close() {
  if (handle_ != kClosed) ::CloseHandle(Native(handle_));
  handle_ = kClosed;
}

}  // namespace vorn::platform

#endif  // _WIN32
