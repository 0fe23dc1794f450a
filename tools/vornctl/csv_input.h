// Reading CSV input: one record a line, fields split at commas; a field in
// double quotes may hold commas and doubled quotes (RFC 4180, without line
// breaks inside a field).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornctl {

// Splits one line (without its line end). False for a quote left open or
// text after a closing quote.
bool SplitCsvLine(std::string_view line, std::vector<std::string>* fields);

}  // namespace vornctl
