// The map as the pictures see it: the installed hooks, or an unscrolled,
// empty, non-looping map while they are unset.
#include "presentation/picture_map_hooks.h"

PictureMapHooks InstalledPictureMapHooks;

void PictureMapScrollQuarters(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (InstalledPictureMapHooks.scroll) InstalledPictureMapHooks.scroll(x, y);
}

void PictureMapScrollPixels(int32_t* x, int32_t* y) {
  PictureMapScrollQuarters(x, y);
  *x /= 4;
  *y /= 4;
}

void PictureMapSize(int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (InstalledPictureMapHooks.sizeInTiles) InstalledPictureMapHooks.sizeInTiles(width, height);
}

void PictureMapLoops(bool* across, bool* down) {
  *across = false;
  *down = false;
  if (InstalledPictureMapHooks.loops) InstalledPictureMapHooks.loops(across, down);
}
