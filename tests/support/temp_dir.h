// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
#pragma once

#include <string>

namespace vorn::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates a new directory named `prefix` and a random suffix under the
// system's temporary directory; its path, or empty on failure.
std::string MakeTempDirectory(const std::string& prefix);
// Removes a directory and everything in it; errors are ignored.
void RemoveTree(const std::string& path);
// Whether a cache directory holds no cache file (nothing waits, nothing set
// aside). The Windows build keeps the directory's replay turn in a file of
// its own there, which is no cache file.
bool HoldsNoCacheFiles(const std::string& path);

}  // namespace vorn::testing
