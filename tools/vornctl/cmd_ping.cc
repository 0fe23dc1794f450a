// vornctl ping: connect, log in and show the server's performance counters.
#include <CLI/CLI.hpp>
#include <vector>

#include "VornProxyApi.h"
#include "commands.h"
#include "failure.h"

namespace vornctl {

void AddPing(CLI::App& app, const Settings& settings) {
  CLI::App* cmd = app.add_subcommand(
      "ping", "connect, log in when a user is given, and list the server's performance counters");
  cmd->callback([&settings] {
    Session session(settings);
    // A counter list longer than this is delivered in part and said so.
    std::vector<PerformanceInfo> counters(1024);
    int32_t count = 0;
    Check(PerformanceCheck(session.key(), counters.data(), static_cast<uint16_t>(counters.size()),
                           &count),
          "reading the performance counters");
    Output out(settings.format, settings.times, {"counter", "value"});
    for (int32_t i = 0; i < count; ++i) {
      out.Row({Cell::Text(FieldText(counters[i].name, sizeof counters[i].name)),
               Cell::Integer(counters[i].value)});
    }
  });
}

}  // namespace vornctl
