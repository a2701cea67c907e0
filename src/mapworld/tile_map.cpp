// Stand-in for the tile map until it is built: no tile is drawn.
#include "mapworld/tile_map.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kTileMap[] = "tile map";
}  // namespace

void Game_TileMap::Construct() { NoteNotBuilt(kTileMap, "Game_TileMap::Construct"); }
void Game_TileMap::Destroy() { NoteNotBuilt(kTileMap, "Game_TileMap::Destroy"); }
void Game_TileMap::RefreshTileset() { NoteNotBuilt(kTileMap, "Game_TileMap::RefreshTileset"); }
void Game_TileMap::LoadTilesetImages() { NoteNotBuilt(kTileMap, "Game_TileMap::LoadTilesetImages"); }
void Game_TileMap::DrawLayerPass(uint8_t, int32_t) { NoteNotBuilt(kTileMap, "Game_TileMap::DrawLayerPass"); }
void Game_TileMap::DrawCells(uint8_t, int32_t) { NoteNotBuilt(kTileMap, "Game_TileMap::DrawCells"); }
int32_t Game_TileMap::QueryTileInfo(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  NoteNotBuilt(kTileMap, "Game_TileMap::QueryTileInfo");
  return -1;
}
