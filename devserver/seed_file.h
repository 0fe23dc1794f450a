// The --seed file of vorn-devserver: points and values stored before the
// server accepts its first connection. One value per line:
//
//   name,time,value[,status]
//
//   name    the point's name, 1 to 199 bytes
//   time    seconds since 1970 (0 to 4294967295) or ISO-8601 UTC
//           "YYYY-MM-DDTHH:MM:SS" with an optional "Z"
//   value   a number makes (or adds to) a numeric point; anything else, or
//           a field in double quotes ("" stands for one quote), a string
//           point; a text has at most 199 bytes, as a client write carries
//   status  0 to 65535, default 0
//
// Blank lines and lines starting with '#' are skipped, and so is a first line
// that starts "name,time," (a header). Values are stored as streamed
// writes store them: added to the history in time order, the latest current.
// A bad line is an error naming its number, so a typo never starts a server
// with data missing.
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "devserver/points.h"
#include "devserver/store.h"

namespace vorn::dev {

struct SeedValues {
  std::vector<std::pair<std::string, ValueRecord>> numeric;
  std::vector<std::pair<std::string, StringRecord>> strings;
};

// Adds the values read from `in` to *out. False, with "line N: ..." in
// *error, at the first bad line.
bool ParseSeed(std::istream& in, SeedValues* out, std::string* error);
// The same for a file; a file that cannot be opened is an error.
bool LoadSeedFile(const std::string& path, SeedValues* out, std::string* error);
// Stores the values: the numeric ones, then the strings, each in file order.
void ApplySeed(Store& store, const SeedValues& seed);

}  // namespace vorn::dev
