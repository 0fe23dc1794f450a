// One line of CSV: fields split at commas; a field in double quotes may hold
// commas and doubled quotes (RFC 4180, without line breaks inside a field).
// Read by the devserver's seed files and vornctl's input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::text {

struct CsvField {
  std::string text;
  bool quoted = false;  // written in double quotes: a text even when it reads as a number
};

// Splits one line (without its line end) into *fields, which it clears first.
// False for a quote left open or text after a closing quote.
bool SplitCsvLine(std::string_view line, std::vector<CsvField>* fields);

}  // namespace vorn::text
