// A second, small window beside the game window (the test-play debug
// window): it shows a picture the program draws in memory and reports clicks
// and its close button. Headless runs keep the picture in memory and take
// clicks from the program (tests).
#pragma once

#include "platform/kit_core.h"
#include "platform/surface.h"

// Opens the window at (x, y) on the desktop with a client area of w x h; an
// open one is moved and resized. False when no window could be made.
bool OpenKitSideWindow(const char* titleUtf8, int x, int y, int w, int h);
void CloseKitSideWindow();
// Shows the picture (its size should be the client area's).
void PresentKitSideWindow(const KitSurface& picture);

// What the player did in the window since the last call.
struct KitSideWindowEvents {
  bool closeAsked = false;
  bool clicked = false;
  int clickX = 0, clickY = 0;  // client pixels of the last click
};
KitSideWindowEvents TakeKitSideWindowEvents();

// The game window's client area on the desktop (headless: at (0, 0)).
bool GetKitMainWindowRect(KitRect* out);
// Gives the keyboard focus back to the game window.
void FocusKitMainWindow();
// Opens a file with the desktop's program for it; headless runs write the
// path to standard error instead.
void OpenWithDesktop(const char* path);
