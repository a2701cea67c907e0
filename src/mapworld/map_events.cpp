// What scripts ask of the current map's events: lookups, forced routes and
// the next event to start.
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/page_triggers.h"

Game_Event* Game_Map::FindEvent(int32_t id) { return EventById(id); }

Game_Character* FindCharacter(CharacterRef character) {
  switch (character.group) {
    case CharacterRef::Group::kMapEvent: return GameMap.FindEvent(character.id);
    case CharacterRef::Group::kPartyMember: return GamePlayer.PartyMember(character.id);
    case CharacterRef::Group::kNone: break;
  }
  return nullptr;
}

// A map event is found by its place in the list, not by going through it.
// Measured (bench_map BM_CharacterIdOfEvents: 50, 1,000 and 4,000 events
// each named and asked its id back, as a move-route command resolves its
// target; one core, CPU time, medians of 5, before and after in turn twice):
// with both whole-list searches 1.07 / 398 / 6,660 us; with the index and
// this 0.46 / 9.1 / 35.7 us.
int32_t Game_Map::CharacterIdOf(const Game_Character* c) const {
  if (c == &GamePlayer) return CHARACTER_ID_PLAYER;
  for (size_t i = 0; i < GamePlayer.followers.size(); ++i)
    if (c == &GamePlayer.followers[i]) return CHARACTER_ID_FIRST_FOLLOWER - static_cast<int32_t>(i);
  const int64_t slot = c ? EventRowIndex::SlotOf(events, *c) : -1;
  return slot < 0 ? -1000 : int32_t{events[static_cast<size_t>(slot)].id};
}

// Every script that waits for the routes asks once a frame. The event found
// running last time is asked first: it most often still runs, and then the
// list is not gone through once per waiting script. Any running route gives
// the same answer, so which one is found does not matter.
//   bench_map BM_WaitForRoutes (50 / 1,000 / 4,000 movers' scripts waiting
//   on the last event's route, one core, medians of 5, load 2.8): 0.87 /
//   565 / 9,055 us a frame -> 0.09 / 1.8 / 7.7 us.
bool Game_Map::AnyForcedRouteRunning() const {
  if (forcedRouteHint_ < events.size() && events[forcedRouteHint_].IsForcedRouteRunning()) return true;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].IsForcedRouteRunning()) {
      forcedRouteHint_ = i;
      return true;
    }
  return false;
}

void Game_Map::StopForcedRoutes() {
  for (Game_Event& e : events) {
    if (!e.routeActive) continue;
    // The page's own route comes back, as when a forced route ends.
    e.routeActive = 0;
    e.currentRoute = e.savedRoute;
    e.routeIndex = e.savedRouteIndex;
  }
}

int32_t Game_Map::TakeStartingEvent(EventCommandList& commands) {
  for (Game_Event& e : events) {
    if (!e.startRequest || e.eraseDuration != -1) continue;
    // An automatic page asks again every frame anyway; it keeps its request
    // and starts facing as it stands, not toward the player.
    if (e.trigger != kTriggerAutomatic) {
      e.ClearStartRequest();
      e.TurnToPlayerForEvent();
    }
    e.CopyPageCommands(-1, commands);
    return e.id;
  }
  return -1;
}
