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
  // Key repeat in frames: the first repeat after keyRepeatFirst, then every keyRepeatNext.
  int32_t keyRepeatFirst = 16;
  int32_t keyRepeatNext = 5;
  // Key configuration: keyboard codes (platform key code + 100; Z, X, C) and
  // pad button masks (buttons 1, 2, 3) of decide, cancel and sub.
  int32_t decideKey = 144, cancelKey = 145, subKey = 146;
  int32_t decidePadButton = 0x10, cancelPadButton = 0x20, subPadButton = 0x40;
  uint8_t povAsDirection = 1;    // the pad's POV moves the player
  uint8_t stickAsDirection = 1;  // the pad's stick moves the player
  uint8_t mousePointerShown = 1; // 0: the cursor hides over the game screen
  int32_t defaultFontSize = 0;   // the default font size in force; 0 while none was set
  uint8_t mapDrawingOn = 1;      // 0: the frame draws the captured map instead of the map view

  // Sets the message metrics for the screen size; called once at start-up
  // after the screen mode is chosen.
  void Initialize();
  float GetSpeedFactor() const { return speedFactor; }
  void CopyFrom(const Game_Screen& other) { *this = other; }
};

extern Game_Screen GameScreen;
