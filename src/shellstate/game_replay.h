// The input replay: the game's buttons recorded as run lengths, with the
// random seed at its start, and played back in place of the devices.
#pragma once

#include <cstdint>

struct Game_Input;

class Game_Replay {
 public:
  uint8_t playing = 0;        // a replay supplies the game's copy of the buttons
  uint8_t stopRequested = 0;  // the playing replay was asked to stop (the frame loop ends it)

  // Records this frame's buttons and directions.
  void RecordFrame(const Game_Input& input);
  // Puts the next recorded frame into the game's copy of directions and buttons.
  void PlayFrame(Game_Input& input);
  // Replaces the live record by a fresh one (which starts recording).
  void MoveFrom(Game_Replay& fresh) { *this = fresh; }
};

extern Game_Replay GameReplay;
