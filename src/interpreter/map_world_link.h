// What the interpreter asks of the map world: the current map, its events,
// the player and the followers, forced move routes, scrolling and the page
// refresh. The map world is not built yet, so there is no map event, player
// or follower: every question below answers "none" and every request is
// dropped, except the page refresh, which already refreshes the parallel
// common events. Each function is the single place the map world will fill in.
#pragma once

#include <cstdint>
#include <vector>

#include "gamedata/event_command.h"

class Game_Character;

// The current map (`Game_Map` map id); 0 while no map is loaded.
int32_t MapWorldCurrentMapId();
// True when the map event `id` is on the current map.
bool MapWorldEventExists(int32_t id);
// The character of a map event on the current map, or null.
Game_Character* MapWorldFindEvent(int32_t id);
// The player (0) or follower 1..5, or null.
Game_Character* MapWorldFindPartyMember(int32_t index);
// The character ID (as FindCharacter takes it) of a character.
int32_t MapWorldCharacterId(const Game_Character* character);
// True while the character's forced move route runs.
bool MapWorldForcedRouteActive(const Game_Character* character);
// True while the player, a follower or any map event runs a forced move route.
bool MapWorldAnyForcedRouteActive();
// Stops the forced move routes of the player, the followers and every map event.
void MapWorldStopAllForcedRoutes();
// True while the screen scrolls.
bool MapWorldIsScrolling();
// The page-refresh request of the map, set before every interpreter pass.
void MapWorldRequestPageRefresh();
bool MapWorldPageRefreshRequested();
// Re-evaluates every event page and refreshes the parallel common events; clears the request.
void MapWorldRefreshEvents();
// The map event turns back to the direction it had before it turned toward the player.
void MapWorldRestoreDirectionAfterEvent(int32_t id);
// The first map event with a start request that is not being erased: its
// request is taken (unless its trigger kind is 1), it turns toward the player,
// its current page's commands are copied to `commands` and its id returned;
// -1 when there is none.
int32_t MapWorldTakeStartingEvent(EventCommandList& commands);
// The commands of page `page` of map event `id` (a negative page: its current
// page; an empty list gives one end-of-list command); false when the event is
// not on the current map or has no such page.
bool MapWorldGetEventPage(int32_t id, int32_t page, EventCommandList& commands);
// The number of pages of map event `id`, -1 when it is not on the current map.
int32_t MapWorldEventPageCount(int32_t id);
// Starts the timed erase of a map event.
void MapWorldStartErase(int32_t id, int32_t frames);
// Gives a map event a start request (only when it has commands and is not being erased).
void MapWorldRequestEventStart(int32_t id);
// Runs the rest of the move-route command for a found character: refreshes a
// map event's appearance, starts the forced route, and runs one more step
// when system variable 50 asks for it.
void MapWorldStartForcedRoute(Game_Character* character, const Data_MoveRoute& route);

// Back to the state of a fresh start (tests).
void ResetMapWorldLink();
