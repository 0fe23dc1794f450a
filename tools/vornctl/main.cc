// vornctl: the command-line client of the VornProxyApi library.
//
//   vornctl [connection and output options] SUBCOMMAND ...
//
// Exit status: 0 success, 1 a failure reported by the library or the server,
// 2 a usage error.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "VornProxyApi.h"
#include "commands.h"
#include "console.h"
#include "failure.h"
#include "session.h"
#include "shown_text.h"

namespace {

int Run(int argc, char** argv) {
  vornctl::Settings settings;
  CLI::App app{"Command-line client of a Vorn process-data server (library " +
                   std::string(VornVersion()) + ")",
               "vornctl"};
  app.set_version_flag("--version", std::string(VornVersion()));
  app.require_subcommand(1);
  app.fallthrough();
  vornctl::AddSettings(app, &settings);
  vornctl::AddPing(app, settings);
  vornctl::AddWrite(app, settings);
  vornctl::AddRead(app, settings);
  vornctl::AddHistory(app, settings);
  vornctl::AddDelete(app, settings);
  vornctl::AddPoints(app, settings);
  vornctl::AddUsers(app, settings);
  vornctl::AddServices(app, settings);
  vornctl::AddCache(app, settings);
  vornctl::AddStats(app, settings);
  // The library's messages would mix with the results on standard output.
  VornSetLogHandler(nullptr, nullptr);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Worded like every other usage error, with the way to the help. The
    // message may quote an argument: its control characters are shown
    // escaped, as in every message.
    std::fprintf(stderr, "vornctl: %s\nRun vornctl --help (or vornctl SUBCOMMAND --help).\n",
                 vornctl::Escaped(e.what()).c_str());
    return vornctl::kExitUsage;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vornctl::UseBinaryStandardStreams();
  vornctl::SilenceLibraryStart();
  // Results can run to millions of lines.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  int status = 0;
  try {
    status = Run(argc, argv);
  } catch (const vornctl::UsageError& e) {
    std::fprintf(stderr, "vornctl: %s\n", vornctl::Escaped(e.what()).c_str());
    status = vornctl::kExitUsage;
  } catch (const vornctl::Failure& e) {
    // The library's text of -1002 speaks of a host that goes on (the
    // connection rebuilt, streamed values sent later): this command ends.
    const char* text = e.code == VORN_E_TRANSPORT ? "transport failure" : VornResultText(e.code);
    std::fprintf(stderr, "vornctl: %s: %s (%d)%s%s\n", vornctl::Escaped(e.what()).c_str(), text,
                 static_cast<int>(e.code), e.cause.empty() ? "" : ": ",
                 vornctl::Escaped(e.cause).c_str());
    status = vornctl::kExitFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vornctl: %s\n", vornctl::Escaped(e.what()).c_str());
    status = vornctl::kExitFailure;
  }
  if (std::fflush(stdout) != 0 && status == 0) status = vornctl::kExitFailure;
  return status;
}
