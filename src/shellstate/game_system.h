// The system state: the run-time record that does not belong to a single
// object of the game. Its top holds the game state that drives the main loop
// and what belongs to no one concern; the rest is grouped by who talks to
// whom: the message and choice traffic between the interpreters and the two
// windows, the pending map transfer, the screen transition, frame timing and
// the command step budget, the sound lists and volumes, the map view's
// refresh flags, mouse confinement and the clock. One global; each title point
// replaces it by a fresh one. It is not saved with the game.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shellstate/interpreter_link.h"

// The operating-system version as the font-size clamp reads it.
struct SystemVersionRecord {
  int majorVersion = 0;
  int minorVersion = 0;
  int buildNumber = 0;
  int platformId = 0;  // 2: a Windows NT line system
  friend bool operator==(const SystemVersionRecord&, const SystemVersionRecord&) = default;
};

// The command steps all interpreters together may take in one frame; a frame
// command count at this cap stops every script for the rest of the frame.
constexpr int FRAME_STEP_CAP = 5000000;

// The message traffic: what an interpreter hands the message window, who
// waits for it to close, and what the window reports back.
struct SystemMessageTraffic {
  std::string pendingText;      // handed to the message window
  std::string lastText;         // the last text handed over; a system string reads it
  int waiterKind = -1;          // -1 none, 1 an interpreter waits for the message window
  InterpreterRef waiter;
  int showing = 0;              // written by the message window each update
  bool fullyShown = false;
  bool closeRequest = false;
  int displayWait = 0;          // the screen's display wait as the text was handed over
  bool closeWithChoices = false;  // the message window closes with the choice window
  bool windowShowing = false;   // the message window or the choice window is showing
  friend bool operator==(const SystemMessageTraffic&, const SystemMessageTraffic&) = default;

  void SetWaiter(int kind, InterpreterRef interpreter);
  // Clears the message wait of the recorded interpreter (kind 1), when it still exists.
  void ReleaseWaiter();
};

// The choice traffic: the choices an interpreter hands the choice window, the
// interpreter that waits for the answer, and the window's cursor.
struct SystemChoiceTraffic {
  std::string pendingText;      // the choice texts, each followed by "\n"
  std::array<std::string, 10> texts;
  int count = 0;
  int cancelSetting = 0;        // -1: the choices cannot be cancelled
  int options = 0;
  int waiterDepth = -1;         // indent depth of the waiting interpreter's branch slot
  InterpreterRef waiter;        // empty: nobody waits
  int selected = -1;            // the choice window's cursor position
  bool closeRequest = false;
  bool withMessage = false;     // the choices came with a message and open together with it
  friend bool operator==(const SystemChoiceTraffic&, const SystemChoiceTraffic&) = default;

  void SetWaiter(int depth, InterpreterRef interpreter);
  bool Waited() const { return !waiter.empty(); }
  // Writes the value into the recorded interpreter's branch slot of the
  // recorded depth and clears its choice wait, when it still exists.
  void DeliverResult(int value);
};

// The pending map transfer, which the frame routine performs.
struct SystemMapTransfer {
  bool pending = false;
  int target[4] = {0, 0, 0, 0};  // map, x × 2, y × 2, direction
  friend bool operator==(const SystemMapTransfer&, const SystemMapTransfer&) = default;
};

// The screen transition: the prepared kind, mask and duration, the values in
// force while one runs, and the captured screen it fades from.
struct SystemScreenTransition {
  std::string imageFile;       // file name of the transition image
  uint8_t kind = 1;            // 0 through the transition image, 1 plain fade
  int countdown = 20;
  int duration = 20;
  int image = 0;               // the loaded transition mask
  bool wait = false;           // third argument of LoadImage
  bool running = false;
  bool twoStage = false;
  bool screenFrozen = false;   // captured for a transition: the frame routine does not draw
  int capturedScreen = -1;     // work image 1, screen-sized
  int kindInForce = -1;
  int imageInForce = -1;
  int countdownInForce = -1;
  int durationInForce = -1;
  friend bool operator==(const SystemScreenTransition&, const SystemScreenTransition&) = default;

  // source -2: reload the stored file; 0 or more: the file of that row of
  // system-database type 11; other negative values: a plain fade.
  void LoadImage(int source, int frames, int flag);
  // Starts the prepared transition: the loaded kind, mask and duration come
  // into force (a different mask in force is released), the screen thaws.
  void Start();
  void Draw();
  // Ends a running transition at once; a mask in force other than the loaded one is released.
  void Stop();
};

