// Parallel common events: every common event whose start kind is 2 (while
// its condition holds) or 3 (always) gets one runner, which owns at most one
// interpreter and restarts its script each time it ends.
#pragma once

#include <cstdint>
#include <vector>

#include "interpreter/game_interpreter.h"

struct Game_CommonEventRunner {
  int32_t number = 0;
  std::vector<Game_Interpreter> interpreter;  // 0 or 1 element

  explicit Game_CommonEventRunner(int32_t commonEventNumber);
  // Low nibble of the common event's trigger byte (0 when the number is outside the list).
  int GetTriggerType() const;
  // The start condition, read straight from the variable store.
  bool CheckCondition() const;
  // Creates or drops the interpreter by the trigger kind and the condition.
  void Refresh();
  // Restarts an idle interpreter's script, then runs its frame step.
  void Update();
  // Draws the string-input box of its interpreter's open text entry.
  void Draw();
};

// The runner list is the current map's (the map owns interpreters; the core
// only knows how to fill and run a list).
using CommonEventRunnerList = std::vector<Game_CommonEventRunner>;
// Fills an empty list: one runner per common event of kind 2 or 3, in list order.
void BuildCommonEventRunners(CommonEventRunnerList& runners);
// Every runner's Refresh, in list order (the page refresh of the map).
void RefreshCommonEventRunners(CommonEventRunnerList& runners);
// Every runner's Update, in list order, by index; stops early when the frame is to end.
void UpdateCommonEventRunners(CommonEventRunnerList& runners);
