// The message window and the choice window, members of the scene object.
// Neither talks to the interpreters directly: the commands leave pending
// texts and waiters in the system state, and the windows take them from
// there each frame and release the waiters when they close.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/owned_image.h"
#include "presentation/rich_text.h"

class Game_MessageWindow {
 public:
  Game_MessageWindow() = default;
  Game_MessageWindow(const Game_MessageWindow&) = delete;
  Game_MessageWindow& operator=(const Game_MessageWindow&) = delete;

  void LoadGraphics();  // (re)loads the wait cursor from the system database
  void Update();        // once per frame, after the choice window
  void Draw();
  void Close();         // closes at once and releases the waiting interpreter

  Game_RichText text;
  uint8_t isOpen = 0;
  uint8_t cursorShown = 0;
  OwnedImage cursorImage;
  int placed = 0;
  int openDelay = 0;
  int cursorFrame = 0;
  int cursorPatterns = 1;
  int cursorWidth = 0, cursorHeight = 0;
  uint8_t cursorLoaded = 0;

 private:
  void SetText();
  void Place();
  void UpdateOpen();
  void DrawCursor();
};

class Game_ChoiceWindow {
 public:
  Game_ChoiceWindow();
  ~Game_ChoiceWindow();
  Game_ChoiceWindow(const Game_ChoiceWindow&) = delete;
  Game_ChoiceWindow& operator=(const Game_ChoiceWindow&) = delete;

  void LoadGraphics();
  void ReleaseGraphics();
  void Update();  // once per frame, before the message window
  void Draw();
  void Close();   // closes at once and delivers the choice to the waiter

  // The row's cursor box in game pixels (left, top, right, bottom); false
  // for a row the layout has no line for.
  bool CursorBox(int row, int box[4]) const;
  // The frame's rectangle in game pixels (left, top, right, bottom).
  void FrameBox(int box[4]) const;
  bool RowSelectable(int row) const;

  Game_RichText text;
  int frameShown = 0;
  uint8_t isOpen = 0;
  std::vector<int32_t> windowCells;
  std::vector<int32_t> cursorCells;
  int windowCellWidth = 0, cursorCellWidth = 0;
  int windowCellHeight = 0, cursorCellHeight = 0;
  int cursorPatternCount = 1;
  int cursorFrame = 0;
  int cursorImage = -1;
  int fade = 0;
  int cursorPhase = 0;
  int cursorBrightness = 0;
  int row = 0;
  int placed = 0;
  int left = 0, top = 0;
  int width = 0, height = 0;
  int openDelay = 0;
  uint8_t windowLoaded = 0, cursorLoaded = 0;

 private:
  void Open();
  void Place();
  void TakeInput();
  // The frame and the row cursor, each at its own blend; the text is drawn after.
  void DrawFrameAndCursor();
  int StepToSelectable(int from, int step) const;
};

// Published by the scene object while it exists; null otherwise.
extern Game_MessageWindow* ActiveMessageWindow;
extern Game_ChoiceWindow* ActiveChoiceWindow;
