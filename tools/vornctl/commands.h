// One registration function per subcommand: each adds its options to the
// command line and the handler that runs it.
#pragma once

#include "session.h"

namespace vornctl {

void AddPing(CLI::App& app, const Settings& settings);
void AddWrite(CLI::App& app, const Settings& settings);
void AddRead(CLI::App& app, const Settings& settings);
void AddHistory(CLI::App& app, const Settings& settings);
void AddPoints(CLI::App& app, const Settings& settings);
void AddUsers(CLI::App& app, const Settings& settings);
void AddServices(CLI::App& app, const Settings& settings);
void AddCache(CLI::App& app, const Settings& settings);
void AddStats(CLI::App& app, const Settings& settings);
void AddDelete(CLI::App& app, const Settings& settings);

}  // namespace vornctl
