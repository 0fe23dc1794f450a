// Full point names of the global-connection API and their server names.
//
// A caller writes "node.group.tag" (leading blanks allowed); the node names
// nothing on the server. The server name is "group.tag" (dot form) or
// "group_tag" (underscore form):
//   - a tag of digits only (or an empty one) is an index reference: the
//     short name registered under that point index;
//   - a tag longer than 8 characters keeps the dot form;
//   - in the special groups JSFW, MHSDJL and CALC the underscore form is
//     used when the short-ID set holds the upper-cased full name;
//   - elsewhere a tag starting with a type prefix (AI, DI, KI, PI, MHA, MHD,
//     NSA, NSD, QSA, QSD, SBA, SBD, XSA, XSD; any letter case) takes the
//     underscore form.
// Group and tag keep their letter case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::global {

inline constexpr size_t kServerNameSize = 200;

// The server name of a full name into `out` (kServerNameSize bytes, cleared
// by the caller). 0 on success; -1 without a global connection or for an
// index reference that names no registered point; VORN_E_INVALID_ARGUMENT
// for a full name longer than 199 characters or a tag longer than 179 (a cut
// name would address another point).
int ResolvePointName(const char* full_name, char* out);

// The server names of a list of full names, for one list read: a name that
// cannot be resolved is read as the empty name.
class ResolvedNames {
 public:
  ResolvedNames(size_t count, const char* const* full_names);
  const char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> names_;
  std::vector<const char*> pointers_;
};

// Whether a tag starts with a type prefix; whether a group is special.
bool IsTypePrefixed(std::string_view tag);
bool IsSpecialGroup(std::string_view group);

}  // namespace vorn::global
