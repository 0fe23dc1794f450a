// vornctl cache DIR: the cache files a proxy left in a directory, in the
// order they would be replayed, with their packets and bytes, each checked
// as the library checks it (its owner, mode and link rules first: a file the
// library would not replay is not read). Nothing is sent, changed or
// deleted.
#include <CLI/CLI.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cache_entries.h"
#include "commands.h"
#include "shown_text.h"
#include "transport/cache_format.h"

namespace vornctl {
namespace {

void ListCache(const Settings& s, const std::string& dir) {
  Output out(s.format, s.times, {"file", "number", "bytes", "packets", "check"});
  size_t bad = 0;
  for (const CacheEntry& e : ReadCacheDirectory(dir)) {
    vorn::CachePacketWalk walk{};
    const char* check = e.refusal;
    if (check == nullptr) {
      walk = vorn::WalkCachePackets(e.bytes.data(), e.bytes.size());
      check = walk.fault != nullptr ? walk.fault : "ok";
    }
    if (std::string_view(check) != "ok") ++bad;
    out.Row({Cell::Text(e.name), Cell::Integer(e.number),
             Cell::Integer(static_cast<int64_t>(e.size)),
             Cell::Integer(static_cast<int64_t>(walk.packets)), Cell::Text(check)});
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
