// Text from outside (point names and values from the server, input lines,
// arguments) as it is shown to a person: a control character could otherwise
// move the cursor, retitle the window or hide what came before it. Control
// characters (C0, DEL, and C1 whether as UTF-8 or as a single byte) and bytes
// that are not UTF-8 are shown as \xNN, the bidirectional controls (U+202E
// and its kin, which make a terminal show text backwards) and the line and
// paragraph separators as \uNNNN; all else, backslashes included, is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vornctl {

// Input quoted in a message shows at most this many bytes of it.
inline constexpr size_t kExcerptBytes = 40;

// The length of the bidirectional control or line or paragraph separator
// that starts at text[i] (UTF-8), with its code point in *cp; 0 when none
// does.
size_t LayoutControlAt(std::string_view text, size_t i, uint32_t* cp);

// The text with its control characters escaped. Escaping twice gives the
// same text as once.
std::string Escaped(std::string_view text);
// The same, keeping line ends: for a message of several lines.
std::string EscapedLines(std::string_view text);
// The text for a message: "..." (its control characters escaped), cut to
// kExcerptBytes with the whole length named when it is longer.
std::string Quoted(std::string_view text);

}  // namespace vornctl
