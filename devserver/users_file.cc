#include "devserver/users_file.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace vorn::dev {

bool ParseUsers(std::istream& in, std::map<std::string, std::string>* users, std::string* error) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    std::string where = "line " + std::to_string(number) + ": ";
    if (words.size() != 2) {
      *error = where + "expected \"user password\"";
      return false;
    }
    if (!users->emplace(words[0], words[1]).second) {
      *error = where + "user " + words[0] + " is listed twice";
      return false;
    }
  }
  return true;
}

bool LoadUsersFile(const std::string& path, std::map<std::string, std::string>* users,
                   std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  if (!ParseUsers(in, users, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace vorn::dev
