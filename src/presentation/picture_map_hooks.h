// What the pictures ask of the map, which is built above them: the scroll
// (scroll-linked pictures follow it) and the size and loop flags (their
// wrap on looping maps). Start-up installs these (InstallGameHooks); unset,
// the map reads as unscrolled, empty and not looping.
#pragma once

#include <cstdint>

struct PictureMapHooks {
  // The map scroll in quarter pixels.
  void (*scroll)(int32_t* x, int32_t* y) = nullptr;
  // The map size in tiles.
  void (*sizeInTiles)(int32_t* width, int32_t* height) = nullptr;
  // Whether the map loops across and down.
  void (*loops)(bool* across, bool* down) = nullptr;
};
extern PictureMapHooks InstalledPictureMapHooks;

// The scroll in whole pixels (the quarter pixels divided by 4, truncated).
void PictureMapScrollPixels(int32_t* x, int32_t* y);
// The scroll in quarter pixels.
void PictureMapScrollQuarters(int32_t* x, int32_t* y);
void PictureMapSize(int32_t* width, int32_t* height);
void PictureMapLoops(bool* across, bool* down);
