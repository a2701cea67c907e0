// Shapes in one colour, blended like every draw (the colour is opaque).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/kit_draw.h"
#include "platform/render/blend.h"
#include "platform/render/raster.h"

namespace {

uint32_t Opaque(uint32_t c) { return (c & 0x00FFFFFFu) | 0xFF000000u; }

// Fills [x0, x1) x [y0, y1), clipped in 64 bits.
void FillRect(KitSurface& t, const BlendSetup& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t c) {
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, t.width);
  y1 = std::min<int64_t>(y1, t.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int64_t y = y0; y < y1; ++y)
    BlendRow(b, t.Row(static_cast<int>(y)) + x0, nullptr, c, nullptr, static_cast<int>(x1 - x0), static_cast<int>(x0),
             static_cast<int>(y));
}

void Plot(KitSurface& t, const BlendSetup& b, int64_t x, int64_t y, uint32_t c) { FillRect(t, b, x, y, x + 1, y + 1, c); }

void FillPolygon(KitSurface& t, const BlendSetup& b, const double* xs, const double* ys, int n, uint32_t c) {
  ForEachSpan(xs, ys, n, t.width, t.height, [&](int y, int x0, int x1) {
    BlendRow(b, t.Row(y) + x0, nullptr, c, nullptr, x1 - x0, x0, y);
  });
}

// A one-pixel line from (x1, y1) to (x2, y2), the end point excluded.
void ThinLine(KitSurface& t, const BlendSetup& b, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t c) {
  const int64_t dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
  const int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Skip straight to the target when the line starts far outside: only lines
  // that cross the target are walked, and only over its extent.
  const int64_t steps = std::max(dx, -dy);
  if (steps > 4 * int64_t{t.width + t.height} + 8) {
    // Long lines: walk by parameter over the part inside the target.
    const double fx1 = double(x1), fy1 = double(y1), fx2 = double(x2), fy2 = double(y2);
    double t0 = 0, t1 = 1;
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) { if (r > t1) return false; t0 = std::max(t0, r); }
      else { if (r < t0) return false; t1 = std::min(t1, r); }
      return true;
    };
    const double ddx = fx2 - fx1, ddy = fy2 - fy1;
    if (!clip(-ddx, fx1 + 1) || !clip(ddx, t.width - fx1) || !clip(-ddy, fy1 + 1) || !clip(ddy, t.height - fy1)) return;
    const int64_t a = static_cast<int64_t>(std::floor(t0 * steps)), z = static_cast<int64_t>(std::ceil(t1 * steps));
    for (int64_t i = std::max<int64_t>(a - 1, 0); i <= std::min(z + 1, steps - 1); ++i) {
      const int64_t px = x1 + static_cast<int64_t>(std::llround(double(x2 - x1) * i / steps));
      const int64_t py = y1 + static_cast<int64_t>(std::llround(double(y2 - y1) * i / steps));
      Plot(t, b, px, py, c);
    }
    return;
  }
  int64_t err = dx + dy, x = x1, y = y1;
  while (x != x2 || y != y2) {
    Plot(t, b, x, y, c);
    const int64_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

}  // namespace

int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t color, int fill) {
  KitSurface& t = CurrentDrawSurface();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2 || t.Empty()) return 0;
  const BlendSetup b = MakeBlendSetup(t, false);
  const uint32_t c = Opaque(color);
  if (fill) {
    FillRect(t, b, x1, y1, x2, y2, c);
  } else {
    FillRect(t, b, x1, y1, x2, int64_t{y1} + 1, c);
    if (int64_t{y2} - 1 > y1) FillRect(t, b, x1, int64_t{y2} - 1, x2, y2, c);
    FillRect(t, b, x1, int64_t{y1} + 1, int64_t{x1} + 1, int64_t{y2} - 1, c);
    if (int64_t{x2} - 1 > x1) FillRect(t, b, int64_t{x2} - 1, int64_t{y1} + 1, x2, int64_t{y2} - 1, c);
  }
  return 0;
}

