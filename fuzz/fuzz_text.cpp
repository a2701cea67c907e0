// Arbitrary bytes as text: measuring, rasterising and drawing must stay inside
// the buffer whatever UTF-8 (or not) it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/font/font_kit.h"
#include "platform/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int plain = -1, edged = -1;
  if (plain <= 0) {
    KitResizeBackScreen(64, 32);
    plain = CreateFontObject("MS Gothic", 12, 5, KIT_FONT_PLAIN, KIT_CHARSET_UTF8, 0, 0, -1);
    edged = CreateFontObject("Arial", 9, 8, KIT_FONT_ANTIALIAS_8X8_EDGE, KIT_CHARSET_UTF8, 2, 1, -1);
  }
  if (size > 256) size = 256;  // long lines only repeat the work
  const char* text = reinterpret_cast<const char*>(data);
  MeasureTextWithFont(text, static_cast<int>(size), plain, 0);
  MeasureTextWithFont(text, static_cast<int>(size), edged, 0);
  CharByteLength(65001, size ? text : "");
  const std::string s(text, size);  // the draw calls take terminated strings
  DrawTextWithFont(-3, 2, s.c_str(), 0xFFFFFF, plain, 0, 0);
  DrawTextWithFont(1, -2, s.c_str(), 0xFFFFFF, edged, 0xFF0000, 0);
  DrawTextRotated(30, 10, 1.3, 0.7, 2, 3, 0.5, 0xFFFFFF, edged, 0, 0, s.c_str());
  return 0;
}
