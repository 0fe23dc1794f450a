// The configuration files of the global connection.
//
// They live in the directory named by the environment variable
// VORN_CONFIG_DIR, else in /etc/vorn (C:/ on Windows):
//   VORNConfig.cfg     lines "key = value", "#" starts a comment
//   ShortIDMap.csv     "full point name,short id" (see name_maps.h)
//   PortPrefixMap.csv  "port,prefix" (see name_maps.h)
// Nothing is cached: every lookup opens, scans and closes the file again, so
// a changed file takes effect at the next lookup.
#pragma once

#include <cstddef>
#include <string>

#include "base/function_ref.h"

namespace vorn::global {

inline constexpr size_t kConfigValueSize = 200;
// Lines are read in pieces of at most this many characters.
inline constexpr size_t kMaxLineLength = 1023;

inline constexpr const char* kConfigFileName = "VORNConfig.cfg";
inline constexpr const char* kShortIdFileName = "ShortIDMap.csv";
inline constexpr const char* kPortPrefixFileName = "PortPrefixMap.csv";

// The full path of one of the files above.
std::string ConfigPath(const char* file_name);

// Calls `line` for each line of the file, at most kMaxLineLength characters
// at a time, with a carriage return before the line feed removed (the file
// reads as in text mode), until `line` returns false. False when the file
// cannot be opened.
bool ForEachFileLine(const std::string& path, FunctionRef<bool(const char* line)> line);

// Looks `key` up in VORNConfig.cfg, ignoring ASCII letter case. The first
// line "key = value" wins; blanks around key and value are trimmed, tabs are
// not; an "=" inside the value is dropped; an empty value counts as found.
// True with the value in `out` (cut to 199 characters and NUL-terminated);
// false with `out` untouched when no line has the key or the file is missing.
bool ReadConfigValue(const char* key, char out[kConfigValueSize]);

}  // namespace vorn::global
