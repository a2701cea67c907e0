// A map event: a character with its pages, trigger, start request, command
// list and timed erase.
#pragma once

#include <cstdint>

#include "gamedata/event_command.h"
#include "mapworld/game_character.h"

class Game_Event : public Game_Character {
 public:
  int32_t id = 0;

  void Update() override;
  // Picks the last page whose conditions hold.
  void Refresh(int mode);
  // A start request, only when the event has commands and is not being erased.
  void RequestStart();
  // Starts the timed erase over `frames` frames.
  void StartErase(int32_t frames);
  // The number of pages.
  int32_t PageCount() const;
  // The commands of page `page` (a negative page: the current page; an empty
  // list gives one end-of-list command); false when there is no such page.
  bool CopyPageCommands(int32_t page, EventCommandList& commands) const;
  // Turns back to the direction it had before it turned toward the player.
  void RestoreDirectionAfterEvent();
};
