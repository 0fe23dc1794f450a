/*
 * Reads account lines into a name-to-password map. LoadUsersFile reads the file through
 * platform::ReadSmallFile, refuses one that is not trusted, then hands the bytes to ParseUsers.
 */
#include "devserver/users_file.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/private_files.h"

namespace vorn::dev {

bool ParseUsers(std::istream& in, std::map<std::string, std::string>* users, std::string* error) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // Fields are split on any whitespace, so a '#' as the first character of the first word marks
    // a comment line.
    if (words.empty() || words[0][0] == '#') continue;
    std::string where = "line " + std::to_string(number) + ": ";
    if (words.size() != 2) {
      *error = where + "expected \"user password\"";
      return false;
    }
    // Names already in *users before the call also count as listed twice, and accounts from lines
    // before a bad one stay added.
    if (!users->emplace(words[0], words[1]).second) {
      *error = where + "user " + words[0] + " is listed twice";
      return false;
    }
  }
  return true;
}

bool LoadUsersFile(const std::string& path, std::map<std::string, std::string>* users,
                   std::string* error, bool* others_can_read) {
  platform::SmallFile file;
  if (!platform::ReadSmallFile(path, kMaxUsersFileBytes, &file, error)) return false;
  if (!file.trusted) {
    // Someone else could have planted accounts in it.
    *error = path + ": " + kUntrusted;
    return false;
  }
  if (others_can_read) *others_can_read = file.others_can_read;
  std::istringstream in(file.bytes);
  // The stream holds its own copy of the text, so zeroing file.bytes does not disturb the parsing.
  std::fill(file.bytes.begin(), file.bytes.end(), '\0');  // passwords stay in *users only
  if (!ParseUsers(in, users, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace vorn::dev
