// The visible window of the tile map, shared by its two ways of drawing:
// the cells one frame's passes walk and the offsets into the 200 × 200
// per-cell tables. The first pass of a frame computes it into
// GameSystem.mapView.tileWindow; the later passes read it back.
#pragma once

#include <cstdint>

struct TileMapWindow {
  int64_t firstColumn, firstRow, endColumn, endRow, columnOffset, rowOffset;
};

// The window for chip size `t`: the plain screen-sized one, or the one that
// follows the map's zoom, whose first row lies `rowsAbove` rows higher.
TileMapWindow ComputeTileWindow(int64_t t, bool followZoom, int64_t rowsAbove);
void StoreTileWindow(const TileMapWindow& window);
TileMapWindow LoadTileWindow();

// Floor modulo (m > 0): the same cell for every scroll, never a negative index.
int64_t TileMapFloorMod(int64_t v, int64_t m);
