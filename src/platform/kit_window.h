// The game window as the kit holds it: its mode and style (tests read them
// back; the SDL back end applies them), the room its display offers, and the
// window as the screen-mode settings move it: maximised (the virtual full
// screen) or restored, its place on the desktop, and the mouse pointer moved
// by the game. Headless runs keep the values only.
#pragma once

#include "platform/kit_core.h"

// The usable area (without task bars and panels) of the display the window is
// on; headless runs report a 1920 x 1080 display. False when unknown.
bool GetWindowDisplayUsableRect(KitRect* out);

// Moves the pointer to (x, y) in back-screen pixels.
void MoveMouseCursor(int x, int y);

void MaximiseMainWindow();
void RestoreMainWindow();

// Told when the desktop reports the window maximised, or restored (from
// maximised or from minimised), whoever asked for it: the player with the
// title bar as well as the game. Full-screen switches are the game's own and
// the desktop may report them as either, so it is not told while the window
// is full screen.
using WindowMaximiseHook = void (*)(bool maximised);
void SetWindowMaximiseHook(WindowMaximiseHook hook);
bool WindowMaximiseHookSet();

namespace kit {
// What the back end calls on those reports: the maximised state follows
// them, then the hook is told.
void DesktopMaximised(bool maximised);
}  // namespace kit

// The window's top-left corner on the desktop.
void GetMainWindowPos(int* x, int* y);
void MoveMainWindow(int x, int y);
