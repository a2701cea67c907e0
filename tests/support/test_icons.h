// Icons for drawing tests: images of their own put into the font table under
// an icon number, as the game's icon sheet would give them.
#pragma once

#include <cstddef>

#include "platform/kit.h"
#include "presentation/font_table.h"

// Puts `image` (width x height) into the font table as icon `number`; every
// other icon is none.
inline void InstallTestIcon(int number, int image, int width, int height) {
  GameFontTable.iconHandles.assign(static_cast<size_t>(number) + 1, 0);
  GameFontTable.iconWidths.assign(10000, 0);
  GameFontTable.iconHeights.assign(10000, 0);
  GameFontTable.iconHandles[number] = image;
  GameFontTable.iconWidths[number] = width;
  GameFontTable.iconHeights[number] = height;
}

// Two pixels, red then blue: stretched, smoothing blends the middle and
// nearest-neighbour sampling keeps the edge hard.
inline int MakeRedBlueIcon() {
  const int icon = CreateRenderTarget(2, 1);
  SetDrawTarget(icon);
  DrawRectangle(0, 0, 1, 1, PackColor(255, 0, 0), 1);
  DrawRectangle(1, 0, 2, 1, PackColor(0, 0, 255), 1);
  SetDrawTarget(KIT_BACK_SCREEN);
  return icon;
}
