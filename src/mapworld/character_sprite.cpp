// Character sprites: binding, image loading and the grid queries. Drawing is
// in character_sprite_draw.cpp.
#include "mapworld/character_sprite.h"

#include <algorithm>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "platform/kit_image.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_system.h"

namespace {

// Chip, shadow and layer sheets share this row count; their cell heights are the image height
// divided by it.
constexpr int32_t kSheetRows = 4;

int32_t Patterns() { return GameInfo.Byte(GIB_ChipPatterns); }

// The whole image of a cached graphic; 0 x 0 when there is none.
void WholeImageSize(int32_t graphicId, int32_t& width, int32_t& height) {
  int w = 0, h = 0;
  // A non-zero result means the size could not be read. Both values are then zeroed, so callers
  // compute empty cells.
  if (GetImageSize(GetGraphicHandle(graphicId, 0), &w, &h) != 0) w = h = 0;
  width = w;
  height = h;
}

// A size divided by a count that may be 0 or below (a setting of 0 patterns).
int32_t Part(int32_t size, int32_t count) { return count > 0 ? size / count : 0; }

// Cells per sheet row for a chip kind; halved on a sheet without the
// diagonal directions.
int32_t ColumnsOf(int32_t kind, bool eightDirections) {
  // With 3 patterns, kind 1 has 8 columns, kind 2 has 12 and other kinds have 6; without the
  // diagonals these become 4, 6 and 3.
  const int32_t p = Patterns();
  int32_t c = 2 * p;
  if (kind == 1) c = 2 * p + 2;
  if (kind == 2) c = 4 * p;
  return eightDirections ? c : c / 2;
}

// Loads `name` as a sheet of `columns` x `rows` (or one whole image) and
// gives its graphic id, -1 when the cache refused it.
int32_t LoadSheet(const std::string& name, int32_t columns, int32_t rows) {
  if (!LoadGraphic(columns, rows, 0, name)) return -1;
  return FindGraphicId(name);
}

}  // namespace

Game_Character* SpriteSubject::Resolve() const {
  switch (kind) {
    case kPlayer: return &GamePlayer;
    case kFollower: return GamePlayer.Follower(index);
    case kEvent:
      // The signed index is tested for below zero before the cast, which would turn a negative one
      // into a huge number.
      return index >= 0 && static_cast<size_t>(index) < GameMap.events.size()
                 ? &GameMap.events[static_cast<size_t>(index)]
                 : nullptr;
    default: return nullptr;
  }
}

void Game_CharacterSprite::Construct(SpriteSubject s) {
  *this = Game_CharacterSprite();
  // The reset above clears the subject too, so it is set afterwards and before the character is
  // looked up. The character then keeps a pointer to this object, which must therefore stay at its
  // address while linked.
  subject = s;
  if (Game_Character* c = Character()) c->sprite = this;
  Place();
}

void Game_CharacterSprite::Destroy() { *this = Game_CharacterSprite(); }

int32_t Game_CharacterSprite::GetChipGridValue(int32_t selector) const {
  // Decided by the graphic last loaded, not by the character's current one. A tile reports a 1 x 1
  // grid although columns holds 8 for it, while the cell still gives its place in the tileset.
  const bool tile = loadedGraphicNumber >= 0;
  switch (selector) {
    case 0: return tile ? 1 : columns;
    case 1: return tile ? 1 : kSheetRows;
    default: return cell;
  }
}

// Compares what the character asks for with what was last loaded and reloads the difference. The
// base comes first because layers are cut with its columns and checked against its cell size; if
// it is refused, shadow and layers are left alone.
void Game_CharacterSprite::LoadChipImages() {
  Game_Character* c = Character();
  if (!c) return;
  const bool reloadAll = GameSystem.mapView.spriteReload != 0;
  bool chipReloaded = false;
  if (reloadAll || c->graphicNumber != loadedGraphicNumber || c->graphicName != loadedGraphicName ||
      c->chipKind != layout) {
    if (!LoadBaseImages(*c)) return;
    chipReloaded = c->graphicNumber < 0;
  }
  const int32_t shadowByte = c->contactRange.empty() ? CHARACTER_NO_SHADOW : c->contactRange[0];
  // A new chip sheet reloads the shadow even when its byte is unchanged, since the direction count
  // may differ. With an empty graphic name, a changed byte is not marked as seen, so it is picked
  // up once there is a name.
  if (chipReloaded || (shadowByte != c->spriteByteSeen && !c->graphicName.empty())) {
    c->spriteByteSeen = static_cast<int16_t>(shadowByte);
    LoadShadow(*c);
  }
  if (c->layeredChipsChanged != 0) LoadLayers(*c);
}

