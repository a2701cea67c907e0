// The program's own state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetShellLayer, and one
// whose state holds kit objects lets go of them in ReleaseShellKitObjects.
// The hooks the wiring installs are unset by ClearGameHooks (game_wiring.h).
#pragma once

// Before the kit's reset: the debug window (a kit side window) and the
// loading screen's images.
void ReleaseShellKitObjects();
// The error overlay, the frame counter, the test interface, the loading
// screen, the window title, the system keys, the picture-list overlay and the
// variable viewer.
void ResetShellLayer();
