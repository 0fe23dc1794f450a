#include "shown_text.h"

#include <cstdint>

namespace vornctl {
namespace {

void AppendHex(std::string* out, uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out += "\\x";
  *out += kHex[byte >> 4];
  *out += kHex[byte & 15];
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is
// none (a stray continuation byte, an overlong form, a surrogate, a cut
// sequence).
size_t Utf8Length(std::string_view text, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
  const uint8_t lead = b(0);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead > 0xF4 || n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
  }
  if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0) ||
      (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) >= 0x90)) {
    return 0;
  }
  return n;
}

// The code point of the well-formed sequence of n bytes at text[i].
uint32_t CodePoint(std::string_view text, size_t i, size_t n) {
  static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = static_cast<uint8_t>(text[i]) & kLeadBits[n];
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
  return cp;
}

// Characters that change how a terminal lays out the text around them
// rather than showing themselves: the bidirectional controls (an U+202E
// shows what follows backwards, so "gpj.exe" reads "exe.jpg") and the line
// and paragraph separators. Shown as \uNNNN.
bool IsLayoutControl(uint32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
}

void AppendCodePoint(std::string* out, uint32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) *out += kHex[(cp >> shift) & 15];
}

}  // namespace

size_t LayoutControlAt(std::string_view text, size_t i, uint32_t* cp) {
  const size_t n = Utf8Length(text, i);
  if (n < 2) return 0;
  *cp = CodePoint(text, i, n);
  return IsLayoutControl(*cp) ? n : 0;
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      AppendHex(&out, c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t n = Utf8Length(text, i);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1 = n == 2 && c == 0xC2 && static_cast<uint8_t>(text[i + 1]) < 0xA0;
    if (n == 0 || c1) {
      for (size_t k = 0; k < (n == 0 ? 1 : n); ++k)
        AppendHex(&out, static_cast<uint8_t>(text[i + k]));
      i += n == 0 ? 1 : n;
      continue;
    }
    uint32_t cp = 0;
    if (LayoutControlAt(text, i, &cp) == n) {
      AppendCodePoint(&out, cp);
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string EscapedLines(std::string_view text) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out += Escaped(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

std::string Quoted(std::string_view text) {
  if (text.size() <= kExcerptBytes) return '"' + Escaped(text) + '"';
  // Cut at a character's start, so the excerpt shows no half character.
  size_t cut = kExcerptBytes;
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return '"' + Escaped(text.substr(0, cut)) + "\"... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace vornctl
