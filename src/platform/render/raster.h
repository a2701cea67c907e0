// Internal: convex polygon spans and image sampling shared by the draw calls.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/surface.h"

// std::ceil(x), exact where |x| < 2^52 (a zero may lose its sign, which the
// column it becomes does not keep), in fewer steps than the compiler's own
// ceil for x86-64's baseline, which has no rounding instruction; see ToFix.
inline double SpanCeil(double x) {
  constexpr double kExact = 4503599627370496.0;
  if (!(x > -kExact && x < kExact)) return std::ceil(x);
  const double i = static_cast<double>(static_cast<int64_t>(x));
  return i < x ? i + 1 : i;
}

// Calls span(y, x0, x1) for each row of the convex polygon (xs, ys) (n corners
// in order) clipped to [0, w) x [0, h). A pixel belongs to the polygon when its
// centre (x + 0.5, y + 0.5) lies inside, or on a left or top edge: rows take
// centres in [ymin, ymax), spans take centres in [left, right). Two polygons
// sharing an edge therefore never draw a pixel twice. Non-finite corners draw nothing.
// A template, so that the call a row is inlined: through a std::function it
// took 1.2 % of the profile of bench_pictures' rotated frame. The edges are
// oriented once for all rows, not once per row with an integer division for
// the index of each edge's end: the picture layer of that frame (nearest)
// went from 71.7 to 70.1 million instructions (callgrind, one frame), the
// walk outside the blend from 13.1 to 11.5; the time saved was below the
// noise at load 13-14.
template <class Span>
void ForEachSpan(const double* xs, const double* ys, int n, int w, int h, Span&& span) {
  if (n < 3 || w <= 0 || h <= 0) return;
  double ymin = ys[0], ymax = ys[0];
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return;
    ymin = std::min(ymin, ys[i]);
    ymax = std::max(ymax, ys[i]);
  }
  // Rows whose centre lies in [ymin, ymax). A polygon far above or below the
  // target leaves r0 or r1 beyond int: test before converting.
  const double r0 = std::max(0.0, std::ceil(ymin - 0.5)), r1 = std::min<double>(h, std::ceil(ymax - 0.5));
  if (!(r0 < r1)) return;
  // Each edge from its upper end, so neighbours sharing it compute the same
  // x; oriented once for all rows, with the differences the rows use.
  struct Edge {
    double ax, ay, by, dx, dy;
  };
  constexpr int kFewEdges = 8;
  Edge few[kFewEdges];
  std::vector<Edge> many;
  Edge* edges = few;
  if (n > kFewEdges) {
    many.resize(static_cast<size_t>(n));
    edges = many.data();
  }
  for (int i = 0; i < n; ++i) {
    double ax = xs[i], ay = ys[i], bx = xs[i + 1 < n ? i + 1 : 0], by = ys[i + 1 < n ? i + 1 : 0];
    if (ay > by || (ay == by && ax > bx)) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    edges[i] = {ax, ay, by, bx - ax, by - ay};
  }
  for (int y = static_cast<int>(r0); y < static_cast<int>(r1); ++y) {
    const double yc = y + 0.5;
    double left = INFINITY, right = -INFINITY;
    for (int i = 0; i < n; ++i) {
      const Edge& e = edges[i];
      if (!(e.ay <= yc && yc < e.by)) continue;
      const double x = e.ax + (yc - e.ay) * e.dx / e.dy;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    if (!(left < right)) continue;
    const double c0 = std::max(0.0, SpanCeil(left - 0.5)), c1 = std::min<double>(w, SpanCeil(right - 0.5));
    if (c0 < c1) span(y, static_cast<int>(c0), static_cast<int>(c1));
  }
}

// When the polygon is an axis-aligned rectangle (four corners, edges level
// and upright), the spans ForEachSpan gives it are the rows [*row0, *row1),
// each from *col0 to *col1 (an empty range when it draws nothing): true, and
// the draw can walk them without the per-row edge work. False otherwise.
bool RectangleSpans(const double* xs, const double* ys, int n, int w, int h, int* row0, int* row1, int* col0,
                    int* col1);

