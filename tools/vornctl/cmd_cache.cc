// vornctl cache DIR: the cache files a proxy left in a directory, in the
// order they would be replayed, with their packets and bytes, each checked
// as the library checks it. Nothing is sent, changed or deleted.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "shown_text.h"
#include "transport/cache_format.h"

namespace vornctl {
namespace {

namespace fs = std::filesystem;

struct Found {
  uint32_t number;
  fs::path path;
};

std::vector<Found> CacheFilesIn(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw UsageError("no directory " + Quoted(dir));
  std::vector<Found> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    uint32_t number = 0;
    if (e.is_regular_file(ec) && vorn::ParseCacheFileName(e.path().filename().string(), &number)) {
      files.push_back({number, e.path()});
    }
  }
  if (ec) throw std::runtime_error("cannot list " + dir + ": " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const Found& a, const Found& b) { return a.number < b.number; });
  return files;
}

// Reads at most one byte more than a cache file may hold: enough to tell
// that a larger file is not one.
vorn::CachePacketWalk Walk(const fs::path& path, uint64_t* size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(vorn::kMaxCacheFileSize + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  std::error_code ec;
  *size = fs::file_size(path, ec);
  return vorn::WalkCachePackets(bytes.data(), static_cast<uint64_t>(in.gcount()));
}

void ListCache(const Settings& s, const std::string& dir) {
  Output out(s.format, s.times, {"file", "number", "bytes", "packets", "check"});
  size_t bad = 0;
  for (const Found& f : CacheFilesIn(dir)) {
    uint64_t size = 0;
    vorn::CachePacketWalk walk = Walk(f.path, &size);
    if (walk.fault != nullptr) ++bad;
    out.Row({Cell::Text(f.path.filename().string()), Cell::Integer(f.number),
             Cell::Integer(static_cast<int64_t>(size)),
             Cell::Integer(static_cast<int64_t>(walk.packets)),
             Cell::Text(walk.fault != nullptr ? walk.fault : "ok")});
  }
  if (bad > 0) throw std::runtime_error(std::to_string(bad) + " cache file(s) fail the check");
}

}  // namespace

void AddCache(CLI::App& app, const Settings& settings) {
  auto dir = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "cache", "list and check the cache files in a directory (nothing is sent or changed)");
  cmd->add_option("dir", *dir, "the cache directory")->required();
  cmd->callback([&settings, dir] { ListCache(settings, *dir); });
}

}  // namespace vornctl
