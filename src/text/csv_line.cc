/*
 * Splits one CSV line into fields from left to right. A field opening with a quote runs to its
 * closing quote, and a doubled quote inside becomes one. Any other field runs to the next comma.
 */
#include "text/csv_line.h"

namespace vorn::text {

bool SplitCsvLine(std::string_view line, std::vector<CsvField>* fields) {
  fields->clear();
  size_t i = 0;
  while (true) {
    CsvField field;
    if (i < line.size() && line[i] == '"') {
      field.quoted = true;
      ++i;
      while (true) {
        if (i >= line.size()) return false;  // the quote never closes
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.text += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      size_t end = line.find(',', i);
      if (end == std::string_view::npos) end = line.size();
      field.text.assign(line.substr(i, end - i));
      i = end;
    }
    fields->push_back(std::move(field));
    // A trailing comma sends the loop round once more, so "a," gives two fields, the second empty;
    // an empty line gives one empty field.
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

}  // namespace vorn::text