// The longest run of a target row that a draw samples in one call (its
// positions restart from the map at each run's first pixel).
constexpr int kRowChunk = 4096;

// An affine map from target pixel positions to source positions:
// u = a x + b y + c, v = d x + e y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
};
// The map that takes the target points p0, p1, p2 to the source points
// q0, q1, q2; false when the target triangle is degenerate.
bool AffineFromTriangles(const double* px, const double* py, const double* qx, const double* qy, Affine* out);

// Samples n pixels of `src` along a target row: pixel i has its centre at
// (x0 + i + 0.5, y + 0.5), mapped by m. Nearest: the texel containing (u, v).
// Bilinear: texels around (u - 0.5, v - 0.5) with 8-bit fractions fx, fy,
//   h0 = (t00 (256 − fx) + t10 fx + 128) >> 8,  h1 likewise on the row below,
//   out = (h0 (256 − fy) + h1 fy + 128) >> 8   per channel, alpha included.
// Texel indices are clamped to the source (its edge repeats; nothing beyond a
// sub-image is read), or wrapped when `wrap` is set (tiling).
// 16.16 fixed point of v, rounded to nearest and clamped to +-2^46 (which
// keeps 16.16 values and their steps in int64). Inline: draws call it per row.
inline int64_t ToFix(double v) {
  constexpr double kLimit = 70368744177664.0;
  const double t = v * 65536.0 + 0.5;
  // Within the limits the floor is the truncation, less one where that went
  // up: exact, and shorter than the compiler's floor for x86-64's baseline,
  // which has no rounding instruction (draws call this twice a row). With
  // SpanCeil, in bench_pictures' rotated frame (nearest): 11.5 -> 10.4
  // million instructions a frame in the draws outside the kernel
  // (callgrind), 7.69 -> 7.47 ms (medians of 18 interleaved runs, one core,
  // load 6).
  if (t >= -kLimit && t <= kLimit) {
    const int64_t i = static_cast<int64_t>(t);
    return i - (static_cast<double>(i) > t);
  }
  return static_cast<int64_t>(std::clamp(std::floor(t), -kLimit, kLimit));
}

// Without wrapping, nearest sampling of a target row reads one source row
// and, for the same x0 and n, the same pixels of it whenever the map keeps
// source columns independent of the target row (b == 0) and rows level
// (d rounds to 0): then the index of that source row, else -1.
int NearestRowOf(const KitSurface& src, const Affine& m, int x0, int y);

// NearestRowOf for the rows of one draw (column x0 fixed), the column's
// share of the map worked out once; only for maps NearestRowOf accepts.
struct NearestRows {
  const KitSurface& src;
  const Affine& m;
  double columnTerm;
  NearestRows(const KitSurface& s, const Affine& map, int x0) : src(s), m(map), columnTerm(map.d * (x0 + 0.5)) {}
  // (ToFix(v) >> 16) clamped to the image's rows, with v as NearestRowOf
  // computes it, without the floor: every value below 0 (and NaN) gives row
  // 0 and every one beyond the fixed-point range the last row, and for those
  // between truncation is the floor. Enlarged draws ask once a target row.
  int RowAt(int y) const {
    constexpr double kLimit = 70368744177664.0;
    const double t = (columnTerm + m.e * (y + 0.5) + m.f) * 65536.0 + 0.5;
    if (!(t >= 0)) return 0;
    if (t >= kLimit) return src.height - 1;
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(t) >> 16, src.height - 1));
  }
};

// Nearest sampling without wrapping at one source pixel per target pixel
// (1:1, rows level): the n pixels SampleRow would give are a run of one
// source row, returned in place; null when the map is not 1:1 or the run
// would reach past the source's edge (where the edge pixel repeats).
const uint32_t* NearestRun(const KitSurface& src, const Affine& m, int x0, int y, int n);

void SampleRow(const KitSurface& src, const Affine& m, int x0, int y, int n, bool bilinear, bool wrap, uint32_t* out);