// False when a chip sheet was refused: loading stops there.
bool Game_CharacterSprite::LoadBaseImages(Game_Character& c) {
  // Recorded before loading, so a refused chip sheet counts as handled and is not requested again
  // until the character's graphic changes or a full reload is asked for.
  loadedGraphicNumber = c.graphicNumber;
  loadedGraphicName = c.graphicName;
  const int32_t t = TileSize();
  if (c.graphicNumber >= 0) {
    const std::string& tileset = GameMap.tileImages[0];
    LoadGraphic(t, t, 1, tileset);
    graphicId = tileset.empty() ? -1 : FindGraphicId(tileset);
    // Tile 0 becomes cell 1. The largest int32 is kept as it is because adding 1 would overflow.
    cell = c.graphicNumber < INT32_MAX ? c.graphicNumber + 1 : INT32_MAX;
    cellWidth = cellHeight = anchorHeight = t;
    halfWidth = t / 2;
    columns = 8;
  } else {
    // These defaults stand when the name is empty. The cell sizes are not touched in that case, so
    // the previous ones are passed on to the character below.
    layout = 0;
    columns = 2 * Patterns();
    if (c.graphicName.empty()) {
      graphicId = -1;
      shadowGraphicId = -1;
    } else {
      layout = c.chipKind;
      columns = ColumnsOf(c.chipKind, c.eightDirectionChip != 0);
      // A negative kind is one whole picture: a single cell with the size of the image.
      if (layout < 0) {
        columns = 1;
        graphicId = LoadSheet(c.graphicName, 1, 1);
        if (graphicId < 0) {
          loadFailed = 1;
          return false;
        }
        WholeImageSize(graphicId, cellWidth, cellHeight);
      } else {
        graphicId = LoadSheet(c.graphicName, columns, kSheetRows);
        if (graphicId < 0) {
          loadFailed = 1;
          return false;
        }
        int32_t w = 0, h = 0;
        WholeImageSize(graphicId, w, h);
        // A 144 x 128 sheet with 6 columns gives cells of 24 x 32, hence a half width of 12 and an
        // anchor height of 32.
        cellWidth = Part(w, columns);
        cellHeight = h / kSheetRows;
      }
      halfWidth = cellWidth / 2;
      anchorHeight = cellHeight;
    }
  }
  c.chipCellWidth = cellWidth;
  c.chipCellHeight = cellHeight;
  return true;
}

void Game_CharacterSprite::LoadShadow(Game_Character& c) {
  const int32_t p = Patterns();
  shadowColumns = c.eightDirectionChip ? 2 * p : p;
  // Cleared first, so each early return below leaves no shadow from an earlier graphic.
  shadowGraphicId = -1;
  const int32_t shadowByte = c.spriteByteSeen;
  if (shadowByte == CHARACTER_NO_SHADOW || GameInfo.Byte(GIB_Shadows) != 1) return;
  const std::string file = SystemDatabase.GetString(9, shadowByte, 0);
  if (file.empty()) return;
  // A refused shadow sheet leaves the character drawn without a shadow.
  const int32_t id = LoadSheet(file, shadowColumns, kSheetRows);
  if (id < 0) return;
  shadowGraphicId = id;
  int32_t w = 0, h = 0;
  WholeImageSize(id, w, h);
  shadowHalfWidth = Part(w, shadowColumns) / 2;
  shadowHeight = h / kSheetRows;
}

void Game_CharacterSprite::ResizeLayers(size_t n) {
  // The six lists run in parallel: index i means the same layer in each, so they must be resized
  // together. Existing entries are kept; new ones start with graphic id -1.
  layerGraphicIds.resize(n, -1);
  layerNames.resize(n);
  layerHalfWidths.resize(n, 0);
  layerAnchorHeights.resize(n, 0);
  layerCellWidths.resize(n, 0);
  layerCellHeights.resize(n, 0);
}

void Game_CharacterSprite::LoadLayers(Game_Character& c) {
  // Worked out before the resize, which would make the two counts equal and hide the change.
  const bool reloadAll =
      layout != c.chipKind || GameSystem.mapView.spriteReload != 0 || c.layeredChips.size() != layerNames.size();
  if (c.layeredChips.size() != layerNames.size()) ResizeLayers(c.layeredChips.size());
  for (size_t i = 0; i < layerNames.size(); ++i) {
    if (!reloadAll && layerNames[i] == c.layeredChips[i]) continue;
    if (!LoadLayer(c, i)) return;  // the changed flag stays set
  }
  c.layeredChipsChanged = 0;
}

// False when the cache refused the layer's file: loading stops there.
bool Game_CharacterSprite::LoadLayer(Game_Character& c, size_t i) {
  // The name is noted before the load. After a refusal the next pass finds it unchanged, skips
  // this layer unless everything is being reloaded, and goes on to the later ones.
  layerNames[i] = c.layeredChips[i];
  layerGraphicIds[i] = -1;
  const std::string& name = layerNames[i];
  if (name.empty()) return true;
  const bool sheet = layout >= 0;
  const int32_t rows = sheet ? kSheetRows : 1;
  const int32_t id = sheet ? LoadSheet(name, columns, kSheetRows) : LoadSheet(name, 1, 1);
  if (id < 0) {
    loadFailed = 1;
    return false;
  }
  int32_t w = 0, h = 0;
  WholeImageSize(id, w, h);
  layerCellWidths[i] = sheet ? Part(w, columns) : w;
  layerCellHeights[i] = sheet ? h / kSheetRows : h;
  layerHalfWidths[i] = layerCellWidths[i] / 2;
  layerAnchorHeights[i] = layerCellHeights[i];
  // The base sheet's size is rebuilt from its cells: 24 x 32 cells in 6 columns and 4 rows make
  // 144 x 128, and the layer must match that exactly. The products are 64-bit so that they cannot
  // overflow.
  const int64_t baseWidth = int64_t{cellWidth} * (sheet ? columns : 1);
  const int64_t baseHeight = int64_t{cellHeight} * rows;
  if (w != baseWidth || h != baseHeight) {
    std::string location;
    FormatErrorLocation(location);
    ShowErrorOverlay(1,
                     FormatReportLine(TranslateText("重ねキャラチップのサイズがベースと異なります！ > 横%d 縦%d (ベース %d x %d)"),
                                      w, h, static_cast<int>(baseWidth), static_cast<int>(baseHeight)),
                     name, location);
    // Clearing the character's name for this layer keeps later passes from loading it and showing
    // the message again. Returning true lets the remaining layers load.
    c.layeredChips[i].clear();
    layerGraphicIds[i] = -1;
    return true;
  }
  // The id is stored only after the size check, so a mismatched layer never gets one.
  layerGraphicIds[i] = id;
  return true;
}
