// Win32 implementation of the private small files. A file made here takes
// its folder's access list; links (reparse points) are neither followed nor
// read.
#ifdef _WIN32

#include <windows.h>

#include <string>

#include "platform/private_files.h"

namespace vorn::platform {
namespace {

std::string Why(const std::string& path) {
  // The code comes from GetLastError, so Why must be called before another system call can
  // overwrite it.
  return path + ": system error " + std::to_string(::GetLastError());
}

}  // namespace

// Readers is not used here: who may read the file follows from the folder's access list.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, Readers,
                         std::string* error, std::string* kept) {
  // The folder's access list decides who may replace `path`: it is always
  // written under its own name here.
  if (kept) *kept = path;
  const std::string tmp = path + ".tmp";
  auto create = [&] {
    // CREATE_NEW fails when the temporary already exists, and FILE_FLAG_OPEN_REPARSE_POINT keeps a
    // link under that name from being followed.
    return ::CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  HANDLE h = create();
  // A leftover temporary, for example from an interrupted earlier write, is deleted and creation
  // tried once more; a second failure ends the write.
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) {
    ::DeleteFileA(tmp.c_str());  // a link is deleted itself, not its target
    h = create();
  }
  if (h == INVALID_HANDLE_VALUE) {
    *error = Why(tmp);
    return false;
  }
  DWORD written = 0;
  // WriteFile takes a DWORD count, so more than MAXDWORD bytes fail the write rather than being
  // cut; a short write also counts as failure.
  const bool ok =
      bytes.size() <= MAXDWORD &&
      ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  if (!ok) *error = Why(tmp);
  ::CloseHandle(h);
  // MOVEFILE_REPLACE_EXISTING lets the finished temporary replace path in one move; when the move
  // fails the temporary is deleted.
  if (ok && !::MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *error = Why(path);
    ::DeleteFileA(tmp.c_str());
    return false;
  }
  // The temporary is deleted only after CloseHandle, because it was opened without sharing and
  // cannot be deleted while open.
  if (!ok) ::DeleteFileA(tmp.c_str());
  return ok;
}

bool ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* out, std::string* error) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = Why(path);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok = false;
  // FILE_TYPE_DISK rules out pipes and devices; the reparse-point attribute catches a link that
  // was opened as itself.
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    *error = path + ": not a regular file";
  } else if ((static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > max_bytes) {
    *error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
  } else {
    out->others_can_read = false;
    // One byte more than max_bytes is allocated, so a file that grew after the size check is seen
    // as too large rather than cut short.
    out->bytes.assign(max_bytes + 1, '\0');
    size_t got = 0;
    ok = true;
    while (got <= max_bytes) {
      DWORD n = 0;
      const size_t left = out->bytes.size() - got;
      // Each read asks for at most 1 MiB so the count fits a DWORD: a 3 MiB cap reads 1 MiB three
      // times, then asks for one more byte, which end of file answers with 0.
      const DWORD want = static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20));
      if (!::ReadFile(h, out->bytes.data() + got, want, &n, nullptr)) {
        *error = Why(path);
        ok = false;
      }
      if (!ok || n == 0) break;
      got += n;
    }
    if (ok && got > max_bytes) {
      *error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
      ok = false;
    }
    // On any failure the bytes are emptied, so a caller never sees partial contents.
    out->bytes.resize(ok ? got : 0);
  }
  ::CloseHandle(h);
  return ok;
}

}  // namespace vorn::platform

#endif  // _WIN32
