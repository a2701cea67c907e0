#include <algorithm>

#include "platform/image/image_table.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/render/blend.h"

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

void DrawCoverageMask(const uint8_t* coverage, int pitch, int w, int h, int x, int y, uint32_t color) {
  KitSurface& t = CurrentDrawSurface();
  if (!coverage || w <= 0 || h <= 0 || t.Empty()) return;
  // Clip in 64 bits: positions may be far outside the target.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, t.width), y1 = std::min<int64_t>(int64_t{y} + h, t.height);
  if (x0 >= x1 || y0 >= y1) return;
  const BlendSetup b = MakeBlendSetup(t, false);
  const uint32_t c = (color & 0x00FFFFFFu) | 0xFF000000u;
  for (int64_t ty = y0; ty < y1; ++ty) {
    const uint8_t* cov = coverage + (ty - y) * static_cast<int64_t>(pitch) + (x0 - x);
    BlendRow(b, t.Row(static_cast<int>(ty)) + x0, nullptr, c, cov, static_cast<int>(x1 - x0), static_cast<int>(x0),
             static_cast<int>(ty));
  }
}
