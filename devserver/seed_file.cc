#include "devserver/seed_file.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <optional>

#include "platform/system.h"

namespace vorn::dev {

namespace {

constexpr size_t kMaxText = 199;  // a name or string value with its NUL fills 200 bytes

struct Field {
  std::string text;
  bool quoted = false;
};

// Splits one CSV line. False for a quote that is never closed or text
// between a closing quote and the next comma.
bool SplitFields(const std::string& line, std::vector<Field>* fields) {
  size_t i = 0;
  while (true) {
    Field f;
    if (i < line.size() && line[i] == '"') {
      f.quoted = true;
      ++i;
      while (true) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            f.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        f.text += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      size_t comma = line.find(',', i);
      f.text = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      i = comma == std::string::npos ? line.size() : comma;
    }
    fields->push_back(std::move(f));
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

template <class T>
bool ParseWhole(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

// Seconds, or "YYYY-MM-DDTHH:MM:SS[Z]" read as UTC.
std::optional<uint32_t> ParseTime(const std::string& text) {
  uint32_t seconds = 0;
  if (ParseWhole(text, &seconds)) return seconds;
  std::tm tm{};
  char zone = 0;
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon,
                      &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &zone);
  if (n < 6 || (n == 7 && zone != 'Z') || text.size() != (n == 7 ? 20u : 19u)) return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const time_t t = platform::UtcToTime(tm);
  if (t < 0 || t > static_cast<time_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(t);
}

// Reads one data line into *out; a message in *error when it is bad.
bool ParseLine(const std::string& line, SeedValues* out, std::string* error) {
  std::vector<Field> f;
  if (!SplitFields(line, &f)) {
    *error = "unclosed quote or text after a closing quote";
    return false;
  }
  if (f.size() < 3 || f.size() > 4) {
    *error = "expected name,time,value[,status]";
    return false;
  }
  const std::string& name = f[0].text;
  if (name.empty() || name.size() > kMaxText) {
    *error = "a point name has 1 to 199 bytes";
    return false;
  }
  const std::optional<uint32_t> time = ParseTime(f[1].text);
  if (!time) {
    *error = "bad time: " + f[1].text;
    return false;
  }
  uint16_t status = 0;
  if (f.size() == 4 && !ParseWhole(f[3].text, &status)) {
    *error = "bad status: " + f[3].text;
    return false;
  }
  double number = 0;
  if (!f[2].quoted && ParseWhole(f[2].text, &number)) {
    out->numeric.push_back({name, ValueRecord{*time, number, status, 0}});
    return true;
  }
  if (f[2].text.size() > kMaxText) {
    *error = "a string value has at most 199 bytes";
    return false;
  }
  out->strings.push_back({name, StringRecord{*time, f[2].text, status, 0}});
  return true;
}

}  // namespace

bool ParseSeed(std::istream& in, SeedValues* out, std::string* error) {
  std::string line;
  bool first = true;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const bool header = first && line.rfind("name,time,", 0) == 0;
    first = false;
    if (header) continue;
    std::string message;
    if (!ParseLine(line, out, &message)) {
      *error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
  }
  return true;
}

bool LoadSeedFile(const std::string& path, SeedValues* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  if (!ParseSeed(in, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

void ApplySeed(Store& store, const SeedValues& seed) {
  store.Locked([&](StoreData& d) {
    for (auto [name, r] : seed.numeric) {
      r.arrival = ++d.arrivals;
      AddValue(d.points[name], r);
    }
    for (auto [name, r] : seed.strings) {
      r.arrival = ++d.arrivals;
      AddValue(d.string_points[name], r);
    }
  });
}

}  // namespace vorn::dev
