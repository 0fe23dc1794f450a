// vornctl delete: removes a numeric point's stored values from --start to
// --end (both included); the point itself stays.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "VornProxyApi.h"
#include "commands.h"
#include "failure.h"
#include "point_kind.h"
#include "shown_text.h"
#include "time_text.h"

namespace vornctl {
namespace {

// Holds the raw option text; the times are parsed only when the command runs.
struct DeleteArgs {
  std::string name;
  std::string start;
  std::string end;
};

// Accepts only times from 0 to UINT32_MAX, because the delete call takes unsigned 32-bit seconds;
// for example -1 is a usage error.
uint32_t TimeArg(const std::string& text, const char* which) {
  auto t = ParseTime(text);
  if (!t || *t < 0 || *t > UINT32_MAX) {
    throw UsageError(BadTime(std::string(which) + " ", Quoted(text)));
  }
  return static_cast<uint32_t>(*t);
}

void Delete(const Settings& s, const DeleteArgs& a) {
  // DeletePointData receives this fixed-size field, filled by CopyName, rather than a.name itself.
  char field[VORN_NAME_SIZE];
  CopyName(a.name, field, sizeof field);
  const uint32_t start = TimeArg(a.start, "start");
  const uint32_t end = TimeArg(a.end, "end");
  // An equal start and end are allowed and cover that single second.
  if (start > end) throw UsageError("the start lies after the end");
  // Every argument is checked before the session opens, so a bad argument never connects.
  Session session(s);
  const int32_t rc = DeletePointData(session.key(), field, start, end);
  if (rc != VORN_OK) {
    // Only kNoSuchPoint gets an explanatory detail; any other code passes an empty one.
    throw Failure(rc, "deleting values of " + a.name,
                  rc == kNoSuchPoint ? "no such point " + a.name : "");
  }
}

}  // namespace

void AddDelete(CLI::App& app, const Settings& settings) {
  auto args = std::make_shared<DeleteArgs>();
  CLI::App* cmd = app.add_subcommand(
      "delete", "delete a numeric point's values from --start to --end (the point stays)");
  cmd->add_option("name", args->name, "point name")->required();
  cmd->add_option("--start", args->start, "first time, ISO-8601 UTC or seconds")->required();
  cmd->add_option("--end", args->end, "last time (included), ISO-8601 UTC or seconds")->required();
  cmd->callback([&settings, args] { Delete(settings, *args); });
}

}  // namespace vornctl
