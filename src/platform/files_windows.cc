// Win32 implementation of the file primitives.
#ifdef _WIN32

#include <windows.h>

#include <string_view>

#include "platform/files.h"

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

}  // namespace

bool MakeDirectory(const std::string& path) {
  if (::CreateDirectoryA(path.c_str(), nullptr)) return true;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return ::GetLastError() == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsOwnDirectory(const std::string& dir) {
  // Windows guards a folder by its access list, not by an owner that must be
  // this user: a folder the process can list is the user's to use. Reparse
  // points (links) are not followed.
  const DWORD attributes = ::GetFileAttributesA(dir.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool ListFiles(const std::string& dir, const std::string& suffix, std::vector<FileEntry>* out) {
  out->clear();
  std::string pattern = dir;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  // Every name is listed and the suffix tested here: the system's own pattern
  // match also takes the short 8.3 names into account.
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE h = ::FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::string_view name(found.cFileName);
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
      continue;
    }
    const uint64_t size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    out->push_back(FileEntry{std::string(name), size});
  } while (::FindNextFileA(h, &found));
  ::FindClose(h);
  return true;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

bool SyncDirectory(const std::string& dir) {
  // NTFS journals its directory entries: a rename or delete that returned
  // is durable. Opening the folder only tells whether it is still there.
  HANDLE h = ::CreateFileA(dir.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to, bool* exists) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
  if (::MoveFileExA(from.c_str(), to.c_str(), 0)) {
    *exists = false;
    return true;
  }
  const DWORD err = ::GetLastError();
  *exists = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
  return false;
}

bool DirectoryChangeTime(const std::string& dir, TimeStamp* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(dir.c_str(), GetFileExInfoStandard, &data)) return false;
  *out = FromFileTime(data.ftLastWriteTime);
  return true;
}

TimeStamp WallClock() {
  FILETIME ft;
  ::GetSystemTimePreciseAsFileTime(&ft);
  return FromFileTime(ft);
}

File File::CreateNew(const std::string& path, bool* exists) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD err = ::GetLastError();
  *exists = h == INVALID_HANDLE_VALUE && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS);
  return File(reinterpret_cast<intptr_t>(h));
}

File File::OpenForReading(const std::string& path) {
  // The link itself is opened, never what it points at, and only a plain
  // disk file is kept open.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  File file(reinterpret_cast<intptr_t>(h));
  BY_HANDLE_FILE_INFORMATION info;
  if (file.is_open() &&
      (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)) {
    file.Close();
  }
  return file;
}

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

bool File::Sync() { return ::FlushFileBuffers(Native(handle_)) != 0; }

bool File::Rewind() {
  LARGE_INTEGER zero{};
  return ::SetFilePointerEx(Native(handle_), zero, nullptr, FILE_BEGIN) != 0;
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

bool File::StillLinked() {
  // A deleted file that is still open keeps its name until the last handle
  // closes, marked "delete pending".
  FILE_STANDARD_INFO info;
  return ::GetFileInformationByHandleEx(Native(handle_), FileStandardInfo, &info, sizeof info) &&
         !info.DeletePending;
}

void File::Close() {
  if (handle_ != kClosed) ::CloseHandle(Native(handle_));
  handle_ = kClosed;
}

bool FileChangeTime(const std::string& path, TimeStamp* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *out = FromFileTime(data.ftLastWriteTime);
  return true;
}

bool File::Truncate(uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(Native(handle_), at, nullptr, FILE_BEGIN) != 0 &&
         ::SetEndOfFile(Native(handle_)) != 0;
}

}  // namespace vorn::platform

#endif  // _WIN32
