// The main window as the screen-mode settings move it: maximised (the
// virtual full screen) or restored, its place on the desktop, and the mouse
// pointer moved by the game. Headless runs keep the values only.
#pragma once

// Moves the pointer to (x, y) in back-screen pixels.
void MoveMouseCursor(int x, int y);

void MaximiseMainWindow();
void RestoreMainWindow();
bool IsMainWindowMaximised();

// The window's top-left corner on the desktop.
void GetMainWindowPos(int* x, int* y);
void MoveMainWindow(int x, int y);
