/*
 * Keeps the window's place, its maximised state and the last pointer move asked for in the kit's
 * state, and passes each request on to SDL when a window is live. The state is written first, so
 * headless runs and calls made before the kit starts still read back what was asked.
 */
#include "platform/kit_window.h"
#include "platform/kit_window_for_tests.h"

#include <SDL.h>

#include "platform/kit_state.h"

using kit::S;

namespace {
SDL_Window* LiveWindow() { return S().started && !kit::Headless() ? kit::SdlMainWindow() : nullptr; }
WindowMaximiseHook g_maximiseHook = nullptr;
}  // namespace

void SetWindowMaximiseHook(WindowMaximiseHook hook) { g_maximiseHook = hook; }
bool WindowMaximiseHookSet() { return g_maximiseHook != nullptr; }

void kit::DesktopMaximised(bool maximised) {
  if (!S().windowed) return;
  S().maximised = maximised;
  if (g_maximiseHook) g_maximiseHook(maximised);
}

void MoveMouseCursor(int x, int y) {
  S().headlessMouseX = x;
  S().headlessMouseY = y;
  S().headlessMouseMoved = true;
  if (LiveWindow()) kit::SdlWarpMouse(x, y);
}

void MaximiseMainWindow() {
  S().maximised = true;
  if (SDL_Window* w = LiveWindow()) SDL_MaximizeWindow(w);
}

void RestoreMainWindow() {
  S().maximised = false;
  if (SDL_Window* w = LiveWindow()) SDL_RestoreWindow(w);
}

bool IsMainWindowMaximised() { return S().maximised; }

void GetMainWindowPos(int* x, int* y) {
  // Asks SDL afresh, as the player may have dragged the window; without a live one the stored
  // place is given.
  if (SDL_Window* w = LiveWindow()) SDL_GetWindowPosition(w, &S().windowX, &S().windowY);
  if (x) *x = S().windowX;
  if (y) *y = S().windowY;
}

void MoveMainWindow(int x, int y) {
  S().windowX = x;
  S().windowY = y;
  if (SDL_Window* w = LiveWindow()) SDL_SetWindowPosition(w, x, y);
}
