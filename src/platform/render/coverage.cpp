// DrawCoverageMask: one colour through an 8-bit coverage mask, the path every
// glyph of text takes. Text hands it many small boxes (a 16 px glyph with an
// edge is two boxes of some 200 pixels, much of them empty), so the work per
// call and per row is kept small: empty rows and empty ends of rows are
// skipped, and where the processor has AVX2 one kernel does the whole box.
// Pixels of zero coverage get weight zero, which leaves every channel as it
// is (a target without alpha already holds 255 in every alpha byte), so
// skipping them changes nothing.
#include <algorithm>

#include "platform/kit_draw.h"
#include "platform/render/blend.h"
#include "platform/render/simd.h"

namespace {

// The columns [lo, hi) of c[0..n) between the first and the last non-zero
// coverage; false when the row has none.
bool TrimRow(const uint8_t* c, int n, int* lo, int* hi) {
  int a = 0;
  while (a < n && c[a] == 0) ++a;
  if (a == n) return false;
  int b = n;
  while (c[b - 1] == 0) --b;
  *lo = a;
  *hi = b;
  return true;
}

}  // namespace

void DrawCoverageMask(const uint8_t* coverage, int pitch, int w, int h, int x, int y, uint32_t color) {
  KitSurface& t = CurrentDrawSurface();
  if (!coverage || w <= 0 || h <= 0 || t.Empty()) return;
  // Clip in 64 bits: positions may be far outside the target.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, t.width), y1 = std::min<int64_t>(int64_t{y} + h, t.height);
  if (x0 >= x1 || y0 >= y1) return;
  const BlendSetup b = MakeBlendSetup(t, false);
  const uint32_t c = (color & 0x00FFFFFFu) | 0xFF000000u;
  const int n = static_cast<int>(x1 - x0);
  const uint8_t* cov0 = coverage + (y0 - y) * static_cast<int64_t>(pitch) + (x0 - x);
  const bool copyMode = b.mode == 0 && b.dstAlpha;
  const uint32_t param = copyMode ? 255u : static_cast<uint32_t>(b.param);

  if (!b.mask) {
    render_simd::SolidMaskArgs a;
    switch (b.mode) {
      case 2: a.op = render_simd::kOpAdd; break;
      case 3: a.op = render_simd::kOpSub; break;
      case 4: case 11: a.op = render_simd::kOpMul; break;
      default: a.op = copyMode ? render_simd::kOpCopy : render_simd::kOpLerp; break;
    }
    a.dstAlpha = b.dstAlpha;
    a.dst = t.Row(static_cast<int>(y0)) + x0;
    a.dstStride = t.stride;
    a.left = static_cast<int>(x0);
    a.right = static_cast<int>(t.width - x1);
    a.cov = cov0;
    a.pitch = pitch;
    a.n = n;
    a.rows = static_cast<int>(y1 - y0);
    a.colour = SolidSource(b, c) | 0xFF000000u;
    a.param = param;
    if (render_simd::SolidMask(a)) return;
  }

  // Without AVX2, or under the screen mask: row by row, the empty ends skipped.
  const uint32_t src = SolidSource(b, c);
  for (int64_t ty = y0; ty < y1; ++ty) {
    const uint8_t* cr = cov0 + (ty - y0) * static_cast<int64_t>(pitch);
    uint32_t* dr = t.Row(static_cast<int>(ty)) + x0;
    int lo, hi;
    if (!TrimRow(cr, n, &lo, &hi)) continue;
    if (b.mask)
      BlendRow(b, dr + lo, nullptr, c, cr + lo, hi - lo, static_cast<int>(x0) + lo, static_cast<int>(ty));
    else
      BlendSolidCoverageRow(b, dr + lo, src, cr + lo, hi - lo);
  }
}
