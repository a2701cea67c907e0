// The system state: the run-time record that does not belong to a single
// object of the game: the game state that drives the main loop, the message
// and choice traffic between the interpreters and the two windows, the pending
// map transfer, the screen transition, mouse confinement, timing values and
// flags shared by the frame routine, the interpreter, the map view and the
// sound manager. One global; each title point replaces it by a fresh one. It
// is not saved with the game.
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
};

// The command steps all interpreters together may take in one frame; a frame
// command count at this cap stops every script for the rest of the frame.
constexpr int FRAME_STEP_CAP = 5000000;

// The message traffic: what an interpreter hands the message window, who
// waits for it to close, and what the window reports back.
struct SystemMessageTraffic {
  std::string pendingText;        // handed to the message window
  std::string lastText;           // the last text handed over; a system string reads it
  int waiterKind = -1;            // -1 none, 1 an interpreter waits for the message window
  InterpreterRef waiter;
  int showing = 0;                // written by the message window each update
  uint8_t fullyShown = 0;
  uint8_t closeRequest = 0;
  int displayWait = 0;            // the screen's display wait as the text was handed over
  uint8_t closeWithChoices = 0;   // the message window closes with the choice window
  uint8_t windowShowing = 0;      // the message window or the choice window is showing

  void SetWaiter(int kind, InterpreterRef interpreter);
  // Clears the message wait of the recorded interpreter (kind 1), when it still exists.
  void ReleaseWaiter();
};

// The choice traffic: the choices an interpreter hands the choice window, the
// interpreter that waits for the answer, and the window's cursor.
struct SystemChoiceTraffic {
  std::string pendingText;        // the choice texts, each followed by "\n"
  std::array<std::string, 10> texts;
  int count = 0;
  int cancelSetting = 0;          // -1: the choices cannot be cancelled
  int options = 0;
  int waiterDepth = -1;           // indent depth of the waiting interpreter's branch slot; -1 nobody
  InterpreterRef waiter;
  int selected = -1;              // the choice window's cursor position
  uint8_t closeRequest = 0;
  uint8_t withMessage = 0;        // the choices came with a message and open together with it

  void SetWaiter(int depth, InterpreterRef interpreter);
  // Writes the value into the recorded interpreter's branch slot of the
  // recorded depth and clears its choice wait, when it still exists.
  void DeliverResult(int value);
};

struct Game_System {
  Game_System();  // every field at its default; ResetFields; game state 0

  SystemMessageTraffic message;
  SystemChoiceTraffic choice;

  int gameState = 0;                 // 1 running, 0 return to the title point, -1 quit
  std::string transitionImageFile;   // file name of the transition image
  int reservedCommonEvent = -1;      // to run next on the main interpreter, -1 none
  uint8_t transferPending = 0;
  uint8_t transitionRunning = 0;
  int transferTarget[4] = {0, 0, 0, 0};  // map, x × 2, y × 2, direction
  uint8_t screenFrozen = 0;          // captured for a transition: the frame routine does not draw
  uint8_t transitionWait = 0;        // third argument of LoadTransitionImage
  uint8_t transitionKind = 1;        // 0 through the transition image, 1 plain fade
  int transitionCountdown = 20;
  int transitionDuration = 20;
  int transitionImage = 0;           // the loaded transition mask
  int capturedScreen = -1;           // work image 1, screen-sized
  uint8_t twoStageTransition = 0;
  uint8_t resetInProgress = 0;       // set before a title point; the frame routine completes the reset
  int secondWorkImage = -1;          // the captured map while map drawing is stopped
  int debugInfoMode = 0;             // F8 info mode
  uint8_t tilesetRefresh = 0;
  int64_t frameStartRing[5] = {};    // microseconds, newest first
  int64_t drawDuration = 0;          // microseconds the last frame's drawing took
  SystemVersionRecord systemVersion;
  uint8_t spriteReload = 0;
  int TextEntryOpen = 0;             // a string-input text entry of an interpreter is open
  uint8_t midiPaused = 0;
  int clockMode = 0;                 // 1 the clock reads UTC
  int clockOffset = 0;               // seconds added to the current time
  int soundListSizes[3] = {0, 0, 0};     // first spare row of the music, background-sound and sound-effect lists
  int soundListCounters[3] = {0, 0, 0};  // rows added by file name, per list
  uint8_t panoramaChanged = 0;
  uint8_t fogChanged = 0;
  int musicVolumeInForce = 0;
  int backgroundSoundVolumeInForce = 0;
  int frameCommandCount = 0;         // commands executed in this frame
  int legacyTextSpacing = 0;         // 1 for behaviour version 202 and lower
  int fileSoundVolume = 0;
  int cursorConfinementOn = 1;
  int cursorConfinementAllowed = 0;
  int httpStatus = 0;
  uint8_t reloadTileLayers = 0;
  std::string errorText;             // the last error overlay text
  std::string windowTitleOverride;   // a script's own window title, tokens already filled
  uint8_t VisibleCellsStale = 1;
  InterpreterRef runningInterpreter;
  int extraWait = 0;                 // milliseconds the frame loop adds to one frame's wait, then clears
  int TileWindow[6] = {-99999, -99999, -99999, -99999, -99999, -99999};
  int secondMark = 0;                // kept by CountFrame
  int transitionKindInForce = -1;
  int transitionImageInForce = -1;
  int transitionCountdownInForce = -1;
  int transitionDurationInForce = -1;
  int screenClearRequest = 0;
  // Set with the frame command count at its cap: no script runs again in this
  // frame even if something lowers the count. Cleared with the count by the
  // map update at the start of each frame.
  uint8_t commandsStopped = 0;

  // The fields a title point and a reset put back.
  void ResetFields();

  // Deletes and re-creates the transition capture and the second work image at
  // the screen size (rounded down to whole game pixels); no reserved common event.
  void RecreateTransitionScreens();
  // source -2: reload the stored file; 0 or more: the file of that row of
  // system-database type 11; other negative values: a plain fade.
  void LoadTransitionImage(int source, int duration, int flag);
  // Starts the prepared transition: the loaded kind, mask and duration come
  // into force (a different mask in force is released), the screen thaws.
  void StartTransition();
  void DrawTransition();
  void ResetTransition();
  // Draws the map captured while map drawing is stopped.
  void EndMapLayerDraw();
  // mode -1 re-applies the confinement; otherwise it switches it (clamped to 0..1).
  void ConfineCursor(int mode);
  // The first spare row of each sound list (row count minus 10); counters cleared.
  void StoreSoundListSizes();
  // Stops every script for the rest of this frame.
  void StopAllCommandsThisFrame();
  // Once per frame.
  void Update();
};

extern Game_System GameSystem;
