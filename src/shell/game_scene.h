// The scene object: owns the windows and the frame timing, and runs the frame
// loop. One object for the whole run, owned by RunGame.
#pragma once

#include <cstdint>
#include <functional>

#include "mapworld/game_map_view.h"
#include "presentation/message_windows.h"

class Game_Scene {
 public:
  Game_Scene();   // publishes the windows in ActiveMessageWindow / ActiveChoiceWindow
  ~Game_Scene();  // destroys the choice window, the message window, then the map view (reverse order of the members)
  Game_Scene(const Game_Scene&) = delete;
  Game_Scene& operator=(const Game_Scene&) = delete;

  void Start();          // at each title point: window graphics, mask layer
  void RunScene();       // the scene table entry for the current game state
  void RunFrameLoop();   // scene 1: returns when the game state leaves 1 or the kit reports quit
  void UpdateAndDrawFrame();  // one frame of the game
  void PerformTransfer();     // carries out the pending map transfer

  Game_MapView mapView;
  Game_MessageWindow messageWindow;
  Game_ChoiceWindow choiceWindow;
  uint8_t drawFlag = 0;            // this frame is to be drawn
  float frameAccumulator = 0.0f;   // grows by the speed factor each frame, 0 when a frame is drawn
  int lastFrameStartMs = 0;
  int frameInterval = 16;          // the interval in force
  int normalFrameInterval = 16;
  int frameBudget = 49;            // three frames
  int frameDurations[3] = {16, 16, 16};  // d0 (newest), d1, d2
  int64_t lastFrameStartUs = 0;
  uint8_t drawnFlag = 0;           // drawing waits in the back buffer to be presented
  // The title point's two first-time flags: the first entry has no fade-in,
  // and the first pass outside test play keeps the databases start-up read.
  uint8_t firstTitleEntry = 1;
  uint8_t firstDatabasePass = 1;

  // Tests drive the pacing with a routine of their own in place of
  // UpdateAndDrawFrame; empty in the game.
  std::function<void(Game_Scene&)> frameRoutineOverride;

 private:
  // Parts of UpdateAndDrawFrame.
  void CompleteReset();
  bool UpdateGameState();  // false: the frame ends after the interpreters
  void UpdateWindowsAndEffects();
  void DrawLayers();

  void RunNothing() {}
  using SceneEntry = void (Game_Scene::*)();
  SceneEntry sceneTable_[2] = {&Game_Scene::RunNothing, &Game_Scene::RunFrameLoop};
};

// The frame-rate mode in force: 0 every frame drawn, 1 every second, 2 every fourth.
extern int FrameRateMode;

// Counts a frame (when `count` is set), measures the frames per second over the
// last two half seconds, advances the play time; returns the frames per second.
int CountFrame(int count);
// Clamps the mode to 0..2 and sets the speed factor and FrameRateMode by it.
void SetFrameRateMode(int mode);
// Forgets the measuring state of CountFrame (tests; a fresh process starts so).
void ResetFrameCounter();
