/*
 * Creates uniquely named scratch directories under the system temporary directory and removes them
 * with their contents; TempDir ties one such directory to an object's lifetime.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace vorn::testing {

std::string MakeTempDirectory(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Up to 100 random names are tried, each the prefix and a number below 1,000,000,000; any other
  // creation error ends the search with an empty result.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = base / (prefix + std::to_string(random() % 1000000000));
    // create_directory is false for a name that exists already: try another.
    if (std::filesystem::create_directory(dir, ec)) return dir.string();
    if (ec) return {};
  }
  return {};
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

bool HoldsNoCacheFiles(const std::string& path) {
  // The throwing iterator is used, so a missing directory throws; an empty directory gives true.
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    if (entry.path().filename() != "cache.lock") return false;
  }
  return true;
}

TempDir::TempDir() : path_(MakeTempDirectory("vorn-test-")) {
  if (path_.empty()) throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() { RemoveTree(path_); }

}  // namespace vorn::testing
