// The system state: the run-time record that does not belong to a single object
// of the game. One global; each title point replaces it by a fresh one.
#pragma once

#include <cstdint>

struct Game_System {
  int gameState = 0;               // 1 running, 0 return to the title point, -1 quit
  uint8_t resetInProgress = 0;     // set before a title point; the frame routine completes the reset
  int64_t frameStartRing[5] = {};  // microseconds, newest first
  int secondMark = 0;              // kept by CountFrame
  int extraWait = 0;               // milliseconds the frame loop adds to one frame's wait, then clears

  void CopyFrom(const Game_System& other) { *this = other; }
};

extern Game_System GameSystem;
