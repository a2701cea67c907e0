// The variable-plus queries the map's display answers: a character's chip
// grid and pixel offsets through its sprite, and the autotile pieces of a
// map position through the tile map.
#include "commands/set_variable.h"

#include <algorithm>

#include "mapworld/character_sprite.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "mapworld/game_map_view.h"
#include "mapworld/tile_map.h"

namespace {

constexpr int32_t kFirstSpriteField = 18;
constexpr int32_t kLastSpriteField = 22;
constexpr int32_t kFirstTileInfoKind = 11;
constexpr int32_t kLastTileInfoKind = 16;
constexpr int32_t kAutotileIndexLimit = 32;  // flag indices 1..31 are autotiles

Game_CharacterSprite* SpriteOf(Game_Character* character) {
  return CurrentMapView ? CurrentMapView->SpriteOf(character) : nullptr;
}

bool IsAutotileIndex(int32_t index) { return index >= 1 && index < kAutotileIndexLimit; }

}  // namespace

bool SpriteCharacterField(Game_Character* character, int32_t field, int32_t& value) {
  if (field < kFirstSpriteField || field > kLastSpriteField) return false;
  if (!character) {
    value = -1;
    return true;
  }
  Game_CharacterSprite* sprite = SpriteOf(character);
  value = 0;
  if (!sprite) return true;
  if (field <= 20) {
    sprite->LoadChipImages();
    value = sprite->GetChipGridValue(field - kFirstSpriteField);
  } else {
    value = field == 21 ? character->pixelOffsetX : character->pixelOffsetY;
  }
  return true;
}

bool TileInfoPositionQuery(int32_t kind, int32_t x, int32_t y, bool halfTiles, int32_t& value) {
  if (kind < kFirstTileInfoKind || kind > kLastTileInfoKind) return false;
  const int64_t cx = halfTiles ? x : int64_t{x} * 2, cy = halfTiles ? y : int64_t{y} * 2;
  const auto cellX = static_cast<int32_t>(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX));
  const auto cellY = static_cast<int32_t>(std::clamp<int64_t>(cy, INT32_MIN, INT32_MAX));
  int layer = 0;
  int32_t index = GameMap.GetTileFlagIndex(cellX, cellY, 0);
  for (int l = 2; l >= 0; --l) {
    const int32_t i = GameMap.GetTileFlagIndex(cellX, cellY, l);
    if (IsAutotileIndex(i)) {
      layer = l;
      index = i;
      break;
    }
  }
  value = -1;
  // The tile map reads the half-tile cell the index was taken from: a tile
  // position passed on as it is would read the pieces of another tile.
  if (CurrentMapView && IsAutotileIndex(index))
    value = Game_TileMap::QueryTileInfo(kind - kFirstTileInfoKind, index, cellX, cellY, layer, halfTiles ? 1 : 0);
  return true;
}
