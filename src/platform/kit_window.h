// The game window's mode as the kit holds it (tests read it back; the SDL
// back end applies it), and the room its display offers.
#pragma once

#include "platform/kit_core.h"

bool KitWindowed();        // the mode last set with ChangeWindowMode
int KitWindowStyleKind();  // the style last set with SetWindowStyleKind
// The usable area (without task bars and panels) of the display the window is
// on; headless runs report a 1920 x 1080 display. False when unknown.
bool GetWindowDisplayUsableRect(KitRect* out);
