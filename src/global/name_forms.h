// The names derived from a registered point name "A.B.C" (leading blanks
// skipped, C up to the next "." or the end, a missing part empty):
//
//   short name  "B.C"          when A and B have 1 to 8 characters and C at
//                              most 179; else empty. The point's name on the
//                              server and the key of the value cache.
//   keyed name  "A.B.%08d"     with the point index, when A and B have 1 to 8
//                              characters; else empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::global {

inline constexpr size_t kMaxNodePart = 8;
inline constexpr size_t kMaxTagPart = 179;

struct NameParts {
  std::string_view a, b, c;
};
NameParts SplitNameParts(std::string_view name);

std::string ShortName(std::string_view name);
std::string KeyedName(std::string_view name, uint32_t index);

}  // namespace vorn::global
