// vornctl points: list, create, delete and show point definitions.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "commands.h"
#include "failure.h"
#include "point_kind.h"

namespace vornctl {
namespace {

// Each of the four subcommands fills its own instance; list and info use only name and kind.
struct PointArgs {
  std::string name;  // the name, or the prefix of list
  std::string description;
  std::string unit;
  std::string text1;
  std::string text2;
  Kind kind = Kind::kNumeric;
};

// Copies a descriptive text into its field; one that does not fit is refused
// rather than cut, so the server never holds something else than was asked.
template <size_t N>
void CopyText(const std::string& text, char (&field)[N], const char* what) {
  // One byte is kept for the terminator: a 32-byte field takes at most 31 bytes.
  if (text.size() >= N) {
    throw UsageError(std::string(what) + " longer than " + std::to_string(N - 1) + " bytes");
  }
  // No terminator is written, so the field must already be zeroed, as Definition's Info{} does.
  std::memcpy(field, text.data(), text.size());
}

// Fills the fields every kind of definition shares.
template <class Info>
Info Definition(const PointArgs& a) {
  // Value-initialization zeroes every field, which terminates the texts that CopyText copies.
  Info info{};
  CopyName(a.name, info.name, sizeof info.name);
  CopyText(a.description, info.description, "--description");
  CopyText(a.unit, info.unit, "--unit");
  CopyText(a.text1, info.text1, "--text1");
  CopyText(a.text2, info.text2, "--text2");
  return info;
}

// The column order must match RowOf: the nine cells from Common, then the value and the status.
std::vector<std::string> Columns(Kind kind) {
  return {"name",  "description", "unit",   "text1", "text2",
          "text3", "text4",       "number", "time",  kind == Kind::kImage ? "bytes" : "value",
          "status"};
}

template <class Info>
std::vector<Cell> Common(const Info& p) {
  return {Cell::Text(FieldText(p.name, sizeof p.name)),
          Cell::Text(FieldText(p.description, sizeof p.description)),
          Cell::Text(FieldText(p.unit, sizeof p.unit)),
          Cell::Text(FieldText(p.text1, sizeof p.text1)),
          Cell::Text(FieldText(p.text2, sizeof p.text2)),
          Cell::Text(FieldText(p.text3, sizeof p.text3)),
          Cell::Text(FieldText(p.text4, sizeof p.text4)),
          Cell::Integer(p.number),
          Cell::Time(p.time)};
}

std::vector<Cell> RowOf(const PointInfo& p) {
  auto row = Common(p);
  row.push_back(Cell::Real(p.value));
  row.push_back(Cell::Integer(p.status));
  return row;
}

std::vector<Cell> RowOf(const StringPointInfo& p) {
  auto row = Common(p);
  row.push_back(Cell::Text(FieldText(p.value, sizeof p.value)));
  row.push_back(Cell::Integer(p.status));
  return row;
}

std::vector<Cell> RowOf(const ImagePointInfo& p) {
  auto row = Common(p);
  // An image value is shown as its length in bytes, not as its contents.
  row.push_back(Cell::Integer(static_cast<int64_t>(ImageLength(p.value, sizeof p.value))));
  row.push_back(Cell::Integer(p.status));
  return row;
}

// The list by name prefix, read with a growing array: a list that does not
// fit is read again with twice the room, up to a limit that keeps the
// memory sane.
template <class Info, class List>
void ListKind(const Settings& s, const PointArgs& a, List list) {
  // The list array may not grow past 1 GiB.
  constexpr size_t kLimitBytes = size_t{1} << 30;
  Session session(s);
  std::vector<Info> points;
  int32_t count = 0;
  // The room doubles from 256 while the server answers VORN_E_CAPACITY; each attempt first clears
  // the array to zeroed records.
  for (size_t capacity = 256;; capacity *= 2) {
    points.assign(capacity, Info{});
    int32_t rc = list(session.key(), a.name.c_str(), 0, 0, points.data(),
                      static_cast<uint32_t>(capacity), &count);
    // Once the next doubling would pass the limit, the loop stops and Check reports the capacity
    // error.
    if (rc != VORN_E_CAPACITY || capacity * 2 * sizeof(Info) > kLimitBytes) {
      Check(rc, "listing points");
      break;
    }
  }
  Output out(s.format, s.times, Columns(a.kind));
  // count is the one returned by the last, successful read.
  for (int32_t i = 0; i < count; ++i) out.Row(RowOf(points[static_cast<size_t>(i)]));
}

void List(const Settings& s, const PointArgs& a) {
  // The prefix must leave a byte for the terminator; an empty prefix is the default.
  if (a.name.size() >= VORN_NAME_SIZE) throw UsageError("prefix too long");
  switch (a.kind) {
    case Kind::kNumeric:
      return ListKind<PointInfo>(s, a, &GetPointsUnderHistory);
    case Kind::kString:
      return ListKind<StringPointInfo>(s, a, &GetPointsUnderStringHistory);
    case Kind::kImage:
      return ListKind<ImagePointInfo>(s, a, &GetPointsUnderImageHistory);
  }
}

void Create(const Settings& s, const PointArgs& a) {
  Session session(s);
  switch (a.kind) {
    case Kind::kNumeric:
      return Check(CreatePoint(session.key(), Definition<PointInfo>(a), nullptr, nullptr),
                   "creating " + a.name);
    case Kind::kString:
      return Check(CreateStringPoint(session.key(), Definition<StringPointInfo>(a)),
                   "creating " + a.name);
    case Kind::kImage: {
      // The image definition is built on the heap rather than on the stack, and passed by
      // reference.
      auto info = std::make_unique<ImagePointInfo>(Definition<ImagePointInfo>(a));
      return Check(CreateImagePoint(session.key(), *info), "creating " + a.name);
    }
  }
}

// A delete sends the whole definition, so --text1 and --text2 are passed as given when the point
// was created.
void Delete(const Settings& s, const PointArgs& a) {
  Session session(s);
  switch (a.kind) {
    case Kind::kNumeric:
      return Check(DeletePoint(session.key(), Definition<PointInfo>(a)), "deleting " + a.name);
    case Kind::kString:
      return Check(DeleteStringPoint(session.key(), Definition<StringPointInfo>(a)),
                   "deleting " + a.name);
    case Kind::kImage: {
      auto info = std::make_unique<ImagePointInfo>(Definition<ImagePointInfo>(a));
      return Check(DeleteImagePoint(session.key(), *info), "deleting " + a.name);
    }
  }
}

template <class Info, class Get>
void InfoKind(const Settings& s, const PointArgs& a, Get get) {
  Session session(s);
  // make_unique zeroes the definition before the get call fills it.
  auto info = std::make_unique<Info>();
  Check(get(session.key(), a.name.c_str(), info.get()), "reading the definition of " + a.name);
  Output out(s.format, s.times, Columns(a.kind));
  out.Row(RowOf(*info));
}

void Info(const Settings& s, const PointArgs& a) {
  char field[VORN_NAME_SIZE];
  // CopyName only checks the name's length here; the get call receives a.name.c_str().
  CopyName(a.name, field, sizeof field);
  switch (a.kind) {
    case Kind::kNumeric:
      return InfoKind<PointInfo>(s, a, &GetPointInfo);
    case Kind::kString:
      return InfoKind<StringPointInfo>(s, a, &GetStringPointInfo);
    case Kind::kImage:
      return InfoKind<ImagePointInfo>(s, a, &GetImagePointInfo);
  }
}

}  // namespace

// Each subcommand owns a shared PointArgs that its callback keeps alive, while settings is
// captured by reference and must outlive the app.
void AddPoints(CLI::App& app, const Settings& settings) {
  CLI::App* points = app.add_subcommand("points", "point definitions");
  points->require_subcommand(1);

  auto list = std::make_shared<PointArgs>();
  CLI::App* cmd = points->add_subcommand("list", "the points whose name starts with PREFIX");
  // The prefix is optional; left empty, it lists every point.
  cmd->add_option("prefix", list->name, "name prefix (default: every point)");
  AddKindOption(*cmd, &list->kind);
  cmd->callback([&settings, list] { List(settings, *list); });

  auto create = std::make_shared<PointArgs>();
  cmd = points->add_subcommand("create", "define a point");
  cmd->add_option("name", create->name, "point name")->required();
  cmd->add_option("--description", create->description, "description");
  cmd->add_option("--unit", create->unit, "unit");
  cmd->add_option("--text1", create->text1, "first key text (the service's name on our server)");
  cmd->add_option("--text2", create->text2, "second key text");
  AddKindOption(*cmd, &create->kind);
  cmd->callback([&settings, create] { Create(settings, *create); });

  auto remove = std::make_shared<PointArgs>();
  cmd = points->add_subcommand("delete", "delete a point's definition");
  cmd->add_option("name", remove->name, "point name")->required();
  cmd->add_option("--text1", remove->text1, "first key text, as given when created");
  cmd->add_option("--text2", remove->text2, "second key text, as given when created");
  AddKindOption(*cmd, &remove->kind);
  cmd->callback([&settings, remove] { Delete(settings, *remove); });

  auto info = std::make_shared<PointArgs>();
  cmd = points->add_subcommand("info", "a point's definition and current value");
  cmd->add_option("name", info->name, "point name")->required();
  AddKindOption(*cmd, &info->kind);
  cmd->callback([&settings, info] { Info(settings, *info); });
}

}  // namespace vornctl
