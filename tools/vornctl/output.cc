#include "output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>

#include "console.h"
#include "shown_text.h"
#include "time_text.h"

namespace vornctl {
namespace {

// The shortest text that reads back as the same double; plain digits
// (500000, not 5e+05) over the range where they stay short.
void AppendReal(std::string* out, double value) {
  char text[400];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
  auto [end, ec] = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                         : std::to_chars(text, text + sizeof text, value);
  out->append(text, ec == std::errc() ? end : text);
}

// RFC 4180: a field holding a comma, quote or line break is quoted, with
// quotes doubled.
void AppendCsvText(std::string* out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    *out += text;
    return;
  }
  *out += '"';
  for (char c : text) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

// JSON text for a terminal: the dump already escapes C0 controls; DEL, the
// C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8) and the
// bidirectional controls and separators (LayoutControlAt) are written as
// \u escapes too, which reads back as the same string.
std::string JsonForTerminal(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  char escape[8];
  for (size_t i = 0; i < json.size(); ++i) {
    const auto c = static_cast<unsigned char>(json[i]);
    const bool c1 = c == 0xC2 && i + 1 < json.size() &&
                    static_cast<unsigned char>(json[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(json[i + 1]) < 0xA0;
    uint32_t layout = 0;
    if (c == 0x7F || c1) {
      std::snprintf(escape, sizeof escape, "\\u%04x",
                    c1 ? static_cast<unsigned char>(json[++i]) : c);
      out += escape;
    } else if (const size_t n = c >= 0x80 ? LayoutControlAt(json, i, &layout) : 0; n > 0) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(layout));
      out += escape;
      i += n - 1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

Output::Output(Format format, TimeStyle times, std::vector<std::string> columns)
    : format_(format),
      times_(times),
      terminal_(StandardOutputIsTerminal()),
      columns_(std::move(columns)),
      exceptions_at_start_(std::uncaught_exceptions()) {}

Output::~Output() {
  if (std::uncaught_exceptions() == exceptions_at_start_) Header();
}

void Output::Header() {
  if (header_done_) return;
  header_done_ = true;
  if (format_ != Format::kCsv) return;
  line_.clear();
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) line_ += ',';
    line_ += columns_[i];
  }
  line_ += '\n';
  std::fwrite(line_.data(), 1, line_.size(), stdout);
}

void Output::Row(const std::vector<Cell>& cells) {
  Header();
  if (format_ == Format::kCsv) {
    CsvRow(cells);
  } else {
    JsonRow(cells);
  }
}

void Output::CsvRow(const std::vector<Cell>& cells) {
  line_.clear();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line_ += ',';
    const Cell& c = cells[i];
    switch (c.kind) {
      case Cell::Kind::kText:
        AppendCsvText(&line_, terminal_ ? Escaped(c.text) : c.text);
        break;
      case Cell::Kind::kInteger:
        line_ += std::to_string(c.integer);
        break;
      case Cell::Kind::kReal:
        AppendReal(&line_, c.real);
        break;
      case Cell::Kind::kTime:
        line_ += times_ == TimeStyle::kIso ? FormatIsoTime(c.integer) : std::to_string(c.integer);
        break;
    }
  }
  line_ += '\n';
  std::fwrite(line_.data(), 1, line_.size(), stdout);
}

void Output::JsonRow(const std::vector<Cell>& cells) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (size_t i = 0; i < cells.size() && i < columns_.size(); ++i) {
    const Cell& c = cells[i];
    auto& slot = row[columns_[i]];
    switch (c.kind) {
      case Cell::Kind::kText:
        // Texts are bytes; invalid UTF-8 is replaced rather than refused.
        slot = c.text;
        break;
      case Cell::Kind::kInteger:
        slot = c.integer;
        break;
      case Cell::Kind::kReal:
        if (std::isfinite(c.real)) slot = c.real;  // JSON has no NaN or infinity: null
        break;
      case Cell::Kind::kTime:
        if (times_ == TimeStyle::kIso) {
          slot = FormatIsoTime(c.integer);
        } else {
          slot = c.integer;
        }
        break;
    }
  }
  std::string text =
      row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  if (terminal_) text = JsonForTerminal(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace vornctl
