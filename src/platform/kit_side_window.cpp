/*
 * Keeps one record of the side window (rectangle, last picture, waiting events) and passes
 * requests on to the SDL calls unless the run is headless. Headless runs work from the record
 * alone. Posted clicks land in the same event slot that SDL's events are merged into, and taking
 * the events empties it.
 */
#include "platform/kit_side_window.h"
#include "platform/kit_side_window_for_tests.h"

#include <cstdio>

#include "platform/kit_state.h"
#include "platform/kit_side_window_sdl.h"

namespace {

struct SideWindow {
  bool open = false;
  KitRect rect;
  KitSurface picture;
  KitSideWindowEvents events;
};
SideWindow g_side;

}  // namespace

bool OpenKitSideWindow(const char* titleUtf8, int x, int y, int w, int h) {
  if (w < 1 || h < 1) return false;
  if (!kit::Headless() && !kit::SdlOpenSideWindow(titleUtf8, x, y, w, h)) return false;
  g_side.open = true;
  // The rectangle holds edges, not a size: 320 x 240 opened at (100, 50) is stored as 100, 50,
  // 420, 290.
  g_side.rect = KitRect{x, y, x + w, y + h};
  g_side.events = KitSideWindowEvents{};
  return true;
}

void CloseKitSideWindow() {
  if (!kit::Headless()) kit::SdlCloseSideWindow();
  g_side = SideWindow{};
}

bool KitSideWindowOpen() { return g_side.open; }

void PresentKitSideWindow(const KitSurface& picture) {
  if (!g_side.open) return;
  g_side.picture = picture;
  if (!kit::Headless()) kit::SdlPresentSideWindow(picture);
}

const KitSurface& KitSideWindowPicture() { return g_side.picture; }

bool GetKitSideWindowRect(KitRect* out) {
  if (!g_side.open) return false;
  *out = g_side.rect;
  return true;
}

KitSideWindowEvents TakeKitSideWindowEvents() {
  // SDL's events are merged over those already posted before the slot is reset, so each click is
  // reported once.
  if (!kit::Headless()) kit::SdlTakeSideWindowEvents(&g_side.events);
  const KitSideWindowEvents events = g_side.events;
  g_side.events = KitSideWindowEvents{};
  return events;
}

void PostKitSideWindowClick(int x, int y) {
  // One slot, no queue: a second click before the next take replaces the first one's position.
  g_side.events.clicked = true;
  g_side.events.clickX = x;
  g_side.events.clickY = y;
}

void PostKitSideWindowClose() { g_side.events.closeAsked = true; }

bool GetKitMainWindowRect(KitRect* out) {
  if (kit::Headless()) {
    const kit::State& s = kit::S();
    *out = KitRect{0, 0, static_cast<int>(s.screenWidth * s.scaleX), static_cast<int>(s.screenHeight * s.scaleY)};
    return true;
  }
  return kit::SdlMainWindowRect(out);
}

void FocusKitMainWindow() {
  if (!kit::Headless()) kit::SdlFocusMainWindow();
}

void OpenWithDesktop(const char* path) {
  if (kit::Headless()) {
    std::fprintf(stderr, "vesk-game: open %s\n", path);
    return;
  }
  kit::SdlOpenWithDesktop(path);
}
