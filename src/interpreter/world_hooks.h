// What the interpreter core asks of the map world and the windows, which are
// built above it (the map owns interpreters: its events' runners and the
// common-event runners). Start-up installs these once, pointing at
// `Game_Map`, `Game_Player` and the windows; an unset entry answers "none".
#pragma once

#include <cstdint>

#include "gamedata/event_command.h"
#include "interpreter/character_ref.h"

struct InterpreterWorldHooks {
  // The current map (`Game_Map` map id); -1 before the first transfer.
  int32_t (*currentMapId)() = nullptr;
  // True when the map event `id` is on the current map.
  bool (*eventExists)(int32_t id) = nullptr;
  // The character ID (as an interpreter's character argument names it) of
  // the character; false, and `id` untouched, when there is no such character.
  bool (*characterId)(CharacterRef character, int32_t& id) = nullptr;
  // True while the character's forced move route runs; false when there is
  // no such character.
  bool (*forcedRouteActive)(CharacterRef character) = nullptr;
  // True while the player, a follower or any map event runs a forced move route.
  bool (*anyForcedRouteActive)() = nullptr;
  // Stops the forced move routes of the player, the followers and every map event.
  void (*stopAllForcedRoutes)() = nullptr;
  // True while the screen scrolls.
  bool (*isScrolling)() = nullptr;
  // The map's page-refresh request, set before every interpreter pass.
  void (*requestPageRefresh)() = nullptr;
  bool (*pageRefreshRequested)() = nullptr;
  // Re-evaluates every event page and the parallel common events; clears the request.
  void (*refreshEvents)() = nullptr;
  // The map event turns back to the direction it had before it turned toward the player.
  void (*restoreDirectionAfterEvent)(int32_t id) = nullptr;
  // The first map event with a start request that is not being erased: its
  // request is taken (unless its trigger kind is 1), it turns toward the
  // player, its current page's commands are copied to `commands` and its id
  // returned; -1 when there is none.
  int32_t (*takeStartingEvent)(EventCommandList& commands) = nullptr;
  // Closes the message and the choice window at once (an interrupted script).
  void (*closeWindows)() = nullptr;
};

extern InterpreterWorldHooks InstalledInterpreterWorldHooks;
