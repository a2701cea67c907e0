// The triggers of an event page, as stored, and the question the events and
// the player both ask before a touch starts an event.
#pragma once

#include "interpreter/game_interpreter.h"

constexpr int kTriggerActionKey = 0;
constexpr int kTriggerAutomatic = 1;
constexpr int kTriggerParallel = 2;
constexpr int kTriggerTouchByPlayer = 3;
constexpr int kTriggerTouchByEvent = 4;

// While the main script runs, touches start nothing.
inline bool MainScriptRunning() { return MainInterpreter().IsRunning(); }
