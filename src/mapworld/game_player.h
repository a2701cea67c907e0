// The player and the five followers.
#pragma once

#include <cstdint>

#include "mapworld/game_character.h"

class Game_Player : public Game_Character {
 public:
  // One frame: the input part (moves chosen by keys, triggers) and the
  // movement part, either or both.
  void Update(bool input, bool movement);
  // Places the player at (x, y) in half tiles and centres the view on it.
  void MoveToAndCenter(int32_t x, int32_t y);
  // Puts every follower on the player's cell.
  void GatherFollowers();
  // The player (0) or follower 1..5, or null.
  Game_Character* PartyMember(int32_t index);
  // The move settings of the basic data (speed, step kind, ...), at every title point.
  void ApplyBasicDataSettings();
  // True while the player or a follower runs a forced move route.
  bool AnyForcedRouteRunning() const;
  // Stops the forced move routes of the player and the followers.
  void StopForcedRoutes();

  // Replaces the live record by a fresh one.
  void MoveFrom(Game_Player& fresh) { *this = fresh; }
};

extern Game_Player GamePlayer;
