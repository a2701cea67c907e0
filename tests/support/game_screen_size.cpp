/*
 * Sets the screen globals, with game size times scale as pixel size: 640 x 480 at scale 2 gives
 * 1280 x 960.
 */
#include "support/game_screen_size.h"

#include "gamedata/startup_values.h"
#include "platform/surface.h"

void SetGameScreenSize(int width, int height, int scale) {
  WindowScale = scale;
  ScreenPixelWidth = width * scale;
  ScreenPixelHeight = height * scale;
}

void SetGameScreenAndBackScreen(int width, int height, int scale) {
  SetGameScreenSize(width, height, scale);
  KitResizeBackScreen(ScreenPixelWidth, ScreenPixelHeight);
}
