// The map's tiles: the three drawing passes over the current tileset.
#pragma once

class Game_TileMap {
 public:
  // Takes the tileset of the current map again.
  void RefreshTileset();
  // Reloads the tileset images (tile drawing mode 1).
  void LoadTilesetImages();
};
