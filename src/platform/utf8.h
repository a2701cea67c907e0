// The one UTF-8 reader of the runtime: text drawing, the wide conversions of
// game texts, archive file names and the message catalogue all read UTF-8
// through it, so a malformed text reads the same everywhere.
//
// Rule for bad input (the "maximal subpart" rule): a byte that cannot start a
// character (a continuation byte, 0xC0, 0xC1, 0xF5 and above), and every
// sequence that breaks off (a missing or wrong continuation byte, or the end of
// the buffer), gives one U+FFFD and takes the lead byte together with the
// continuation bytes that were still allowed before it broke. The next
// character then starts at the byte that broke the sequence. Overlong forms,
// surrogates (U+D800..U+DFFF) and values above U+10FFFF are caught at their
// second byte, so each of their bytes gives one U+FFFD. Nothing is ever read at
// or past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

constexpr char32_t UTF8_REPLACEMENT_CHAR = 0xFFFD;

struct Decoded {
  char32_t cp;  // the character, or UTF8_REPLACEMENT_CHAR for a malformed sequence
  int length;   // bytes taken: 1 to 4, never past the end
  bool valid;   // false when cp stands in for a malformed sequence
};

// Decodes the character at `p` (p < end). Inline: text drawing decodes every
// character of every line it lays out.
inline Decoded Decode(const uint8_t* p, const uint8_t* end) {
  const uint8_t lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
  // 0xC0 and 0xC1 could only start overlong two-byte forms; 0xF5 and above
  // values beyond U+10FFFF or the retired five- and six-byte forms.
  if (lead < 0xC2 || lead > 0xF4) return {UTF8_REPLACEMENT_CHAR, 1, false};
  const int n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t cp = lead & (0x7F >> n);
  // The second byte has a narrower range for some leads: this refuses overlong
  // forms, surrogates and values above U+10FFFF before taking anything more.
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;
  else if (lead == 0xED) hi = 0x9F;
  else if (lead == 0xF0) lo = 0x90;
  else if (lead == 0xF4) hi = 0x8F;
  for (int i = 1; i < n; ++i) {
    if (p + i >= end || p[i] < lo || p[i] > hi) return {UTF8_REPLACEMENT_CHAR, i, false};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {cp, n, true};
}

inline Decoded Decode(std::string_view text, size_t at) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  return Decode(data + at, data + text.size());
}

// Byte length announced by a lead byte (1 to 6; the five- and six-byte forms
// are counted though they decode as bad input), or -1 for a byte that starts no
// character. It looks at the lead byte only.
int LeadByteLength(uint8_t lead);

// True when the whole text is well formed.
bool IsWellFormed(std::string_view text);

std::u16string ToUtf16(std::string_view text);
std::u32string ToUtf32(std::string_view text);

}  // namespace utf8
