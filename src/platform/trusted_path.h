// Opening the cache directory by a path that nobody but root and the user
// can redirect (POSIX). Every component is opened from the one before it,
// never through a link another user could have planted, and every directory
// on the way is checked: one that others may change (another user's, or
// writable by group or others) could swap what follows it, unless it is
// sticky (as /tmp is), where others cannot rename or delete what is not
// theirs, so the next component must then be the user's or root's.
#pragma once

#ifndef _WIN32

#include <string>

#include "platform/files.h"

namespace vorn::platform {

// Opens `path` as a directory (creating its last component, mode 0700, when
// `create` is set) and returns its descriptor, or -1 with *state saying why
// and *detail naming the component on the way at fault ("/srv/shared/:
// writable by group or others, not sticky"; empty when it is the last). The
// last component itself must be a directory of the user's own that group
// and others cannot write, never a link.
int OpenTrustedDirectory(const std::string& path, bool create, DirectoryState* state,
                         std::string* detail);

}  // namespace vorn::platform

#endif  // _WIN32
