// The screen record: one live instance, saved and loaded whole with a game.
// It holds what the frame pacing reads and writes; the presentation subsystem
// adds tone, flash, effects, the main interpreter and the script-visible fields.
#pragma once

#include <cstdint>

#include "shellstate/game_input.h"

struct Game_Screen {
  // Speed factor (first field): 1.0, 0.5 or 0.25 by the frame-rate mode.
  float speedFactor = 1.0f;
  int32_t frameCounter = 0;      // advanced modulo 10,000,000 each frame
  int32_t playTimeSeconds = 0;
  int32_t playTimeMilliseconds = 0;  // into the current second
  int32_t measuredFps = 0;
  // Key repeat, key configuration and cursor visibility (read by the input
  // state every frame).
  Game_InputSettings inputSettings;
  int32_t defaultFontSize = 0;   // the default font size in force; 0 while none was set
  uint8_t mapDrawingOn = 1;      // 0: the frame draws the captured map instead of the map view

  // ---- what character movement reads (the map world) ----
  int32_t sysVar49 = 0;          // vertical drawing offset of every character sprite, pixels
  int32_t sysVar50 = 0;          // move routes do not wait for a step or jump in progress
  int16_t heroShadow = 0;        // the player's shadow number
  int32_t scrollLocked = 0;      // not 0: the player's moves do not scroll the map
  int32_t sysVar139 = 1;         // the map is drawn beyond its edge when zoomed out
  int32_t diagonalSpeedX = 100;  // diagonal move speed per axis, percent
  int32_t diagonalSpeedY = 100;
  int32_t heroCentreX = 0;       // the player's offset from the view's centre, pixels
  int32_t heroCentreY = 0;
  // ---- end of what character movement reads ----

  // Sets the message metrics for the screen size; called once at start-up
  // after the screen mode is chosen.
  void Initialize();
  // Advances tone, flash and effect counters by the frames per tick, once per frame.
  void UpdateTone();
  // The screen tone: the darkening pass (0, 0, 0) before the map view and the
  // additive passes (1, 0, 0) and (0, 1, 0) after it; `reset` sets the draw
  // brightness back to full. `brightness`, when given, receives the three values set.
  void ApplyTone(int additive, int second, int reset, int* brightness = nullptr);
  // Screen effects: stage 0 before the frame's drawing, 1 after the map layer, 2 at the end.
  void ApplyEffects(int stage);
  void DrawFlash();
  // 1 when the capture of `kind` (1: the map screenshot) was taken anew this frame.
  int CaptureScreenImage(int kind);
  float GetSpeedFactor() const { return speedFactor; }
  void CopyFrom(const Game_Screen& other) { *this = other; }
};

extern Game_Screen GameScreen;
