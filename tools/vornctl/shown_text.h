// Text from outside (point names and values from the server, input lines,
// arguments) as it is shown to a person: a control character could otherwise
// move the cursor, retitle the window or hide what came before it. Control
// characters (C0, DEL, and C1 whether as UTF-8 or as a single byte) and bytes
// that are not UTF-8 are shown as \xNN; all else, backslashes included, is
// kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornctl {

// Input quoted in a message shows at most this many bytes of it.
inline constexpr size_t kExcerptBytes = 40;

// The text with its control characters escaped. Escaping twice gives the
// same text as once.
std::string Escaped(std::string_view text);
// The same, keeping line ends: for a message of several lines.
std::string EscapedLines(std::string_view text);
// The text for a message: "..." (its control characters escaped), cut to
// kExcerptBytes with the whole length named when it is longer.
std::string Quoted(std::string_view text);

}  // namespace vornctl
