// Stand-in for the current map until the map world is built: no map file is
// read and there are no events, but the frame command count, the page
// refresh and the common-event runners (which belong to the map) work.
#include "mapworld/game_map.h"

#include "gamedata/not_built.h"
#include "interpreter/common_event_runner.h"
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
