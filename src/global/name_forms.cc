/*
 * Splits a dotted point name into its first three parts and rebuilds two shorter forms from them.
 * Each form is an empty string when a part is empty or too long.
 */
#include "global/name_forms.h"

#include <cstdio>

namespace vorn::global {
namespace {

// The text up to the next "." (or the end); `rest` continues after the dot.
std::string_view NextPart(std::string_view* rest) {
  size_t dot = rest->find('.');
  std::string_view part = rest->substr(0, dot);
  *rest = dot == std::string_view::npos ? std::string_view() : rest->substr(dot + 1);
  return part;
}

bool NodeLike(std::string_view part) { return !part.empty() && part.size() <= kMaxNodePart; }

}  // namespace

NameParts SplitNameParts(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  NameParts parts;
  // "N1.N2.TAG.X" gives N1, N2 and TAG; any text after a third dot is dropped.
  parts.a = NextPart(&name);
  parts.b = NextPart(&name);
  parts.c = NextPart(&name);
  return parts;
}

std::string ShortName(std::string_view name) {
  NameParts p = SplitNameParts(name);
  if (!NodeLike(p.a) || !NodeLike(p.b) || p.c.size() > kMaxTagPart) return {};
  // "N1.N2.TAG" gives "N2.TAG". An empty tag part passes, so "N1.N2" gives "N2.".
  std::string out(p.b);
  out += '.';
  out += p.c;
  return out;
}

std::string KeyedName(std::string_view name, uint32_t index) {
  NameParts p = SplitNameParts(name);
  if (!NodeLike(p.a) || !NodeLike(p.b)) return {};
  char digits[16];
  // Index 42 gives "N1.N2.00000042"; the third part is ignored.
  std::snprintf(digits, sizeof digits, "%08u", index);
  std::string out(p.a);
  out += '.';
  out += p.b;
  out += '.';
  out += digits;
  return out;
}

}  // namespace vorn::global
