// The message window and the choice window, members of the scene object.
#pragma once

class Game_MessageWindow {
 public:
  void LoadGraphics();  // (re)loads the window graphics from the system database
  void Update();        // once per frame, after the choice window
  void Draw();
  void Close();         // closes at once and releases the waiting interpreter
};

class Game_ChoiceWindow {
 public:
  void LoadGraphics();
  void Update();        // once per frame, before the message window
  void Draw();
  void Close();         // closes at once and delivers the choice to the waiter
};

// Published by the scene object while it exists; null otherwise.
extern Game_MessageWindow* ActiveMessageWindow;
extern Game_ChoiceWindow* ActiveChoiceWindow;
