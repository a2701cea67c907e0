/*
 * Checks UTF-8 text and converts it to UTF-16 or UTF-32, with Decode reading each character.
 * Decode takes at least one byte each time, so the loops always end.
 */
#include "platform/utf8.h"

namespace utf8 {

int LeadByteLength(uint8_t c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  if ((c & 0xFC) == 0xF8) return 5;
  if ((c & 0xFE) == 0xFC) return 6;
  return -1;
}

bool IsWellFormed(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = Decode(text, i);
    // Tests the flag, not the character: a properly encoded U+FFFD in the text is well formed.
    if (!d.valid) return false;
    i += static_cast<size_t>(d.length);
  }
  return true;
}

namespace {

// Hands every character of the text, as Decode reads it, to `emit`.
template <class Emit>
void ForEachChar(std::string_view text, Emit&& emit) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = Decode(text, i);
    i += static_cast<size_t>(d.length);
    emit(d.cp);
  }
}

}  // namespace

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no character gives more units than it has bytes.
  out.reserve(text.size());
  ForEachChar(text, [&](char32_t cp) {
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves 0xF600 after the subtraction, which gives the pair 0xD83D, 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  });
  return out;
}

std::u32string ToUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  ForEachChar(text, [&](char32_t cp) { out.push_back(cp); });
  return out;
}

}  // namespace utf8
