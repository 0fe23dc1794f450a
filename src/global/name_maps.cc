/*
 * Parses the short-ID and port-prefix CSV files into two ordered maps behind one reader-writer
 * lock. Load holds the lock exclusively across both files, while the lookups take it shared and
 * return copies, so a reader never sees a load half done.
 */
#include "global/name_maps.h"

#include <mutex>

#include "global/c_text.h"
#include "global/config_file.h"

namespace vorn::global {

std::optional<MapLine> ParseMapLine(std::string_view line) {
  if (line.empty()) return std::nullopt;
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  // Field 1 stops at a comma or a newline. With neither, the whole line is field 1 and field 2 is
  // empty. Example: "  ab1,x9 y\n" gives key "AB1" and value "X9".
  size_t end1 = line.find_first_of(",\n");
  std::string_view field1 = line.substr(0, end1);
  std::string_view rest =
      end1 == std::string_view::npos ? std::string_view() : line.substr(end1 + 1);
  std::string_view field2 = rest.substr(0, rest.find_first_of(" \n"));
  return MapLine{UpperAscii(field1), UpperAscii(field2)};
}

NameMaps& NameMaps::Instance() {
  // Lives for the whole process, like the rest of the global state.
  static NameMaps* maps = new NameMaps;
  return *maps;
}

void NameMaps::Load() {
  WriterLock lock(mu_);
  ForEachFileLine(ConfigPath(kShortIdFileName), [&](const char* text) {
    mu_.AssertHeld();  // read while Load holds it
    std::optional<MapLine> line = ParseMapLine(text);
    // emplace leaves an existing key alone, which is what makes the first line for a key win.
    if (line && line->key.size() <= kMaxMapField && line->value.size() <= kMaxMapField) {
      short_ids_.emplace(std::move(line->key), std::move(line->value));
    }
    return true;
  });
  ForEachFileLine(ConfigPath(kPortPrefixFileName), [&](const char* text) {
    mu_.AssertHeld();  // read while Load holds it
    std::optional<MapLine> line = ParseMapLine(text);
    if (line && line->value.size() <= kMaxPrefixLength) {
      // The port number comes from Atoi on the upper-cased key field.
      port_prefixes_.emplace(Atoi(line->key.c_str()), std::move(line->value));
    }
    return true;
  });
}

bool NameMaps::HasShortId(const std::string& upper_full_name) const {
  ReaderLock lock(mu_);
  return short_ids_.count(upper_full_name) != 0;
}

std::optional<std::string> NameMaps::PortPrefix(int32_t port) const {
  ReaderLock lock(mu_);
  auto it = port_prefixes_.find(port);
  if (it == port_prefixes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vorn::global
