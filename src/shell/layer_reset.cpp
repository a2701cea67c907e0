/*
 * Takes the shell's state back to program load in two stages. Kit objects go first, including the
 * loading screen's images, since letting go of those calls DeleteImage; the second stage then
 * clears counters, flags and remembered values.
 */
#include "shell/layer_reset.h"

#include "shell/debug_window.h"
#include "shell/error_overlay.h"
#include "shell/frame_routine.h"
#include "shell/game_scene.h"
#include "shell/loading_screen.h"
#include "shell/picture_list_overlay.h"
#include "shell/startup.h"
#include "shell/system_keys.h"
#include "shell/test_interface.h"
#include "shell/variable_viewer.h"
#include "shell/window_title.h"

void ReleaseShellKitObjects() {
  ResetDebugWindow();
  ResetLoadingScreen();
  UnregisterGameFonts();
}

void ResetShellLayer() {
  ResetErrorOverlay();
  ResetFrameCounter();
  SetFrameStepObserverForTests(nullptr);
  FrameRateMode = 0;
  ResetTestInterface();
  ResetStartUpState();
  ResetWindowTitleState();
  ResetSystemKeysState();
  ResetPictureListOverlay();
  ResetVariableViewer();
}
