// UTF-8 reading for text drawing: never reads past the end, turns every
// malformed sequence into U+FFFD so that it shows as a replacement glyph.
#pragma once

#include <cstddef>
#include <cstdint>

namespace font {

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character at `p` (p < end), advances `p` past it and returns it.
// A malformed sequence (bad lead byte, missing or bad continuation byte,
// overlong form, surrogate, value above U+10FFFF, or a sequence cut by `end`)
// gives U+FFFD and advances past the lead byte and the continuation bytes that
// were valid, so the next character starts at the first byte that broke it.
char32_t DecodeUtf8(const uint8_t*& p, const uint8_t* end);

// Byte length announced by a lead byte (1..6), or -1 for a byte that starts no
// character.
int LeadByteLength(uint8_t lead);

}  // namespace font
