// The SDL half of the side window; not for use outside src/platform/.
#pragma once

#include "platform/kit_core.h"
#include "platform/kit_side_window.h"
#include "platform/surface.h"

union SDL_Event;

namespace kit {
bool SdlOpenSideWindow(const char* title, int x, int y, int w, int h);
void SdlCloseSideWindow();
void SdlPresentSideWindow(const KitSurface& picture);
void SdlTakeSideWindowEvents(KitSideWindowEvents* into);
bool SdlMainWindowRect(KitRect* out);
void SdlFocusMainWindow();
void SdlOpenWithDesktop(const char* path);
// True when the event belongs to the side window (it is then taken).
bool SdlSideWindowEvent(const SDL_Event& e);
}  // namespace kit
