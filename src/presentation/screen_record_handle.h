// The screen record as a variable store names it: the store lies below this
// layer and holds only a handle; these two make and resolve it.
#pragma once

#include "interpreter/variables.h"
#include "presentation/game_screen.h"

inline SystemRecordHandle ScreenRecordHandle(Game_Screen& screen) { return SystemRecordHandle{&screen}; }

// The screen record of a store's handle, or null for a store without one.
inline Game_Screen* ScreenRecordOf(const Game_Variables& store) {
  return static_cast<Game_Screen*>(store.systemRecord.record);
}
