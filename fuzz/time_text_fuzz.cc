// Fuzz target of the date and time texts of QueryData and SumData.
//
// Input: the text, NUL-terminated in a buffer of exactly its size plus one.
// Parsing must not crash or read past the text, and a text that parses must
// parse to the same time again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "global/time_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size > 0) std::memcpy(text.get(), data, size);
  text[size] = '\0';
  const int64_t first = vorn::global::ParseTimeText(text.get());
  // A text without a date takes today's: only dated texts must repeat.
  if (first != 0 && std::strpbrk(text.get(), "/-") != nullptr &&
      vorn::global::ParseTimeText(text.get()) != first) {
    std::abort();
  }
  return 0;
}
