// Small files a program keeps for itself or reads from its user: the
// devserver's port and key files, its accounts file, a key given to it.
// Another user of the machine may have planted a link or a pipe under the
// name: no link is followed, a pipe or device is refused without waiting on
// it, and a read takes no more than its caller allows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::platform {

// Who may read a file written here (POSIX modes; on Windows the folder's
// access list decides).
enum class Readers {
  kOwner,     // 0600: a secret
  kEveryone,  // 0644 less the umask: a port number
};

// Writes `bytes` to `path` whole or not at all: into a new temporary beside
// it ("<path>.<random>", created new, so nothing planted under a guessed
// name is ever written through or stands in the way), then renamed over
// `path`. A reader never sees half the bytes. False, with the reason in
// *error.
//
// With `kept` given, a `path` that cannot be replaced (another user's file
// in a directory with the sticky bit) does not fail the write: the bytes
// stay under the temporary's name, returned in *kept (else *kept = path).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, Readers readers,
                         std::string* error, std::string* kept = nullptr);

struct SmallFile {
  std::string bytes;
  // The group or other users may read it (POSIX modes; false on Windows,
  // where the file's access list decides).
  bool others_can_read = false;
  // Owned by the user or by root, and not writable by other users (nor by a
  // group other than the user's own): what it says was not planted or
  // changed by someone else. Always true on Windows.
  bool trusted = true;
};

// Reads a regular file of at most `max_bytes`, never through a link. A
// pipe, device or directory, or a larger file, is refused. False, with the
// reason in *error.
bool ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* out, std::string* error);

}  // namespace vorn::platform
