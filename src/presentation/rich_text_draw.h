// What the rich text asks of the kit when it draws, as a list a caller can
// watch: every glyph, ruby and picture draw with its kit call's arguments.
// The draws happen either way; the list only records them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RichTextDrawKind { Text, TextScaled, TextRotated, ImageStretched, ImageRotated };

struct RichTextDrawCall {
  RichTextDrawKind kind = RichTextDrawKind::Text;
  std::string text;  // the glyph or annotation; empty for pictures
  double x = 0, y = 0;
  double x2 = 0, y2 = 0;  // the far corner of a stretched picture
  double scaleX = 1, scaleY = 1, angle = 0;
  uint32_t color = 0, edgeColor = 0;
  int handle = 0;  // the font handle, or the image of a picture
};

// Tests only: starts recording into `sink` (null stops). The program reset stops it.
void RecordRichTextDrawsForTests(std::vector<RichTextDrawCall>* sink);
