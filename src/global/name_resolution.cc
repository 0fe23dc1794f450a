/*
 * Turns a caller's full point name into its server name in a 200-byte buffer, and resolves whole
 * lists for list reads. ResolvePointName writes the dot form first. For a digits-only tag it
 * replaces that with the point table's short name; otherwise it may overwrite it with the
 * underscore form, decided by the short-ID map in special groups and by the type prefixes
 * elsewhere.
 */
#include "global/name_resolution.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VornProxyApi.h"
#include "global/c_text.h"
#include "global/global_connection.h"
#include "global/name_forms.h"
#include "global/name_maps.h"
#include "global/point_table.h"

namespace vorn::global {
namespace {

constexpr size_t kMaxPrefixedTag = 8;

constexpr std::string_view kTypePrefixes[] = {
    "AI",  "DI",  "KI",  "PI",  "MHA", "MHD", "NSA",
    "NSD", "QSA", "QSD", "SBA", "SBD", "XSA", "XSD",
};
constexpr std::string_view kSpecialGroups[] = {"JSFW", "MHSDJL", "CALC"};

struct FullName {
  std::string_view group;
  std::string_view tag;
  bool complete = false;  // a non-empty node and group, and the second "."
};

FullName SplitFullName(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  size_t dot1 = name.find('.');
  // Without both dots, or with an empty node or group, group and tag stay empty, so the empty tag
  // later counts as all digits and takes the index path.
  if (dot1 == std::string_view::npos || dot1 == 0) return {};
  size_t dot2 = name.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || dot2 == dot1 + 1) return {};
  return {name.substr(dot1 + 1, dot2 - dot1 - 1), name.substr(dot2 + 1), true};
}

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The point index of a digits-only tag; one that passes the index range
// names nothing (atoi would wrap it onto another point).
int32_t IndexOf(std::string_view digits) {
  long long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    // Stops at the first step past INT32_MAX, so "2147483648" gives -1, an index the point table
    // never holds because its indexes start at 1.
    if (v > INT32_MAX) return -1;
  }
  return static_cast<int32_t>(v);
}

void WriteServerName(char* out, std::string_view group, char separator, std::string_view tag) {
  std::string name(group);
  name += separator;
  name += tag;
  std::memcpy(out, name.c_str(), name.size() + 1);
}

}  // namespace

bool IsTypePrefixed(std::string_view tag) {
  for (std::string_view prefix : kTypePrefixes) {
    if (StartsWithIgnoreCase(tag, prefix)) return true;
  }
  return false;
}

bool IsSpecialGroup(std::string_view group) {
  for (std::string_view special : kSpecialGroups) {
    if (EqualsIgnoreCase(group, special)) return true;
  }
  return false;
}

int ResolvePointName(const char* full_name, char* out) {
  // Below 200 characters the full name fits `out`, and so does either server form, since both drop
  // the node and one dot.
  if (full_name == nullptr || std::strlen(full_name) >= kServerNameSize) {
    return VORN_E_INVALID_ARGUMENT;
  }
  if (!EnsureGlobalConnection()) return -1;
  FullName name = SplitFullName(full_name);
  if (name.tag.size() > kMaxTagPart) return VORN_E_INVALID_ARGUMENT;
  if (name.complete) WriteServerName(out, name.group, '.', name.tag);

  if (AllDigits(name.tag)) {
    // Cleared first because FindShortName leaves `out` untouched on failure, so an unregistered
    // index, such as the 0 of an empty tag, leaves an empty name rather than the dot form.
    out[0] = '\0';
    return PointTable::Instance().FindShortName(IndexOf(name.tag), out);
  }
  if (name.tag.size() > kMaxPrefixedTag) return 0;
  // The short-ID map is asked with the whole upper-cased full name, node and any leading blanks
  // included.
  const bool underscore = IsSpecialGroup(name.group)
                              ? NameMaps::Instance().HasShortId(UpperAscii(full_name))
                              : IsTypePrefixed(name.tag);
  if (underscore) WriteServerName(out, name.group, '_', name.tag);
  return 0;
}

ResolvedNames::ResolvedNames(size_t count, const char* const* full_names) {
  names_.reserve(count);
  pointers_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char out[kServerNameSize] = {};
    if (ResolvePointName(full_names[i], out) != 0) out[0] = '\0';
    names_.emplace_back(out);
  }
  // The pointers are taken only after names_ is complete, and names_ must not grow afterwards.
  for (const std::string& name : names_) pointers_.push_back(name.c_str());
}

}  // namespace vorn::global
