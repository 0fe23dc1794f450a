// Rows of results on standard output, as CSV (one header line, then one line
// per row) or as JSON lines (one object per row). Times are written as
// ISO-8601 UTC text or as seconds. Texts go to a pipe or file byte for byte;
// on a terminal their control characters are shown escaped (shown_text.h),
// so a point name from the server cannot drive the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornctl {

enum class Format { kCsv, kJson };
enum class TimeStyle { kIso, kSeconds };

struct Cell {
  enum class Kind { kText, kInteger, kReal, kTime };
  Kind kind = Kind::kText;
  std::string text;
  int64_t integer = 0;
  double real = 0;

  static Cell Text(std::string value) { return {Kind::kText, std::move(value), 0, 0}; }
  static Cell Integer(int64_t value) { return {Kind::kInteger, {}, value, 0}; }
  static Cell Real(double value) { return {Kind::kReal, {}, 0, value}; }
  static Cell Time(int64_t seconds) { return {Kind::kTime, {}, seconds, 0}; }
};

class Output {
 public:
  // The CSV header goes out with the first row, or when the output ends
  // without a row and without a failure, so an empty result still names its
  // columns while a failed command writes nothing.
  Output(Format format, TimeStyle times, std::vector<std::string> columns);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // One cell per column, in the columns' order.
  void Row(const std::vector<Cell>& cells);

 private:
  void Header();
  void CsvRow(const std::vector<Cell>& cells);
  void JsonRow(const std::vector<Cell>& cells);

  Format format_;
  TimeStyle times_;
  bool terminal_;  // standard output is a terminal
  std::vector<std::string> columns_;
  std::string line_;  // reused for every CSV line
  bool header_done_ = false;
  int exceptions_at_start_;  // a failure throws past the output: no header then
};

// The text of a NUL-terminated field that may fill all its bytes.
std::string FieldText(const char* field, size_t size);

}  // namespace vornctl