// Frame timing and the command step budget shared by the frame loop, the
// frame routine and the interpreters.
struct SystemFrameTiming {
  int64_t startRing[5] = {};   // microseconds, newest first
  int64_t drawDuration = 0;    // microseconds the last frame's drawing took
  int commandCount = 0;        // commands executed in this frame
  // Set with the frame command count at its cap: no script runs again in this
  // frame even if something lowers the count. Cleared with the count by the
  // map update at the start of each frame.
  bool commandsStopped = false;
  int extraWait = 0;           // milliseconds the frame loop adds to one frame's wait, then clears
  int secondMark = 0;          // kept by CountFrame
  friend bool operator==(const SystemFrameTiming&, const SystemFrameTiming&) = default;

  // Stops every script for the rest of this frame.
  void StopAllCommands();
};

// The sound manager's lists and the volumes in force.
struct SystemSoundState {
  int listSizes[3] = {0, 0, 0};   // first spare row of the music, background-sound and sound-effect lists
  int listCounters[3] = {0, 0, 0};  // rows added by file name, per list
  int musicVolumeInForce = 0;
  int backgroundSoundVolumeInForce = 0;
  int fileSoundVolume = 0;
  bool midiPaused = false;
  friend bool operator==(const SystemSoundState&, const SystemSoundState&) = default;

  // The first spare row of each sound list (row count minus 10); counters cleared.
  void StoreListSizes();
};

// What the map view must redo in its next update, and the tile window the
// tile map published.
struct SystemMapViewState {
  bool tilesetRefresh = false;
  bool panoramaChanged = false;
  bool fogChanged = false;
  bool reloadTileLayers = false;
  bool visibleCellsStale = true;
  bool spriteReload = false;
  int tileWindow[6] = {-99999, -99999, -99999, -99999, -99999, -99999};
  friend bool operator==(const SystemMapViewState&, const SystemMapViewState&) = default;
};

// Mouse confinement to the window.
struct SystemCursorConfinement {
  int confinementOn = 1;
  int confinementAllowed = 0;
  friend bool operator==(const SystemCursorConfinement&, const SystemCursorConfinement&) = default;

  // mode -1 re-applies the confinement; otherwise it switches it (clamped to 0..1).
  void Confine(int mode);
};

// The game's clock as the date and time system variables read it.
struct SystemClock {
  int mode = 0;                // 1 the clock reads UTC
  int offset = 0;              // seconds added to the current time
  friend bool operator==(const SystemClock&, const SystemClock&) = default;
};

struct Game_System {
  Game_System();  // every field at its default; ResetFields; game state 0

  int gameState = 0;               // 1 running, 0 return to the title point, -1 quit
  bool resetInProgress = false;    // set before a title point; the frame routine completes the reset
  std::string errorText;           // the last error overlay text
  std::string windowTitleOverride;  // a script's own window title, tokens already filled
  int debugInfoMode = 0;           // F8 info mode
  int reservedCommonEvent = -1;    // to run next on the main interpreter, -1 none
  InterpreterRef runningInterpreter;
  int textEntryOpen = 0;           // a string-input text entry of an interpreter is open
  int screenClearRequest = 0;
  int stoppedMapImage = -1;        // work image 2: the map captured while map drawing is stopped
  int legacyTextSpacing = 0;       // 1 for behaviour version 202 and lower
  int httpStatus = 0;
  SystemVersionRecord systemVersion;

  SystemMessageTraffic message;
  SystemChoiceTraffic choice;
  SystemMapTransfer transfer;
  SystemScreenTransition transition;
  SystemFrameTiming frame;
  SystemSoundState sound;
  SystemMapViewState mapView;
  SystemCursorConfinement cursor;
  SystemClock clock;

  // Field by field: the reset test compares the record with a fresh one.
  friend bool operator==(const Game_System&, const Game_System&) = default;

  // The fields a title point and a reset put back.
  void ResetFields();

  // Deletes and re-creates the transition capture and the stopped-map image at
  // the screen size (rounded down to whole game pixels); no reserved common event.
  void RecreateTransitionScreens();
  // Draws the map captured while map drawing is stopped.
  void EndMapLayerDraw();
  // Once per frame: the transition countdowns, and the cursor confinement while the window is active.
  void Update();
};

extern Game_System GameSystem;
