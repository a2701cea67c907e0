// The screen record: one live instance, saved and loaded whole with a game.
// It holds what the frame pacing reads and writes; the presentation subsystem
// adds tone, flash, effects, the main interpreter and the script-visible fields.
#pragma once

#include <cstdint>

struct Game_Screen {
  // Speed factor (first field): 1.0, 0.5 or 0.25 by the frame-rate mode.
  float speedFactor = 1.0f;
  int32_t frameCounter = 0;      // advanced modulo 10,000,000 each frame
  int32_t playTimeSeconds = 0;
  int32_t playTimeMilliseconds = 0;  // into the current second
  int32_t measuredFps = 0;

  // Sets the message metrics for the screen size; called once at start-up
  // after the screen mode is chosen.
  void Initialize();
  float GetSpeedFactor() const { return speedFactor; }
  void CopyFrom(const Game_Screen& other) { *this = other; }
};

extern Game_Screen GameScreen;
