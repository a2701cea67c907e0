// Internals of the kit's text calls that tests reach: the font behind a handle,
// the default font, the affine resampling of scaled and rotated text; and the
// reset of every text global.
#pragma once

#include <string>

#include "platform/font/font_object.h"

namespace font {

// The font behind a handle; null for an invalid handle.
FontObject* FontForHandle(int handle);
// The default font as the Set*Default* calls configured it (made on first use).
FontObject* DefaultFont();

// Body and edge coverage of a text bitmap mapped through the affine placement of
// DrawTextScaledF / DrawTextRotated: the text point p (relative to the cell's
// top-left) lands at (x, y) + R(angle) · diag(sx, sy) · (p − (cx, cy)). The
// result covers the pixels in (clipL, clipT)-(clipR, clipB) only; its top-left
// pixel is (outX, outY). Bilinear for antialiased fonts, nearest for plain ones.
struct PlacedBitmap {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint8_t> body, ring;
};
PlacedBitmap PlaceTextBitmap(const TextBitmap& tb, double x, double y, double sx, double sy, double cx, double cy,
                             double angle, bool bilinear, int clipL, int clipT, int clipR, int clipB);

// Back to program load: deletes every handle, forgets the default font
// settings and the characters no face had, unregisters the game-folder fonts
// and drops fontconfig and FreeType state; the handle counter starts again at
// 1 (the program reset: handles are never reused within a run).
void ResetFontKit();

}  // namespace font
