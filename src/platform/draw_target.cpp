/*
 * Keeps one global handle that says where drawing goes, and looks its surface up afresh on each
 * use.
 */
#include <algorithm>

#include "platform/image/image_table.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"

namespace {
int g_drawTarget = KIT_BACK_SCREEN;
}

int SetDrawTarget(int handle) {
  if (handle != KIT_BACK_SCREEN && !IsRenderTarget(handle)) return -1;
  g_drawTarget = handle;
  return 0;
}

int GetDrawTarget() { return g_drawTarget; }

KitSurface& CurrentDrawSurface() {
  KitSurface* s = FindImageSurface(g_drawTarget);
  // The chosen image may be gone since it was set; the target then returns to the back screen.
  if (!s) {
    g_drawTarget = KIT_BACK_SCREEN;
    return KitBackScreen();
  }
  return *s;
}

void ClearDrawScreen() {
  KitSurface& s = CurrentDrawSurface();
  for (int y = 0; y < s.height; ++y) std::fill_n(s.Row(y), s.width, 0xFF000000u);
}
