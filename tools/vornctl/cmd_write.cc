// vornctl write: one value from the arguments, or many from CSV lines on
// standard input ("name,time,value[,status]", a header line allowed, blank
// lines and lines starting with # skipped).
//
// A bad line stops the write with its line number. Lines are sent in
// batches of 4096, so nothing is written when the bad line lies in the first
// batch; in longer input the batches before it have been written, and the
// message says how many values that was.
#include <CLI/CLI.hpp>
#include <charconv>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "VornProxyApi.h"
#include "commands.h"
#include "csv_input.h"
#include "failure.h"
#include "line_input.h"
#include "point_kind.h"
#include "shown_text.h"
#include "time_text.h"

namespace vornctl {
namespace {

// Records per write call: large enough to fill the send buffer's packets,
// small enough to keep memory flat for any input length.
constexpr size_t kNumericBatch = 4096;
// Strings go in smaller batches, and SendMultiStringPoint takes its count as uint16_t, so a batch
// must stay below 65536.
constexpr size_t kStringBatch = 1024;

// status is an int so that CLI11's Range check can refuse values outside 0 to 65535 before
// WriteOne casts it to uint16_t.
struct WriteArgs {
  std::string name;
  std::string value;
  std::string time;
  int status = 0;
  Kind kind = Kind::kNumeric;
};

// One record after line parsing: the time is already checked, but the value stays text until
// Writer knows whether it is a number or a string.
struct Parsed {
  std::string name;
  uint32_t time = 0;
  std::string value;
  uint16_t status = 0;
};

uint32_t TimeOrThrow(const std::string& text, const std::string& where) {
  auto t = ParseTime(text);
  if (!t) throw UsageError(where + BadTime("", Quoted(text)));
  return static_cast<uint32_t>(*t);
}

double NumberOrThrow(const std::string& text, const std::string& where) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be consumed: "12abc" stops early and is refused, as is an empty field;
  // from_chars also takes no leading spaces or '+'.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw UsageError(where + "bad number " + Quoted(text));
  }
  return value;
}

void CopyStringValue(const std::string& text, char* field, const std::string& where) {
  // The field needs room for a terminating zero, so at most VORN_STRING_VALUE_SIZE - 1 bytes are
  // taken; the memset zero-fills the unused tail.
  if (text.size() >= VORN_STRING_VALUE_SIZE) {
    throw UsageError(where + "string value longer than " +
                     std::to_string(VORN_STRING_VALUE_SIZE - 1) + " bytes");
  }
  std::memset(field, 0, VORN_STRING_VALUE_SIZE);
  std::memcpy(field, text.data(), text.size());
}

// The server answers requests in order, so its answer to one request shows
// that it has taken every streamed write sent before it.
void ConfirmDelivery(const Session& session) {
  PerformanceInfo counters[64];
  int32_t count = 0;
  // Only the answer matters here. VORN_E_CAPACITY, more counters than the 64 slots, still shows
  // that the server answered, so it does not count as a failure.
  int32_t rc = PerformanceCheck(session.key(), counters, 64, &count);
  if (rc != VORN_E_CAPACITY) Check(rc, "confirming that the server took the values");
}

// Batches of parsed lines, sent as multi-point writes of their kind.
class Writer {
 public:
  Writer(const Session& session, Kind kind) : session_(session), kind_(kind) {}

  // Name and value are checked while adding, so a bad line throws before its batch is sent; a
  // batch is sent the moment it fills.
  void Add(const Parsed& p, const std::string& where) {
    if (kind_ == Kind::kNumeric) {
      MultiPointValue& r = numeric_.emplace_back();
      CopyName(p.name, r.name, sizeof r.name);
      r.value = {p.time, NumberOrThrow(p.value, where), p.status};
      if (numeric_.size() == kNumericBatch) Flush();
    } else {
      MultiStringPointValue& r = strings_.emplace_back();
      CopyName(p.name, r.name, sizeof r.name);
      r.value.time = p.time;
      CopyStringValue(p.value, r.value.value, where);
      r.value.status = p.status;
      if (strings_.size() == kStringBatch) Flush();
    }
  }

  // written_ grows only after a send has succeeded, so it counts the values the server took; a
  // failed send throws and leaves its batch in place.
  void Flush() {
    if (!numeric_.empty()) {
      Check(SendMultiPointBigData(session_.key(), numeric_.data(),
                                  static_cast<uint32_t>(numeric_.size())),
            "writing values");
      written_ += numeric_.size();
      numeric_.clear();
    }
    if (!strings_.empty()) {
      Check(SendMultiStringPoint(session_.key(), strings_.data(),
                                 static_cast<uint16_t>(strings_.size())),
            "writing string values");
      written_ += strings_.size();
      strings_.clear();
    }
  }

  uint64_t written() const { return written_; }

 private:
  const Session& session_;
  Kind kind_;
  std::vector<MultiPointValue> numeric_;
  std::vector<MultiStringPointValue> strings_;
  uint64_t written_ = 0;
};

