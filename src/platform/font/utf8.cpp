#include "platform/font/utf8.h"

namespace font {

int LeadByteLength(uint8_t c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  if ((c & 0xFC) == 0xF8) return 5;
  if ((c & 0xFE) == 0xFC) return 6;
  return -1;
}

char32_t DecodeUtf8(const uint8_t*& p, const uint8_t* end) {
  const uint8_t lead = *p++;
  if (lead < 0x80) return lead;
  int n = LeadByteLength(lead);
  // Five- and six-byte forms are not UTF-8 any more; they are replaced like any
  // other bad lead byte.
  if (n < 2 || n > 4) return kReplacementChar;
  char32_t cp = lead & (0x7F >> n);
  // The second byte has a narrower range for some leads: this rejects overlong
  // forms, surrogates and values above U+10FFFF before consuming anything more.
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;
  else if (lead == 0xED) hi = 0x9F;
  else if (lead == 0xF0) lo = 0x90;
  else if (lead == 0xF4) hi = 0x8F;
  if (lead < 0xC2 || lead > 0xF4) return kReplacementChar;
  for (int i = 1; i < n; ++i) {
    if (p >= end) return kReplacementChar;
    const uint8_t c = *p;
    if (c < lo || c > hi) return kReplacementChar;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
    ++p;
  }
  return cp;
}

}  // namespace font
