// The two CSV name maps of the global connection, loaded by every
// GlobalConnect that connects the primary proxy:
//
//   ShortIDMap.csv     full point name , short id  -> short-ID set
//   PortPrefixMap.csv  port            , prefix    -> port-prefix map
//
// One record a line: leading blanks skipped, field 1 up to the first comma,
// field 2 from there up to the first blank; both upper-cased. The first line
// for a key wins and the maps are never cleared. Lines whose fields cannot be
// stored whole are skipped rather than cut (a cut key or prefix would name
// another point): fields longer than 199 characters, prefixes longer than 9.
//
// The maps have their own reader-writer lock, taken last and never held
// while another lock is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/shared_mutex.h"

namespace vorn::global {

inline constexpr size_t kMaxMapField = 199;
// A feed's prefix field holds 10 bytes with its NUL.
inline constexpr size_t kMaxPrefixLength = 9;

// The two fields of one CSV line, as stored (upper-cased).
struct MapLine {
  std::string key;
  std::string value;
};
// Splits one line; nullopt for an empty line.
std::optional<MapLine> ParseMapLine(std::string_view line);

class NameMaps {
 public:
  static NameMaps& Instance();

  // Reads both files (a missing file is skipped) and adds their new keys.
  void Load();

  // Whether the short-ID set holds this (already upper-cased) full name.
  bool HasShortId(const std::string& upper_full_name) const;
  // The prefix of a port, or nullopt when the port has none.
  std::optional<std::string> PortPrefix(int32_t port) const;

 private:
  mutable SharedMutex mu_;
  std::map<std::string, std::string> short_ids_ GUARDED_BY(mu_);
  std::map<int32_t, std::string> port_prefixes_ GUARDED_BY(mu_);
};

}  // namespace vorn::global
