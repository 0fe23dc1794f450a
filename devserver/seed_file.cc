/*
 * Reads seed files of lines in the form name,time,value[,status] into numeric and string values,
 * then stores them. ParseSeed skips blank lines, # comments and an optional header on the first
 * remaining line. ParseLine splits the CSV fields and checks them. Unquoted plain decimals become
 * numeric values, quoted text becomes string values, and anything that looks like a number but
 * does not parse is refused. LoadSeedFile adds the path to any error message. ApplySeed then
 * assigns arrival numbers and adds the values under the store's lock.
 */
#include "devserver/seed_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>

#include "text/csv_line.h"
#include "text/utc_time.h"

namespace vorn::dev {

namespace {

constexpr size_t kMaxText = 199;  // a name or string value with its NUL fills 200 bytes

template <class T>
bool ParseWhole(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  // Success needs the whole text consumed and at least one character. For example, "12x" fails,
  // and for the uint16_t status "70000" fails as out of range.
  return ec == std::errc() && p == end && !text.empty();
}

// Reads one data line into *out; a message in *error when it is bad.
bool ParseLine(const std::string& line, SeedValues* out, std::string* error) {
  std::vector<text::CsvField> f;
  if (!text::SplitCsvLine(line, &f)) {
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
  const std::optional<int64_t> time = text::ParseUtcTime(f[1].text);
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
  // Quoted fields are never numbers, so "5" in quotes stays a string. std::isfinite is there
  // because from_chars also accepts inf and nan.
  if (!f[2].quoted && ParseWhole(f[2].text, &number) && std::isfinite(number)) {
    out->numeric.push_back({name, ValueRecord{static_cast<uint32_t>(*time), number, status, 0}});
    return true;
  }
  // A value meant as a number that is not one (1e999, 0x10, " 5", inf) would
  // silently make a string point: refused. A text goes in double quotes.
  const size_t first = f[2].text.find_first_not_of(" \t");
  // Unquoted text is refused when it has leading blanks, starts like a number or parses as one.
  // For example, 1e999 starts with 1 and fails to parse as finite, so it is refused. An unquoted
  // word like abc becomes a string.
  if (!f[2].quoted &&
      ((first != std::string::npos && first != 0) ||
       (!f[2].text.empty() &&
        std::string_view("+-.0123456789").find(f[2].text[0]) != std::string_view::npos) ||
       ParseWhole(f[2].text, &number))) {
    *error = "not a plain decimal number: \"" + f[2].text + "\" (a text value goes in quotes)";
    return false;
  }
  if (f[2].text.size() > kMaxText) {
    *error = "a string value has at most 199 bytes";
    return false;
  }
  out->strings.push_back({name, StringRecord{static_cast<uint32_t>(*time), f[2].text, status, 0}});
  return true;
}

}  // namespace

bool ParseSeed(std::istream& in, SeedValues* out, std::string* error) {
  std::string line;
  bool first = true;
  // number counts every line, skipped ones included, so error messages point to the real line in
  // the file.
  for (int number = 1; std::getline(in, line); ++number) {
    // Strips the CR of CRLF line ends before any test.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // Only the first line that is neither blank nor a comment can be taken as the header.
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
    // The structured binding copies each record, so arrival can be set without touching the seed.
    // Numeric values are numbered before string values.
    for (auto [name, r] : seed.numeric) {
      r.arrival = ++d.arrivals;
      // operator[] creates the point when the name is new, and AddValue keeps equal times in file
      // order.
      AddValue(d.points[name], r);
    }
    for (auto [name, r] : seed.strings) {
      r.arrival = ++d.arrivals;
      AddValue(d.string_points[name], r);
    }
  });
}

}  // namespace vorn::dev
