// What the map fuzz targets share: maps that declare many tiles are skipped.
// A map of W x H tiles fills or copies three layers of W * H cells whatever
// its file holds, so a few bytes can declare millions of cells: their fills
// took most of the map targets' time (140 runs a second), in the same code a
// small map runs. Sizes the reader refuses stay in: the refusal is quick.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamedata/map_file.h"
#include "gamedata/record_reader.h"

// 64 x 64 tiles: larger than every seed map.
constexpr int64_t kFuzzMapTiles = 4096;

// Whether the map body at `body` of `bytes` (its version mark first) declares
// a size the reader accepts but above kFuzzMapTiles.
inline bool DeclaresLargeMap(const uint8_t* bytes, size_t size, size_t body, bool utf8) {
  RecordReader r(bytes, size, body, utf8);
  Data_MapInfo info;
  if (!r.Skip(5) || !info.Read(r)) return false;
  const int64_t tiles = int64_t{info.width} * info.height;
  return info.width > 0 && info.height > 0 && tiles > kFuzzMapTiles && tiles <= MAP_TILE_LIMIT;
}
