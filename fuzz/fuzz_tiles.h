// What the tile map fuzz targets share: a fresh tile map and the back screen
// without their set-up cost per run.
#pragma once

#include <cstdint>
#include <vector>

#include "mapworld/tile_map.h"
#include "platform/kit.h"

// A tile map as constructed, for this run: three tables of 40,000 cells
// each. Made anew for every run they took a fifth of it (each table mapped
// afresh and filled); assigned from a fresh one into the same storage, they
// are block copies. Neither is destroyed: the destructor looks at the game's
// state.
inline Game_TileMap& FreshFuzzTileMap() {
  static const Game_TileMap* const fresh = new Game_TileMap();
  static Game_TileMap* const reused = new Game_TileMap();
  *reused = *fresh;
  return *reused;
}

// The back screen at this size, made anew only when the size changes: what
// an earlier run drew changes only the colours a run blends over.
inline void SizeFuzzBackScreen(int w, int h) {
  static int madeW = -1, madeH = -1;
  if (w == madeW && h == madeH) return;
  KitResizeBackScreen(w, h);
  madeW = w;
  madeH = h;
}

// Whether every value of a table lies in [low, high]. The harness's own
// checks are no coverage to the fuzzer: uninstrumented, the 40,000 compares
// of a table no longer take a quarter of a run.
__attribute__((no_sanitize("coverage"))) inline bool TableWithin(const std::vector<int32_t>& table, int32_t low,
                                                                 int32_t high) {
  for (const int32_t v : table)
    if (v < low || v > high) return false;
  return true;
}
