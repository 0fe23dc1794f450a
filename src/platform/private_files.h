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

// Writes `bytes` to `path` whole or not at all: into "<path>.tmp", created
// new (never through a link: a stale or planted temporary is deleted and
// created afresh), then renamed over `path`. A reader never sees half the
// bytes. False, with the reason in *error.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, Readers readers,
                         std::string* error);

struct SmallFile {
  std::string bytes;
  // The group or other users may read it (POSIX modes; false on Windows,
  // where the file's access list decides).
  bool others_can_read = false;
};

// Reads a regular file of at most `max_bytes`, never through a link. A
// pipe, device or directory, or a larger file, is refused. False, with the
// reason in *error.
bool ReadSmallFile(const std::string& path, size_t max_bytes, SmallFile* out, std::string* error);

}  // namespace vorn::platform
