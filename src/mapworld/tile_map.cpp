// Stand-in for the tile map until it is built: no tile is drawn.
#include "mapworld/tile_map.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kTileMap[] = "tile map";
}  // namespace

void Game_TileMap::RefreshTileset() { NoteNotBuilt(kTileMap, "Game_TileMap::RefreshTileset"); }
void Game_TileMap::LoadTilesetImages() { NoteNotBuilt(kTileMap, "Game_TileMap::LoadTilesetImages"); }