int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t color, int thickness) {
  KitSurface& t = CurrentDrawSurface();
  if (t.Empty()) return 0;
  const BlendSetup b = MakeBlendSetup(t, false);
  const uint32_t c = Opaque(color);
  if (thickness <= 1) {
    ThinLine(t, b, x1, y1, x2, y2, c);
    return 0;
  }
  // A rectangle of the thickness around the segment through pixel centres.
  const double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
  const double len = std::hypot(bx - ax, by - ay);
  if (len == 0) return 0;
  const double nx = -(by - ay) / len * thickness / 2, ny = (bx - ax) / len * thickness / 2;
  const double xs[4] = {ax + nx, bx + nx, bx - nx, ax - nx}, ys[4] = {ay + ny, by + ny, by - ny, ay - ny};
  FillPolygon(t, b, xs, ys, 4, c);
  return 0;
}

// Pixel (px, py) belongs to the ellipse about (x, y) with radii (rx, ry) when
// (px − x)² ry² + (py − y)² rx² <= rx² ry² (exact in integers). The outline of
// thickness k keeps the pixels of that ellipse that are outside the ellipse
// with radii (rx − k, ry − k).
int DrawEllipse(int x, int y, int rx, int ry, uint32_t color, int fill, int thickness) {
  KitSurface& t = CurrentDrawSurface();
  if (t.Empty() || rx < 0 || ry < 0) return 0;
  const BlendSetup b = MakeBlendSetup(t, false);
  const uint32_t c = Opaque(color);
  // Half-width of the ellipse (a, bb) on the row dy from its centre: the largest dx with dx² bb² + dy² a² <= a² bb².
  auto half = [](int64_t a, int64_t bb, int64_t dy) -> int64_t {
    if (bb == 0) return dy == 0 ? a : -1;
    if (dy > bb || dy < -bb) return -1;
    const __int128 lim = (__int128)a * a * bb * bb - (__int128)dy * dy * a * a;
    int64_t dx = static_cast<int64_t>(std::sqrt(static_cast<double>(lim))) / std::max<int64_t>(bb, 1);
    while ((__int128)(dx + 1) * (dx + 1) * bb * bb <= lim) ++dx;
    while (dx > 0 && (__int128)dx * dx * bb * bb > lim) --dx;
    return dx;
  };
  const int k = std::max(thickness, 1);
  const int64_t ylo = std::max<int64_t>(int64_t{y} - ry, 0), yhi = std::min<int64_t>(int64_t{y} + ry, t.height - 1);
  for (int64_t py = ylo; py <= yhi; ++py) {
    const int64_t dy = py - y;
    const int64_t o = half(rx, ry, dy);
    if (o < 0) continue;
    const int64_t irx = int64_t{rx} - k, iry = int64_t{ry} - k;
    const int64_t i = (fill || irx < 0 || iry < 0) ? -1 : half(irx, iry, dy);
    if (i < 0) {
      FillRect(t, b, int64_t{x} - o, py, int64_t{x} + o + 1, py + 1, c);
    } else {
      FillRect(t, b, int64_t{x} - o, py, int64_t{x} - i, py + 1, c);
      FillRect(t, b, int64_t{x} + i + 1, py, int64_t{x} + o + 1, py + 1, c);
    }
  }
  return 0;
}

int DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill) {
  KitSurface& t = CurrentDrawSurface();
  if (t.Empty()) return 0;
  const BlendSetup b = MakeBlendSetup(t, false);
  const uint32_t c = Opaque(color);
  if (fill) {
    const double xs[3] = {double(x1), double(x2), double(x3)}, ys[3] = {double(y1), double(y2), double(y3)};
    FillPolygon(t, b, xs, ys, 3, c);
  } else {
    ThinLine(t, b, x1, y1, x2, y2, c);
    ThinLine(t, b, x2, y2, x3, y3, c);
    ThinLine(t, b, x3, y3, x1, y1, c);
  }
  return 0;
}
