// Reading CSV input: one record a line, fields split at commas; a field in
// double quotes may hold commas and doubled quotes (RFC 4180, without line
// breaks inside a field).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/csv_line.h"

namespace vornctl {

// Splits one line (without its line end). False for a quote left open or
// text after a closing quote.
inline bool SplitCsvLine(std::string_view line, std::vector<std::string>* fields) {
  std::vector<vorn::text::CsvField> split;
  const bool whole = vorn::text::SplitCsvLine(line, &split);
  fields->clear();
  for (vorn::text::CsvField& f : split) fields->push_back(std::move(f.text));
  return whole;
}

}  // namespace vornctl
