// A map event: a character with its pages, trigger, start request, command
// list and timed erase. The page data of the map file stays with the map
// file's records; the event keeps what it runs from.
#pragma once

#include <cstdint>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/map_file.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_character.h"

class Game_Event : public Game_Character {
 public:
  Game_Event() { through = 1; }
  // Built for map `mapId` from its record: placed, shifted by the options of
  // the page that holds, then refreshed.
  Game_Event(int32_t mapId, const Data_MapEvent& record);

  // ---- fields after the character part, in record order ----
  int32_t mapId = -1;
  std::vector<Game_Interpreter> parallelRunners;  // one while the page's trigger is 2
  int32_t currentPage = -1;
  int32_t appliedPage = -1;
  Data_EventPage page;  // copy of the current page
  int32_t trigger = 0;
  uint8_t startRequest = 0;
  Data_MapEvent mapEvent;  // copy of the record with all its pages
  EventCommandList commands;  // the current page's command list
  int32_t eraseRemaining = -1;
  int32_t eraseDuration = -1;
  int32_t eraseOpacity = 0;

  // Per frame: the timed erase, the character update, autonomous movement and triggers.
  void Update();
  // Picks the last page whose conditions hold (0 full, other: the appearance only).
  void Refresh(int mode) override;
  // A start request, only when the event has commands and is not being erased.
  void RequestStart();
  void ClearStartRequest() { startRequest = 0; }
  // The player-touch test of trigger 4 when this event tries to move onto (tx, ty).
  void CheckTouchPlayer(int32_t tx, int32_t ty);
  // Trigger 4 while the player is in reach, trigger 1 always.
  void CheckTriggersAfterRefresh();
  // The current page's extra contact range across (axis 0) or down.
  int32_t GetContactRange(int axis) const;
  // The pending string-input box of the parallel runner.
  void DrawRunnerInputBox();
  // The page's own route: its plain steps test for the player's touch, and it
  // never runs while the event moves.
  void UpdateCustomRoute();
  void MoveRandom();
  void MoveApproachPlayer();
  // The page index the refresh would choose: the last page that holds, -1 none
  // (always -1 once erased).
  int32_t ChoosePage() const;
  // Starts the timed erase over `frames` frames.
  void StartErase(int32_t frames);
  // The number of pages.
  int32_t PageCount() const;
  // The commands of page `page` (a negative page: the current page; an empty
  // list gives one end-of-list command); false when there is no such page.
  bool CopyPageCommands(int32_t page, EventCommandList& commands) const;
  // May the player step onto this event? Not when it shows a solid graphic,
  // nor when the tiles under it refuse a character.
  bool IsSteppable() const;

 private:
  void ApplyAppearance(int32_t n);
  void ClearAppearance();
  void UpdateErase();
  void UpdateAutonomousMovement();
  void CheckDiagonalTouch();
  void WrapOnLoopingMap();
  void UpdateParallelRunner();
};
