/*
 * Takes bytes straight from the stream buffer one at a time, so a line past the bound is refused
 * without ever being held whole.
 */
#include "line_input.h"

namespace vornctl {

LineRead ReadLine(std::istream& in, std::string* line, size_t max) {
  line->clear();
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) return line->empty() ? LineRead::kEnd : LineRead::kLine;
    if (c == '\n') return LineRead::kLine;
    if (line->size() == max) {
      line->clear();
      return LineRead::kTooLong;
    }
    line->push_back(static_cast<char>(c));
  }
}

}  // namespace vornctl
