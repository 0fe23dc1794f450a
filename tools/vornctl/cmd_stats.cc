// vornctl stats: the delivery report of vornctl's own key after it has
// connected (and logged in), the one line of JSON that VornGetStatistics
// gives a host.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "VornProxyApi.h"
#include "commands.h"
#include "failure.h"

namespace vornctl {

void AddStats(CLI::App& app, const Settings& settings) {
  CLI::App* cmd = app.add_subcommand(
      "stats", "connect, log in when a user is given, and print the key's delivery report (JSON)");
  cmd->callback([&settings] {
    Session session(settings);
    std::vector<char> json(1024);
    int32_t rc = VornGetStatistics(session.key(), json.data(), static_cast<uint32_t>(json.size()));
    if (rc == VORN_E_INVALID_ARGUMENT) {
      // Too small: the text is the size needed.
      json.resize(std::strtoul(json.data(), nullptr, 10));
      rc = VornGetStatistics(session.key(), json.data(), static_cast<uint32_t>(json.size()));
    }
    Check(rc, "reading the delivery report");
    std::printf("%s\n", json.data());
  });
}

}  // namespace vornctl
