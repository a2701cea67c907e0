// The program never calls these: tests use them to see what the side window shows and click it headless.
#pragma once

#include "platform/kit_core.h"
#include "platform/surface.h"

bool KitSideWindowOpen();
// The picture last presented (empty before the first).
const KitSurface& KitSideWindowPicture();
// The window's place on the desktop (headless: as opened).
bool GetKitSideWindowRect(KitRect* out);

// Headless: a click or a press of the close button, as the player would make them.
void PostKitSideWindowClick(int x, int y);
void PostKitSideWindowClose();
