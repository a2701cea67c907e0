/*
 * Answers the interpreter's map questions with fixed values, so callers get null, false, -1 or
 * -1000 instead of a character or page. The current map ID is the exception: it comes from a hook,
 * or is 0 without one. One flag is kept: a request sets it, the event refresh and the reset clear
 * it.
 */
#include "interpreter/map_world_link.h"

#include "interpreter/common_event_runner.h"
#include "interpreter/variables.h"

namespace {
bool g_pageRefresh = false;
}  // namespace

int32_t MapWorldCurrentMapId() {
  return gVariableStoreLinks.currentMapId ? gVariableStoreLinks.currentMapId() : 0;
}
bool MapWorldEventExists(int32_t) { return false; }
Game_Character* MapWorldFindEvent(int32_t) { return nullptr; }
Game_Character* MapWorldFindPartyMember(int32_t) { return nullptr; }
int32_t MapWorldCharacterId(const Game_Character*) { return -1000; }
bool MapWorldForcedRouteActive(const Game_Character*) { return false; }
bool MapWorldAnyForcedRouteActive() { return false; }
void MapWorldStopAllForcedRoutes() {}
bool MapWorldIsScrolling() { return false; }
void MapWorldRequestPageRefresh() { g_pageRefresh = true; }
bool MapWorldPageRefreshRequested() { return g_pageRefresh; }
void MapWorldRefreshEvents() {
  // Cleared before the runners are refreshed, so a request raised during that refresh stays set.
  g_pageRefresh = false;
  RefreshCommonEventRunners();
}
void MapWorldRestoreDirectionAfterEvent(int32_t) {}
int32_t MapWorldTakeStartingEvent(EventCommandList&) { return -1; }
bool MapWorldGetEventPage(int32_t, int32_t, EventCommandList&) { return false; }
int32_t MapWorldEventPageCount(int32_t) { return -1; }
void MapWorldStartErase(int32_t, int32_t) {}
void MapWorldRequestEventStart(int32_t) {}
void MapWorldStartForcedRoute(Game_Character*, const Data_MoveRoute&) {}

void ResetMapWorldLink() { g_pageRefresh = false; }
