// The current map's record: its tile layers, the cell lookups and the scroll
// operations movement uses.
#include "mapworld/game_map.h"

#include <algorithm>

#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

// Keeps the global map's tiles and its view position, displayX and displayY, in quarter pixels.
// The directional scrolls shift that position through two shared helpers, while CenterScrollOn
// replaces it from a half-tile cell. Tile reads and writes use the same column-by-column layout,
// which depends on the height set by ResizeLayers.
Game_Map GameMap;

// ---- size, tiles and scroll ---------------------------------------------------------------------

void Game_Map::ResizeLayers(int32_t w, int32_t h, int32_t tile) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  // Old tiles are discarded, not moved: a new height changes the index of nearly every cell.
  for (auto& layer : layers) layer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), tile);
}

int32_t Game_Map::TileAt(int layer, int32_t tx, int32_t ty) const {
  if (layer < 0 || layer >= MAP_LAYER_COUNT || tx < 0 || ty < 0 || tx >= width || ty >= height) return MAP_EMPTY_TILE;
  // Cells run down each column: with height 15, tile (2, 3) is at 2 * 15 + 3 = 33.
  const size_t i = static_cast<size_t>(tx) * static_cast<size_t>(height) + static_cast<size_t>(ty);
  const auto& cells = layers[static_cast<size_t>(layer)];
  // A layer shorter than width times height reads as empty past its end.
  return i < cells.size() ? cells[i] : MAP_EMPTY_TILE;
}

void Game_Map::SetTile(int layer, int32_t tx, int32_t ty, int32_t tile) {
  if (layer < 0 || layer >= MAP_LAYER_COUNT || tx < 0 || ty < 0 || tx >= width || ty >= height) return;
  const size_t i = static_cast<size_t>(tx) * static_cast<size_t>(height) + static_cast<size_t>(ty);
  auto& cells = layers[static_cast<size_t>(layer)];
  if (i < cells.size()) cells[i] = tile;
}

namespace {

// Scroll limit of a non-looping axis: the map's size less the screen's, in quarter pixels.
int32_t ScrollLimit(int32_t tiles, int32_t screen) {
  const int64_t limit = (static_cast<int64_t>(tiles) * TileSize() - screen) * 4;
  // A map smaller than the screen gives 0, which pins the view and keeps the range valid for
  // std::clamp.
  return static_cast<int32_t>(std::clamp<int64_t>(limit, 0, INT32_MAX));
}

// Scroll that centres a character at cell c: the character's middle, less
// half the screen and the configured centre offset.
int32_t CentredScroll(int32_t c, int32_t screen, int32_t offset) {
  // With 16-pixel tiles, a 320-pixel screen and no offset, cell 20 gives 42 * 16 - 640 = 32, or 8
  // pixels.
  const int64_t s = (2LL * c + 2) * TileSize() - 2LL * screen - 4LL * offset;
  return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

int32_t ScrollForward(int32_t scroll, int32_t n, bool loops, int32_t limit) {
  const int64_t moved = static_cast<int64_t>(scroll) + n;
  if (loops) return static_cast<int32_t>(static_cast<uint32_t>(moved));
  return static_cast<int32_t>(std::clamp<int64_t>(moved, 0, limit));
}

int32_t ScrollBack(int32_t scroll, int32_t n, bool loops, int32_t tiles) {
  if (loops && tiles > 0) {
    const int64_t lap = 4LL * tiles * TileSize();
    // The second remainder handles an n larger than scroll plus a lap. With a lap of 1280, going
    // back 30 from 10 gives 1260.
    return static_cast<int32_t>((((static_cast<int64_t>(scroll) + lap - n) % lap) + lap) % lap);
  }
  return static_cast<int32_t>(std::max<int64_t>(0, static_cast<int64_t>(scroll) - n));
}

}  // namespace

void Game_Map::ScrollDown(int32_t n) {
  displayY = ScrollForward(displayY, n, loopY, ScrollLimit(height, GameScreenHeight()));
}
void Game_Map::ScrollRight(int32_t n) {
  displayX = ScrollForward(displayX, n, loopX, ScrollLimit(width, GameScreenWidth()));
}
void Game_Map::ScrollUp(int32_t n) { displayY = ScrollBack(displayY, n, loopY, height); }
void Game_Map::ScrollLeft(int32_t n) { displayX = ScrollBack(displayX, n, loopX, width); }

void Game_Map::CenterScrollOn(int32_t x, int32_t y) {
  displayX = CentredScroll(x, GameScreenWidth(), GameScreen.heroCentreX);
  displayY = CentredScroll(y, GameScreenHeight(), GameScreen.heroCentreY);
  // A looping axis skips the clamp, so its scroll may be negative here.
  if (!loopX) displayX = std::clamp(displayX, 0, ScrollLimit(width, GameScreenWidth()));
  if (!loopY) displayY = std::clamp(displayY, 0, ScrollLimit(height, GameScreenHeight()));
}
