// The current map's record: its tile layers, the scroll operations movement
// uses, and the stand-ins of what comes with the map's events (no map file
// is read yet and there are no events, but the frame command count, the page
// refresh and the common-event runners, which belong to the map, work).
#include "mapworld/game_map.h"

#include <algorithm>

#include "gamedata/not_built.h"
#include "interpreter/common_event_runner.h"
#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "shellstate/game_system.h"

Game_Map GameMap;

namespace {
constexpr char kMapWorld[] = "map world";
}  // namespace

void Game_Map::Setup(int32_t id) {
  NoteNotBuilt(kMapWorld, "Game_Map::Setup");
  mapId = id;
  refreshRequest = 0;
  if (CommonEventRunners.empty()) BuildCommonEventRunners();
}

void Game_Map::PlayMapAudio() { NoteNotBuilt(kMapWorld, "Game_Map::PlayMapAudio"); }

void Game_Map::Update() {
  GameSystem.frameCommandCount = 0;
  GameSystem.commandsStopped = 0;
  if (refreshRequest) RefreshEvents();
}

void Game_Map::RefreshEvents() {
  refreshRequest = 0;
  RefreshCommonEventRunners();
}

void Game_Map::ReloadTileLayers(int32_t) { NoteNotBuilt(kMapWorld, "Game_Map::ReloadTileLayers"); }
bool Game_Map::IsScrolling() const { return false; }
Game_Event* Game_Map::FindEvent(int32_t) { return nullptr; }
int32_t Game_Map::CharacterIdOf(const Game_Character*) const { return -1000; }
bool Game_Map::AnyForcedRouteRunning() const { return false; }
void Game_Map::StopForcedRoutes() {}
int32_t Game_Map::TakeStartingEvent(EventCommandList&) { return -1; }

// ---- size, tiles and scroll ---------------------------------------------------------------------

void Game_Map::ResizeLayers(int32_t w, int32_t h, int32_t tile) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  for (auto& layer : layers) layer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), tile);
}

int32_t Game_Map::TileAt(int layer, int32_t tx, int32_t ty) const {
  if (layer < 0 || layer >= MAP_LAYER_COUNT || tx < 0 || ty < 0 || tx >= width || ty >= height) return MAP_EMPTY_TILE;
  const size_t i = static_cast<size_t>(tx) * static_cast<size_t>(height) + static_cast<size_t>(ty);
  const auto& cells = layers[static_cast<size_t>(layer)];
  return i < cells.size() ? cells[i] : MAP_EMPTY_TILE;
}

void Game_Map::SetTile(int layer, int32_t tx, int32_t ty, int32_t tile) {
  if (layer < 0 || layer >= MAP_LAYER_COUNT || tx < 0 || ty < 0 || tx >= width || ty >= height) return;
  const size_t i = static_cast<size_t>(tx) * static_cast<size_t>(height) + static_cast<size_t>(ty);
  auto& cells = layers[static_cast<size_t>(layer)];
  if (i < cells.size()) cells[i] = tile;
}

Game_Event* Game_Map::EventById(int32_t id) {
  for (Game_Event& e : events)
    if (e.id == id) return &e;
  return nullptr;
}

namespace {

// Scroll limit of a non-looping axis: the map's size less the screen's, in quarter pixels.
int32_t ScrollLimit(int32_t tiles, int32_t screen) {
  const int64_t limit = (static_cast<int64_t>(tiles) * TileSize() - screen) * 4;
  return static_cast<int32_t>(std::clamp<int64_t>(limit, 0, INT32_MAX));
}

int32_t ScrollForward(int32_t scroll, int32_t n, bool loops, int32_t limit) {
  const int64_t moved = static_cast<int64_t>(scroll) + n;
  if (loops) return static_cast<int32_t>(static_cast<uint32_t>(moved));
  return static_cast<int32_t>(std::clamp<int64_t>(moved, 0, limit));
}

int32_t ScrollBack(int32_t scroll, int32_t n, bool loops, int32_t tiles) {
  if (loops && tiles > 0) {
    const int64_t lap = 4LL * tiles * TileSize();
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
