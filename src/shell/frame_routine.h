// The steps of one frame as an observer sees them. The order of the update
// depends on the game's behaviour version; tests watch it through here.
#pragma once

#include <functional>

enum class FrameStep {
  Transfer,            // a pending transfer carried out
  CompleteReset,       // the reset after a title point or a load completed
  MapUpdate,           // the map and its events
  PlayerMovement,      // the player's movement part
  PlayerInput,         // the player's input part
  PlayerWhole,         // the whole player update (older games)
  MapViewScroll,       // panorama and fog scroll
  DownloadPoll,
  Interpreters,        // the main interpreter and every parallel runner
  FrameEndedEarly,     // a load, a reset or the end of the game ended the frame after the interpreters
  Windows,             // choice window, then message window
  PicturesSoundSystemTone,
  SaveFlush,
  Draw,
  EventInputBoxes,        // the string-input boxes of the map events' parallel runners
  CommonEventInputBoxes,  // those of the parallel common-event runners, drawn over them
};

// Tests only: called with each step as the frame routine reaches it (the
// program reset empties it).
void SetFrameStepObserverForTests(std::function<void(FrameStep)> observer);

// The behaviour version from which the player's movement comes before the
// interpreters and its input after them.
constexpr int FRAME_ORDER_NEW_VERSION = 231;
