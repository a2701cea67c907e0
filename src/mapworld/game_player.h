// The player and the five followers.
#pragma once

#include <cstdint>
#include <vector>

#include "mapworld/game_character.h"

constexpr int PLAYER_FOLLOWER_COUNT = 5;

class Game_Player : public Game_Character {
 public:
  Game_Player();
  explicit Game_Player(AtProgramLoad tag);

  // ---- fields after the character part, in record order ----
  uint8_t movedByInput = 0;  // the cell changed during this call's input step
  uint8_t followInStep = 0;  // followers copy the current step at once
  int32_t pendingStep = 0;   // the latest step in follow-in-step mode
  std::vector<Game_Character> followers;  // ids -3 to -7

  // One frame: the input part (moves chosen by keys, triggers) and the
  // movement part, either or both.
  void Update(bool input, bool movement);
  // Places the player at (x, y) in half tiles and centres the view on it.
  void MoveToAndCenter(int32_t x, int32_t y);
  // Puts every follower on the player's cell.
  void GatherFollowers();
  // The player (0) or follower 1..5 as scripts find them, or null.
  Game_Character* PartyMember(int32_t index);
  // Follower 0..4 (movement's own lookup), or null.
  Game_Character* Follower(int32_t index);
  // The move settings of the basic data (speed, step kind, ...), at every title point.
  void ApplyBasicDataSettings();
  // True while the player or a follower runs a forced move route.
  bool AnyForcedRouteRunning() const;
  // Stops the forced move routes of the player and the followers.
  void StopForcedRoutes();
  // A step the followers repeat: stepped = 1, and the direction becomes the
  // pending step or the newest entry of the step history.
  void RecordStep(int32_t direction);

  // Starts events on or around the player's cell whose trigger is in `mask` (bit per kind).
  bool CheckTriggersHere(int mask);
  // The action key: an event in front, or across a counter.
  bool CheckTriggersInFront(int mask);
  // Touch triggers (kinds 3 and 4) of solid events at cell (x, y); d the move's direction or 0.
  void CheckTouchTriggers(int32_t x, int32_t y, int32_t d);
  // Pixel moves the followers repeat.
  void RecordPixelMove(int32_t dx, int32_t dy);
  void UpdateFollowers();

  // The save record: the player's character record, the followers (the list
  // takes the stored count), the follow mode and both histories.
  void WriteSave(SaveDataBuffer& b) const;
  bool ReadSave(SaveDataBuffer& b);

 private:
  void BuildFollowers(bool atProgramLoad);
  bool InputAllowed();
  void UpdateInput();
  // The touch test one step away, then the plain step.
  bool InputStep(int32_t d, bool turnFirst);
  void FollowWithCamera(int32_t oldFineX, int32_t oldFineY);
  void WrapOnLoopingMap();
  void CheckPixelTouch();
};

extern Game_Player GamePlayer;
