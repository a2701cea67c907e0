// The inner loops are written for the vectoriser (render.cmake builds this file at -O3).
#include "platform/render/raster.h"

#include <algorithm>
#include <cmath>

#include "platform/render/simd.h"

namespace {
// Turns geometry into pixel ranges and reads image pixels for them. RectangleSpans finds the rows
// and columns of an upright rectangle, and AffineFromTriangles solves the map from target to
// source. NearestRun and SampleRow then walk one target row through that map in 16.16 fixed point,
// starting from the centre of its first pixel. SampleRow hands groups of pixels to the render_simd
// kernels and finishes in scalar code whatever they decline. Nothing is kept between calls.
constexpr uint32_t RB = 0x00FF00FFu;
}  // namespace

// The test on d is made after rounding to 16.16, so a tilt too small to move the fixed-point row
// still counts as level.
int NearestRowOf(const KitSurface& src, const Affine& m, int x0, int y) {
  if (m.b != 0 || ToFix(m.d) != 0) return -1;
  return NearestRows(src, m, x0).RowAt(y);
}

namespace {

// Weights p by 256 - f and q by f, two channels per multiplication. A channel peaks at 255 * 256 +
// 128 = 65408, so nothing carries into its neighbour. Mixing 0 and 255 at f = 128 gives 32768 >> 8
// = 128.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  const uint32_t g = 256 - f;
  const uint32_t rb = (((p & RB) * g + (q & RB) * f + 0x00800080u) >> 8) & RB;
  const uint32_t ag = ((((p >> 8) & RB) * g + ((q >> 8) & RB) * f + 0x00800080u) >> 8) & RB;
  return rb | (ag << 8);
}

// C++ remainders keep the dividend's sign: -1 % 4 is -1, which becomes 3.
inline int Wrap(int64_t i, int n) {
  int64_t r = i % n;
  return static_cast<int>(r < 0 ? r + n : r);
}
}  // namespace

bool RectangleSpans(const double* xs, const double* ys, int n, int w, int h, int* row0, int* row1, int* col0,
                    int* col1) {
  if (n != 4) return false;
  // The corners may start along a level or an upright edge. Equality is exact, so NaN fails both
  // tests and only infinities reach the finite check below.
  const bool levelFirst = ys[0] == ys[1] && ys[2] == ys[3] && xs[1] == xs[2] && xs[3] == xs[0];
  const bool uprightFirst = xs[0] == xs[1] && xs[2] == xs[3] && ys[1] == ys[2] && ys[3] == ys[0];
  if (!levelFirst && !uprightFirst) return false;
  *row0 = *row1 = *col0 = *col1 = 0;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return true;
  if (w <= 0 || h <= 0) return true;
  // Corners 0 and 2 are opposite in either order, so they hold both extremes.
  const double top = std::min(ys[0], ys[2]), bottom = std::max(ys[0], ys[2]);
  const double left = std::min(xs[0], xs[2]), right = std::max(xs[0], xs[2]);
  // The same centre rules as ForEachSpan; a rectangle of no height or width draws nothing.
  if (!(top < bottom) || !(left < right)) return true;
  // Clamped as doubles, since a distant corner would not fit an int. Edges 1.5 and 3.5 give rows 1
  // and 2.
  const double r0 = std::max(0.0, std::ceil(top - 0.5)), r1 = std::min<double>(h, std::ceil(bottom - 0.5));
  const double c0 = std::max(0.0, std::ceil(left - 0.5)), c1 = std::min<double>(w, std::ceil(right - 0.5));
  if (!(r0 < r1) || !(c0 < c1)) return true;
  *row0 = static_cast<int>(r0);
  *row1 = static_cast<int>(r1);
  *col0 = static_cast<int>(c0);
  *col1 = static_cast<int>(c1);
  return true;
}

bool AffineFromTriangles(const double* px, const double* py, const double* qx, const double* qy, Affine* out) {
  const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
  // On failure *out is left untouched.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  // Solve for (a, b) with u = a x + b y + c through the three pairs, likewise (d, e).
  auto solve = [&](const double* q, double* a, double* b, double* c) {
    // Subtracting the first pair removes c, leaving two equations for a and b; c then follows from
    // point 0.
    const double du1 = q[1] - q[0], du2 = q[2] - q[0];
    *a = (du1 * (py[2] - py[0]) - du2 * (py[1] - py[0])) / det;
    *b = (du2 * (px[1] - px[0]) - du1 * (px[2] - px[0])) / det;
    *c = q[0] - *a * px[0] - *b * py[0];
  };
  solve(qx, &out->a, &out->b, &out->c);
  solve(qy, &out->d, &out->e, &out->f);
  return true;
}