Parsed ParseLine(const std::vector<std::string>& f, const std::string& where) {
  // Quoted fields may hold commas, so this counts parsed fields, not commas.
  if (f.size() != 3 && f.size() != 4) {
    throw UsageError(where + "expected name,time,value[,status]");
  }
  Parsed p;
  p.name = f[0];
  p.time = TimeOrThrow(f[1], where);
  p.value = f[2];
  if (f.size() == 4) {
    // from_chars into uint16_t refuses anything above 65535 as out of range, and a sign or
    // trailing text fails the end check.
    auto [end, ec] = std::from_chars(f[3].data(), f[3].data() + f[3].size(), p.status);
    if (f[3].empty() || ec != std::errc() || end != f[3].data() + f[3].size()) {
      throw UsageError(where + "bad status " + Quoted(f[3]) + " (0 to 65535)");
    }
  }
  return p;
}

void WriteFromInput(const Settings& settings, Kind kind) {
  Session session(settings);
  Writer writer(session, kind);
  // Unsyncing from stdio speeds up std::cin; ReadLine takes its bytes from the stream buffer
  // directly.
  std::ios::sync_with_stdio(false);
  std::string line;
  std::vector<std::string> fields;
  for (uint64_t number = 1;; ++number) {
    const LineRead read = ReadLine(std::cin, &line);
    if (read == LineRead::kEnd) break;
    // Numbers count every line, blank, comment and header lines included, so they match the input
    // as a person sees it.
    const std::string where = "line " + std::to_string(number) + ": ";
    if (read == LineRead::kTooLong) {
      throw UsageError(where + "longer than " + std::to_string(kMaxInputLine) + " bytes");
    }
    // ReadLine keeps the '\r' of a CRLF line end; it is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    try {
      if (!SplitCsvLine(line, &fields)) throw UsageError(where + "unbalanced quotes");
      // A header is only recognised on the first line and by its first two fields; e.g.
      // "name,time,value,status" is skipped there, while the same text on a later line fails on
      // its time.
      if (number == 1 && fields.size() >= 3 && fields[0] == "name" && fields[1] == "time") {
        continue;
      }
      writer.Add(ParseLine(fields, where), where);
    } catch (const UsageError& e) {
      // If nothing has been sent, the error stands as it is. Otherwise the count of values already
      // written is added, because those cannot be taken back; parsed lines of the unsent batch are
      // not in that count.
      if (writer.written() == 0) throw;
      throw UsageError(std::string(e.what()) + " (" + std::to_string(writer.written()) +
                       " values of earlier lines were written)");
    }
  }
  // The last, partial batch is sent only once the input ends.
  writer.Flush();
  // Sends may be streamed, so one answered request after them shows that the server took them all
  // before the command ends with success.
  ConfirmDelivery(session);
  if (settings.verbose) {
    std::fprintf(stderr, "vornctl: %llu values written\n",
                 static_cast<unsigned long long>(writer.written()));
  }
}

void WriteOne(const Settings& settings, const WriteArgs& a) {
  Parsed p;
  p.name = a.name;
  // Without --time, the value is stamped with the current time in seconds.
  p.time = a.time.empty() ? static_cast<uint32_t>(std::time(nullptr)) : TimeOrThrow(a.time, "");
  p.value = a.value;
  // The Range check on --status keeps this cast within 0 to 65535.
  p.status = static_cast<uint16_t>(a.status);
  Session session(settings);
  Writer writer(session, a.kind);
  writer.Add(p, "");
  writer.Flush();
  ConfirmDelivery(session);
}

}  // namespace

void AddWrite(CLI::App& app, const Settings& settings) {
  auto args = std::make_shared<WriteArgs>();
  CLI::App* cmd = app.add_subcommand(
      "write",
      "write one value (NAME VALUE), or, without them, CSV lines name,time,value[,status] "
      "from standard input");
  CLI::Option* name = cmd->add_option("name", args->name, "point name");
  CLI::Option* value =
      cmd->add_option("value", args->value, "the value (a number, or a text with --kind string)");
  cmd->add_option("--time", args->time, "time of the value, ISO-8601 UTC or seconds (default now)");
  cmd->add_option("--status", args->status, "status word of the value")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  AddKindOption(*cmd, &args->kind, false);
  cmd->callback([&settings, args, name, value] {
    // Without NAME the input is CSV. --time and --status are spotted only by differing from their
    // defaults, an empty time and status 0.
    if (name->count() == 0) {
      if (!args->time.empty() || args->status != 0) {
        throw UsageError("--time and --status go with NAME VALUE; CSV lines carry their own");
      }
      WriteFromInput(settings, args->kind);
    } else if (value->count() == 0) {
      throw UsageError("write NAME needs a VALUE");
    } else {
      WriteOne(settings, *args);
    }
  });
}

}  // namespace vornctl
