// The state of one layout pass over a rich text, shared by the layout
// (rich_text_layout.cpp) and the drawing of glyphs, ruby and inline pictures
// (rich_text_draw.cpp). Nothing here outlives the pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/rich_text.h"

constexpr int RICH_TEXT_NO_SPACING_OVERRIDE = -1000000;

struct RichTextPass {
  Game_RichText* rt = nullptr;
  bool drawing = false;
  double angle = 0.0;
  double scaleX = 1.0, scaleY = 1.0;  // already multiplied by the size factor
  int version = 0;                    // the behaviour version of the game
  int sizeFactor = 100;
  int windowScale = 1;
  int tileSize = 32;
  int lineHeight = 0;
  int laidOutCount = 0;
  int antialias = 0;
  int letterSpacing = 0;
  int narrowAmount = 0;
  int spacingOverride = RICH_TEXT_NO_SPACING_OVERRIDE;
  int alignment = 0;
  bool instantOn = false;
  int shadowOffset = 0;
  int iconSize = 100;
  int lineStartX = 0;
  int baselineFactor = 2;

  // The font handle of the pass's current font at a game-unit size.
  int FontHandle(int gameSize) const;
  int PixelSize(int gameSize) const;
};

// One inline picture ready to draw: the image (icon or sub-image), its size
// after the icon size is applied.
struct RichTextPicture {
  int image = -1;
  int64_t width = 0, height = 0;
};

// Drawing steps. DrawRichTextGlyph returns false when the glyph's font failed
// the check (the glyph then takes no room); an off-screen glyph returns true.
bool DrawRichTextGlyph(const RichTextPass& pass, const std::string& glyph, int handle);
void DrawRichTextRubyBase(const RichTextPass& pass, const std::string& glyph, int handle, int lineMax);
// The annotation over the base from `baseStart` to the pen; `baseSize` the
// base's font size, `rubySize` the annotation's, `characters` its characters.
void DrawRichTextRubyAnnotation(const RichTextPass& pass, const std::vector<std::string>& characters, int baseStart,
                                int lineMax, int baseSize, int rubySize);
void DrawRichTextPicture(const RichTextPass& pass, const RichTextPicture& picture);
