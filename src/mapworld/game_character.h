// Characters on the map: the map events, the player and the five followers.
// The one class hierarchy of the game state: Game_Event and Game_Player
// derive from Game_Character.
#pragma once

#include <cstdint>
#include <string>

#include "gamedata/event_command.h"

class Game_Character {
 public:
  virtual ~Game_Character() = default;
  // One frame of movement and animation.
  virtual void Update();

  // Starts a forced move route: a map event's appearance is refreshed first,
  // and one more step runs at once when system variable 50 asks for it.
  void StartForcedMoveRoute(const Data_MoveRoute& route);
  // True while a forced move route runs.
  bool IsForcedRouteRunning() const;
  void ResetAnimation();

  // The character information fields 0..8 that scripts read and write
  // (position, direction, ...); false when the field does not exist.
  bool ReadInfoField(int32_t field, int32_t& value) const;
  void WriteInfoField(int32_t field, int32_t value);
  // The chip graphic's file name.
  const std::string& GraphicName() const;
  void SetGraphic(const std::string& name);
};
