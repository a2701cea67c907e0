// The commands that change the running map: moving during events, the tile
// settings and the tileset, tiles of a layer (with the autotile shapes
// around them repaired), the screen shake and the scroll and camera lock.
#include <algorithm>
#include <cstdint>

#include "commands/command_numbers.h"
#include "commands/command_registry.h"
#include "gamedata/file_helpers.h"
#include "gamedata/startup_values.h"
#include "gamedata/tileset.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/tile_numbers.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

namespace {

constexpr int32_t kRestoreTileSettings = -1000000;
constexpr int32_t kFirstVariableArgument = 1000000;
constexpr int32_t kModeImageList = 1;
// Command tile numbers below this are autotiles (0 the empty one).
constexpr int64_t kAutotileNumbers = 32;
// A filled autotile cell: (number + 1) × 100,000 with every quarter joined (4444).
constexpr int64_t kFullShape = 104444;
// The scroll back to the hero is bounded as for a view of 20 × 15 tiles.
constexpr int64_t kViewColumns = 20, kViewRows = 15;

bool ImageListMode() { return GameScreen.tileDrawMode == kModeImageList; }

// The tile-setting index (and tile number) argument `i` names: a literal in
// the editor's chip numbering, a variable an internal number; one more in
// the image-list numbering.
int64_t TileIndexArgument(Game_Interpreter& it, int i) {
  const int32_t n = it.ResolvedArg(i);
  int64_t index = it.Arg(i) < kFirstVariableArgument ? ConvertChipNumber(n) : RemapTileNumber(n, 1);
  if (ImageListMode()) ++index;
  return index;
}

bool ExecMoveDuringEventsOn(Game_Interpreter&) {
  GameScreen.moveDuringEvents = 1;
  return true;
}

bool ExecMoveDuringEventsOff(Game_Interpreter&) {
  GameScreen.moveDuringEvents = 0;
  return true;
}

bool ExecSetTileSetting(Game_Interpreter& it) {
  std::vector<int32_t>& flags = GameMap.flagWords;
  if (it.Arg(1) == kRestoreTileSettings) {
    flags = GameMap.setupFlagWords;
  } else {
    const int64_t index = TileIndexArgument(it, 1);
    if (index >= 0 && index < static_cast<int64_t>(flags.size())) flags[static_cast<size_t>(index)] = it.Arg(2);
  }
  GameSystem.mapView.tilesetRefresh = true;
  return true;
}

bool ExecChangeTileset(Game_Interpreter& it) {
  const int32_t n = it.ResolvedArg(1);
  if (n < 0 || n >= TileSetList.Count()) return true;
  const Data_TileSet& tileset = TileSetList[static_cast<size_t>(n)];
  GameMap.tileset.CopyFrom(tileset);
  for (size_t i = 0; i < GameMap.tileImages.size(); ++i) GameMap.tileImages[i] = tileset.fileNames[i];
  GameMap.flagWords = tileset.flags;
  GameMap.setupFlagWords = tileset.flags;
  GameMap.tagBytes = tileset.tags;
  GameSystem.mapView.spriteReload = true;
  GameSystem.mapView.tilesetRefresh = true;
  if (ImageListMode()) GameSystem.mapView.visibleCellsStale = true;
  return true;
}

// True when the tile at (x, y) belongs to autotile family `a`; the outside
// of the map joins every autotile.
bool SameAutotile(int64_t x, int64_t y, int layer, int64_t a) {
  if (x < 0 || y < 0 || x >= GameMap.width || y >= GameMap.height) return true;
  const int64_t v = GameMap.TileAt(layer, static_cast<int32_t>(x), static_cast<int32_t>(y));
  return a * MAP_AUTOTILE_BASE <= v && v < (a + 1) * MAP_AUTOTILE_BASE;
}

// One quarter's piece code from its vertical, horizontal and diagonal neighbours.
int QuarterCode(bool vertical, bool horizontal, bool diagonal) {
  if (vertical && horizontal) return diagonal ? 4 : 3;
  return horizontal ? 2 : vertical ? 1 : 0;
}

// The autotile at (x, y) takes the shape its eight neighbours give it.
void RepairAutotile(int64_t x, int64_t y, int layer) {
  const int32_t value = GameMap.TileAt(layer, static_cast<int32_t>(x), static_cast<int32_t>(y));
  const int64_t a = value / MAP_AUTOTILE_BASE;
  if (a < 2) return;
  auto same = [&](int dx, int dy) { return SameAutotile(x + dx, y + dy, layer, a); };
  const bool up = same(0, -1), down = same(0, 1), left = same(-1, 0), right = same(1, 0);
  const int code = QuarterCode(up, left, same(-1, -1)) * 1000 + QuarterCode(up, right, same(1, -1)) * 100 +
                   QuarterCode(down, left, same(-1, 1)) * 10 + QuarterCode(down, right, same(1, 1));
  GameMap.SetTile(layer, static_cast<int32_t>(x), static_cast<int32_t>(y), SaturateInt32(a * MAP_AUTOTILE_BASE + code));
}

bool ExecSetMapTiles(Game_Interpreter& it) {
  const int64_t layer = int64_t{it.ResolvedArg(1)} - 1;
  const int64_t x0 = it.ResolvedArg(2), y0 = it.ResolvedArg(3);
  int64_t w = it.ResolvedArg(4), h = it.ResolvedArg(5);
  const int64_t t = TileIndexArgument(it, 6);
  const int64_t mapW = GameMap.width, mapH = GameMap.height;
  if (layer < 0 || layer > 2 || t < 0 || t >= static_cast<int64_t>(GameMap.flagWords.size())) return true;
  if (x0 < 0 || x0 >= mapW || y0 < 0 || y0 >= mapH) return true;
  w = std::min(w, mapW - x0);
  h = std::min(h, mapH - y0);
  const int l = static_cast<int>(layer);
  const int32_t tile = SaturateInt32(t < kAutotileNumbers ? t * MAP_AUTOTILE_BASE + kFullShape : t - kAutotileNumbers);
  for (int64_t x = x0; x < x0 + w; ++x)
    for (int64_t y = y0; y < y0 + h; ++y) GameMap.SetTile(l, static_cast<int32_t>(x), static_cast<int32_t>(y), tile);
  // The filled block and the ring around it; cells strictly inside keep the full shape.
  for (int64_t x = std::max<int64_t>(x0 - 1, 0); x < std::min(mapW, x0 + w + 1); ++x)
    for (int64_t y = std::max<int64_t>(y0 - 1, 0); y < std::min(mapH, y0 + h + 1); ++y) {
      if (x0 < x && x < x0 + w - 1 && y0 < y && y < y0 + h - 1) continue;
      RepairAutotile(x, y, l);
    }
  // In every drawing mode: chains of the visible cells built before a switch
  // away from the image list would otherwise hide the new tiles once it is back.
  GameSystem.mapView.visibleCellsStale = true;
  return true;
}

bool ExecShakeScreen(Game_Interpreter& it) {
  const int32_t bits = it.Arg(1);
  const int32_t slot = (bits >> 8) & 15;
  if (slot == 0 || slot == 1) GameMap.StartShake(bits & 15, (bits >> 4) & 15, slot, it.ResolvedArg(2));
  if (slot == 2) GameMap.StopShake();
  return true;
}

// The scroll that centres the hero, bounded like a 20 × 15 view unless the axis loops.
int64_t HeroScroll(int64_t cell, int64_t screen, int64_t offset, int64_t tiles, int64_t viewTiles, bool loops) {
  const int64_t t = ChipSize;
  const int64_t target = 2 * ((cell + 1) * t - screen - 2 * offset);
  if (loops) return target;
  return std::max<int64_t>(0, std::min(target, (tiles - viewTiles) * t * 4));
}

bool ExecScrollScreen(Game_Interpreter& it) {
  const int32_t bits = it.Arg(1);
  const int32_t operation = bits & 15, speed = (bits >> 4) & 15;
  const uint8_t wait = (bits >> 8) & 1;
  const bool inPixels = (bits >> 9) & 1;
  switch (operation) {
    case 0: {
      const int64_t t = ChipSize;
      int64_t dx = int64_t{it.ResolvedArg(2)} * t * 2, dy = int64_t{it.ResolvedArg(3)} * t * 2;
      if (inPixels && t > 0) {
        dx /= t;
        dy /= t;
      }
      GameMap.StartScroll(SaturateInt32(dx * 2), SaturateInt32(dy * 2), speed);
      it.scrollWait = wait;
      break;
    }
    case 1: {
      const int64_t scale = std::max(1, WindowScale);
      const int64_t x = HeroScroll(GamePlayer.x, ScreenPixelWidth / scale, GameScreen.heroCentreX, GameMap.width,
                                   kViewColumns, GameMap.loopX);
      const int64_t y = HeroScroll(GamePlayer.y, ScreenPixelHeight / scale, GameScreen.heroCentreY, GameMap.height,
                                   kViewRows, GameMap.loopY);
      GameMap.StartScroll(SaturateInt32(x - GameMap.displayX), SaturateInt32(y - GameMap.displayY), speed);
      it.scrollWait = wait;
      break;
    }
    case 2: GameScreen.scrollLocked = 1; break;
    case 3: GameScreen.scrollLocked = 0; break;
    default: break;
  }
  return true;
}

}  // namespace

void RegisterMapHandlers() {
  RegisterCommandHandler(CMD_MOVE_DURING_EVENTS_ON, &ExecMoveDuringEventsOn);
  RegisterCommandHandler(CMD_MOVE_DURING_EVENTS_OFF, &ExecMoveDuringEventsOff);
  RegisterCommandHandler(CMD_SET_TILE_SETTING, &ExecSetTileSetting);
  RegisterCommandHandler(CMD_CHANGE_TILESET, &ExecChangeTileset);
  RegisterCommandHandler(CMD_SET_MAP_TILES, &ExecSetMapTiles);
  RegisterCommandHandler(CMD_SHAKE_SCREEN, &ExecShakeScreen);
  RegisterCommandHandler(CMD_SCROLL_SCREEN, &ExecScrollScreen);
}
