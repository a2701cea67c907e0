// The current map: its number, tiles, scroll, events and the common-event
// runners (which survive map changes).
#pragma once

#include <cstdint>

#include "gamedata/event_command.h"

class Game_Event;

class Game_Map {
 public:
  int32_t mapId = -1;          // -1 before the first transfer
  uint8_t refreshRequest = 0;  // re-evaluate every event page at the next update
  int32_t displayX = 0;        // scroll position in quarter pixels
  int32_t displayY = 0;

  // Loads map `mapId` and builds its events; on failure the game state becomes -1.
  void Setup(int32_t mapId);
  // Starts the map's music and background sound.
  void PlayMapAudio();
  // One frame: the frame command count starts again, a requested refresh,
  // scroll, shake, zoom and every event.
  void Update();
  // Every event page and common-event runner re-evaluated; clears the request.
  void RefreshEvents();
  // Reads the map file again and replaces only its tile layers.
  void ReloadTileLayers(int32_t mapId);
  bool IsScrolling() const;

  // The map event `id` of this map, or null.
  Game_Event* FindEvent(int32_t id);
  // The character ID of a character as Game_Interpreter::FindCharacter takes it.
  int32_t CharacterIdOf(const class Game_Character* character) const;
  // True while any map event runs a forced move route.
  bool AnyForcedRouteRunning() const;
  // Stops the forced move routes of every map event.
  void StopForcedRoutes();
  // The first event with a start request that is not being erased: takes the
  // request (unless its trigger kind is 1), turns it toward the player,
  // copies its current page's commands and gives its id; -1 when none.
  int32_t TakeStartingEvent(EventCommandList& commands);

  // Replaces the live record by a fresh one.
  void MoveFrom(Game_Map& fresh) { *this = fresh; }
};

extern Game_Map GameMap;
