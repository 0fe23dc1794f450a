#include "global/config_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/wire.h"
#include "global/c_text.h"
#include "platform/system.h"

namespace vorn::global {
namespace {

// Removes leading blanks and trailing blanks, carriage returns and line
// feeds. Tabs stay: "Port\t=1" is not the key "Port".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// One line of the configuration file: whether its key is `key`, and its value.
bool MatchLine(const char* line, std::string_view key, std::string* value) {
  std::string key_text;
  bool matches = false;
  for (const char* p = line; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '#') break;
    if (c == '=') {
      // The "=" is never stored, neither in the key nor in the value.
      if (EqualsIgnoreCase(Trim(key_text), key)) matches = true;
      continue;
    }
    if (!matches) {
      key_text += c;
    } else if ((c == '\r' || c == '\n') && !value->empty()) {
      break;
    } else {
      *value += c;
    }
  }
  return matches;
}

}  // namespace

std::string ConfigPath(const char* file_name) {
  const char* env = std::getenv("VORN_CONFIG_DIR");
  std::string dir = (env != nullptr && env[0] != '\0') ? env : platform::DefaultConfigDir();
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + file_name;
}

bool ForEachFileLine(const std::string& path, FunctionRef<bool(const char* line)> line) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  char buf[kMaxLineLength + 1];
  while (std::fgets(buf, sizeof buf, f) != nullptr) {
    size_t n = std::strlen(buf);
    if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
      buf[n - 2] = '\n';
      buf[n - 1] = '\0';
    }
    if (!line(buf)) break;
  }
  std::fclose(f);
  return true;
}

bool ReadConfigValue(const char* key, char out[kConfigValueSize]) {
  bool found = false;
  std::string value;
  ForEachFileLine(ConfigPath(kConfigFileName), [&](const char* line) {
    found = MatchLine(line, key, &value);
    if (!found) value.clear();
    return !found;  // the first matching line wins
  });
  if (found) CopyToField(out, kConfigValueSize, Trim(value));
  return found;
}

}  // namespace vorn::global