const uint32_t* NearestRun(const KitSurface& src, const Affine& m, int x0, int y, int n) {
  if (ToFix(m.a) != 65536 || m.b != 0 || ToFix(m.d) != 0) return nullptr;
  const double cx = x0 + 0.5, cy = y + 0.5;
  const int64_t first = ToFix(m.a * cx + m.b * cy + m.c) >> 16;
  const int64_t row = ToFix(m.d * cx + m.e * cy + m.f) >> 16;
  // A row outside the image can be clamped and stays one run, but repeated edge columns are not
  // contiguous in memory.
  if (first < 0 || first + n > src.width) return nullptr;
  return src.Row(static_cast<int>(std::clamp<int64_t>(row, 0, src.height - 1))) + first;
}

void SampleRow(const KitSurface& src, const Affine& m, int x0, int y, int n, bool bilinear, bool wrap,
               uint32_t* out) {
  const double cx = x0 + 0.5, cy = y + 0.5;
  const int W = src.width, H = src.height;
  // Only the first position comes from the map; later ones add the rounded step, so rounding error
  // grows along the run.
  int64_t U = ToFix(m.a * cx + m.b * cy + m.c), V = ToFix(m.d * cx + m.e * cy + m.f);
  const int64_t dU = ToFix(m.a), dV = ToFix(m.d);
  if (!bilinear) {
    if (dV == 0 && !wrap) {
      // Axis-aligned: one source row.
      const int64_t vy = V >> 16;
      const uint32_t* row = src.Row(static_cast<int>(std::clamp<int64_t>(vy, 0, H - 1)));
      const int64_t W1 = W - 1;
      int i = 0;
      // The enlarging kernel refuses negative positions, so these pixels are filled first.
      for (; i < n && U < 0; ++i, U += dU) out[i] = row[0];
      // Inside the row, enlarging: the vector kernel, as far as it goes.
      if (dU >= 0 && dU <= 65536 && i < n) {
        const int k = render_simd::SampleNearestEnlarge(row, U, dU, W, n - i, out + i);
        i += k;
        U += int64_t{k} * dU;
      }
      for (; i < n; ++i, U += dU) out[i] = row[std::clamp<int64_t>(U >> 16, 0, W1)];
      return;
    }
    int i = 0;
    // The kernel clamps its indices, so tiling must use the scalar loop.
    if (!wrap) {
      i = render_simd::SampleNearest(src.pixels, src.stride, W, H, U, V, dU, dV, n, out);
      U += int64_t{i} * dU;
      V += int64_t{i} * dV;
    }
    for (; i < n; ++i, U += dU, V += dV) {
      const int64_t ux = U >> 16, vy = V >> 16;
      const int tx = wrap ? Wrap(ux, W) : static_cast<int>(std::clamp<int64_t>(ux, 0, W - 1));
      const int ty = wrap ? Wrap(vy, H) : static_cast<int>(std::clamp<int64_t>(vy, 0, H - 1));
      out[i] = src.Row(ty)[tx];
    }
    return;
  }
  // Half a texel back, so that u = 2.5, the centre of texel 2, gives index 2 with fraction 0.
  U -= 32768;
  V -= 32768;
  // Where every texel lies inside the image the vector kernel does groups of
  // pixels; each group it refuses (clamped at an edge) is done here.
  const bool vec = !wrap && render_simd::Enabled();
  int groupEnd = 0;
  for (int i = 0; i < n; ++i, U += dU, V += dV) {
    if (vec && i >= groupEnd) {
      const int k = render_simd::SampleBilinear(src.pixels, src.stride, W, H, U, V, dU, dV, n - i, out + i);
      i += k;
      U += int64_t{k} * dU;
      V += int64_t{k} * dV;
      // After a refusal, eight pixels go through the scalar code before the kernel is asked again.
      groupEnd = i + 8;
      if (i >= n) break;
    }
    const int64_t ux = U >> 16, vy = V >> 16;
    // Also holds below zero: U = -16384 (-0.25) gives index -1 and fraction 192.
    const uint32_t fx = static_cast<uint32_t>((U >> 8) & 255), fy = static_cast<uint32_t>((V >> 8) & 255);
    int xa, xb, ya, yb;
    if (wrap) {
      xa = Wrap(ux, W);
      xb = xa + 1 == W ? 0 : xa + 1;
      ya = Wrap(vy, H);
      yb = ya + 1 == H ? 0 : ya + 1;
    } else {
      xa = static_cast<int>(std::clamp<int64_t>(ux, 0, W - 1));
      // Clamped separately from xa: beyond an edge both columns meet on the edge texel, and the
      // fraction no longer matters.
      xb = static_cast<int>(std::clamp<int64_t>(ux + 1, 0, W - 1));
      ya = static_cast<int>(std::clamp<int64_t>(vy, 0, H - 1));
      yb = static_cast<int>(std::clamp<int64_t>(vy + 1, 0, H - 1));
    }
    const uint32_t* ra = src.Row(ya);
    const uint32_t* rb = src.Row(yb);
    out[i] = Mix(Mix(ra[xa], ra[xb], fx), Mix(rb[xa], rb[xb], fx), fy);
  }
}
