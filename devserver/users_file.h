// The --users file of vorn-devserver: one account per line, "user password",
// separated by spaces or tabs. Blank lines and lines whose first non-blank
// character is '#' are skipped. A line with another number of fields or a
// user named twice is an error, so a typo never starts a server with an
// account missing.
#pragma once

#include <cstddef>
#include <istream>
#include <map>
#include <string>

namespace vorn::dev {

// Adds the accounts read from `in` to *users. False, with "line N: ..." in
// *error, at the first bad line.
bool ParseUsers(std::istream& in, std::map<std::string, std::string>* users, std::string* error);
// The same for a file of at most kMaxUsersFileBytes. A file that cannot be
// opened, a symbolic link (not followed), a pipe or device, a larger file,
// or one owned by another user (not root) or writable by others, is an
// error. *others_can_read (when given) tells whether other users of
// the machine may read the file's passwords.
inline constexpr size_t kMaxUsersFileBytes = size_t{1} << 20;
// Why a file that is not the user's own (platform::SmallFile::trusted) is
// refused.
inline constexpr char kUntrusted[] =
    "owned by another user or writable by others: not used (chown or chmod go-w it)";
bool LoadUsersFile(const std::string& path, std::map<std::string, std::string>* users,
                   std::string* error, bool* others_can_read = nullptr);

}  // namespace vorn::dev
