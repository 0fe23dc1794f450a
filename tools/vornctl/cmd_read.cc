// vornctl read: the current values of one or many points.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "commands.h"
#include "failure.h"
#include "point_kind.h"

namespace vornctl {
namespace {

// Names per list read; images are 10 kB each, so fewer of them.
constexpr size_t kNamesPerRead = 1000;
// Images are batched far smaller so each batch's value array stays small: 16 images of 10 kB is
// about 160 kB per read.
constexpr size_t kImagesPerRead = 16;

struct ReadArgs {
  std::vector<std::string> names;
  Kind kind = Kind::kNumeric;
};

// The names of a failed read, and which of them the server does not know.
[[noreturn]] void ReadFailed(int32_t rc, const Session& session, Kind kind,
                             const std::vector<const char*>& names) {
  // Every name of the failed batch is listed. Only for kNoSuchPoint is each name checked again
  // with PointKnown, one query per name, so the cause names just the unknown ones.
  std::string listed;
  std::string unknown;
  for (const char* name : names) {
    listed += (listed.empty() ? "" : ", ") + std::string(name);
    if (rc == kNoSuchPoint && !PointKnown(session.key(), kind, name)) {
      unknown += (unknown.empty() ? "no such point " : ", ") + std::string(name);
    }
  }
  throw Failure(rc, "read of " + listed, unknown);
}

template <class Value, class ReadList, class Emit>
void ReadInBatches(const Session& session, Kind kind, const std::vector<std::string>& names,
                   size_t batch, ReadList read, Emit emit) {
  std::vector<Value> values;
  std::vector<const char*> pointers;
  // Batches step through the names in order; e.g. 2500 names with a batch of 1000 give reads of
  // 1000, 1000 and 500.
  for (size_t from = 0; from < names.size(); from += batch) {
    const size_t n = std::min(batch, names.size() - from);
    pointers.clear();
    // The pointers refer into the strings of names, which outlive every batch; pointers and values
    // are reused from batch to batch.
    for (size_t i = from; i < from + n; ++i) pointers.push_back(names[i].c_str());
    // Each slot is reset to a default Value, so nothing carries over from the previous batch.
    values.assign(n, Value{});
    const int32_t rc =
        read(session.key(), pointers.data(), values.data(), static_cast<uint32_t>(n));
    // A failed batch throws, so rows of earlier batches have already been emitted and later
    // batches are never read.
    if (rc != VORN_OK) ReadFailed(rc, session, kind, pointers);
    // Rows come out in the order the names were given, each matched to its value by index.
    for (size_t i = 0; i < n; ++i) emit(names[from + i], values[i]);
  }
}

void Read(const Settings& settings, const ReadArgs& a) {
  // Every name is checked against the field size before a session is opened, so a name too long
  // fails as a usage error without contacting the server.
  for (const std::string& name : a.names) {
    char field[VORN_NAME_SIZE];
    CopyName(name, field, sizeof field);  // refuses names that do not fit
  }
  Session session(settings);
  if (a.kind == Kind::kImage) {
    Output out(settings.format, settings.times, {"name", "time", "bytes", "status"});
    ReadInBatches<ImageValue>(
        session, a.kind, a.names, kImagesPerRead, &GetImageRTValueList,
        [&](const std::string& name, const ImageValue& v) {
          // Only the image's length is shown, not its bytes.
          out.Row({Cell::Text(name), Cell::Time(v.time),
                   Cell::Integer(static_cast<int64_t>(ImageLength(v.data, sizeof v.data))),
                   Cell::Integer(v.status)});
        });
    return;
  }
  // String and numeric reads share this header; images returned earlier because their third column
  // is a byte count.
  Output out(settings.format, settings.times, {"name", "time", "value", "status"});
  if (a.kind == Kind::kString) {
    ReadInBatches<StringValue>(
        session, a.kind, a.names, kNamesPerRead, &GetStringRTValueList,
        [&](const std::string& name, const StringValue& v) {
          out.Row({Cell::Text(name), Cell::Time(v.time),
                   Cell::Text(FieldText(v.value, sizeof v.value)), Cell::Integer(v.status)});
        });
  } else {
    ReadInBatches<NumericValue>(session, a.kind, a.names, kNamesPerRead, &GetRTValueList,
                                [&](const std::string& name, const NumericValue& v) {
                                  out.Row({Cell::Text(name), Cell::Time(v.time),
                                           Cell::Real(v.value), Cell::Integer(v.status)});
                                });
  }
}

}  // namespace

void AddRead(CLI::App& app, const Settings& settings) {
  auto args = std::make_shared<ReadArgs>();
  CLI::App* cmd = app.add_subcommand(
      "read", "current values of one or more points (images: their length in bytes)");
  cmd->add_option("names", args->names, "point names")->required();
  AddKindOption(*cmd, &args->kind);
  // The callback keeps settings by reference and args through the shared pointer, so both outlive
  // parsing; CLI11 fills args before the callback runs.
  cmd->callback([&settings, args] { Read(settings, *args); });
}

}  // namespace vornctl
