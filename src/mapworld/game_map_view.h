// The display of the map: character sprites, tile map, panorama, fog and the
// order in which sprites are drawn. A member of the scene object.
#pragma once

#include <cstdint>

#include "mapworld/tile_map.h"

class Game_MapView {
 public:
  Game_TileMap tileMap;
  int32_t displayX = 0;  // the map's display position in pixels
  int32_t displayY = 0;

  // Drops every sprite and image; they are made again at the next draw.
  void Reset();
  // Panorama and fog scroll, once per frame.
  void UpdateScroll();
  // Panorama, pictures below, tiles, characters, tiles above, fog.
  void Draw();
  // Reloads the chip images of every event sprite.
  void ReloadEventSprites();
};
