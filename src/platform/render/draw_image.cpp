// Image draw calls: blits, stretches, rotations, free quads, tiling and the
// transition draw through a blend mask.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/render/blend.h"
#include "platform/render/raster.h"
#include "platform/render/upright_bilinear.h"

namespace {

// Copy of a source surface so that drawing an image onto itself reads the old pixels.
const KitSurface* SourceFor(int image, KitSurface& target, KitSurface* scratch) {
  const KitSurface* s = FindImageSurface(image);
  if (!s || s->Empty()) return nullptr;
  if (s->storage && target.storage && s->storage == target.storage) {
    *scratch = MakeSurface(s->width, s->height, s->hasAlpha);
    if (scratch->Empty()) return nullptr;
    for (int y = 0; y < s->height; ++y) std::copy_n(s->Row(y), s->width, scratch->Row(y));
    return scratch;
  }
  return s;
}

bool Bilinear() { return DrawState().samplingMode != 0; }

// The source column of each of the k target pixels from c0 on, as SampleRow
// picks them, for a map whose source columns do not depend on the row.
void NearestColumns(const KitSurface& src, const Affine& m, int c0, int y, int k, int32_t* out) {
  const double cx = c0 + 0.5, cy = y + 0.5;
  const int64_t U = ToFix(m.a * cx + m.b * cy + m.c), dU = ToFix(m.a);
  for (int i = 0; i < k; ++i) out[i] = static_cast<int32_t>(std::clamp<int64_t>((U + i * dU) >> 16, 0, src.width - 1));
}

// A nearest draw that is not 1:1 over the target rectangle [c0, c0 + k) x
// [r0, r1), for a map whose source rows and columns do not depend on each
// other: the target rows that show the same source row (an enlarged image)
// as one run, every run in one call of the kernel, which reads each run's
// source row ahead while it draws the one before. False, having drawn
// nothing, where no vector kernel takes the draw. (Figures at
// image_rows_wide::BlendSampledRuns.)
bool DrawSampledRuns(const KitSurface& src, KitSurface& t, const BlendSetup& b, const Affine& m, int r0, int r1,
                     int c0, int k) {
  static thread_local std::vector<int32_t> columns;
  static thread_local std::vector<image_rows_wide::SourceRun> runs;
  columns.resize(static_cast<size_t>(k));
  NearestColumns(src, m, c0, r0, k, columns.data());
  runs.clear();
  const NearestRows rowsOf(src, m, c0);
  for (int y = r0, row = rowsOf.RowAt(r0); y < r1;) {
    int rows = 1, next = -1;
    for (; y + rows < r1; ++rows)
      if ((next = rowsOf.RowAt(y + rows)) != row) break;
    runs.push_back({src.Row(row), rows});
    y += rows;
    row = next;
  }
  return BlendSampledRows(b, t.Row(r0) + c0, t.stride, runs.data(), static_cast<int>(runs.size()), columns.data(),
                          src.width, k);
}

// A 1:1 nearest draw over [c0, c0 + k) x [r0, r1): target rows that show one
// source row after another go to the blend as one draw of several rows.
void DrawOneToOneRows(const KitSurface& src, KitSurface& t, const BlendSetup& b, const Affine& m, int r0, int r1,
                      int c0, int k, uint32_t* buf) {
  for (int y = r0; y < r1;) {
    int rows = 1;
    const uint32_t* run = NearestRun(src, m, c0, y, k);
    if (!run) {
      // Not met today (whether a map is 1:1 does not depend on the row), but sampled right if it were.
      SampleRow(src, m, c0, y, k, false, false, buf);
      BlendRows(b, t.Row(y) + c0, t.stride, buf, 0, k, 1, c0, y);
      ++y;
      continue;
    }
    for (; y + rows < r1; ++rows) {
      const uint32_t* next = NearestRun(src, m, c0, y + rows, k);
      if (!next || next - run != rows * static_cast<std::ptrdiff_t>(src.stride)) break;
    }
    BlendRows(b, t.Row(y) + c0, t.stride, run, src.stride, k, rows, c0, y);
    y += rows;
  }
}

// Nearest sampling over the target rectangle [c0, c1) x [r0, r1): 1:1 draws
// and enlarged or shrunk ones through the kernel's runs; what no kernel takes
// is sampled a row at a time, target rows that show the same source row
// blended as one draw of several rows.
void DrawNearestRectangle(const KitSurface& src, KitSurface& t, const BlendSetup& b, const Affine& m, int r0, int r1,
                          int c0, int c1, uint32_t* buf) {
  const int k = c1 - c0;
  // Whether the map is 1:1 does not depend on the row.
  if (NearestRun(src, m, c0, r0, k)) {
    DrawOneToOneRows(src, t, b, m, r0, r1, c0, k, buf);
    return;
  }
  // Whether the source rows can be had from the target rows alone depends on the map, not the row.
  const bool rowsKnown = NearestRowOf(src, m, c0, r0) >= 0;
  if (rowsKnown && DrawSampledRuns(src, t, b, m, r0, r1, c0, k)) return;
  const NearestRows rowsOf(src, m, c0);
  for (int y = r0; y < r1;) {
    int rows = 1;
    if (rowsKnown)
      for (const int row = rowsOf.RowAt(y); y + rows < r1 && rowsOf.RowAt(y + rows) == row;) ++rows;
    SampleRow(src, m, c0, y, k, false, false, buf);
    BlendRows(b, t.Row(y) + c0, t.stride, buf, 0, k, rows, c0, y);
    y += rows;
  }
}

bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Reads the source texels of the box [u0, u1] x [v0, v1] into the caches
// ahead of the draw, one prefetch a cache line, row after row: a rotated
// walk reads texels in an order the processor's own prefetching does not
// follow, and an image drawn once a frame is not in the caches. Prefetches,
// not loads: a load that misses holds its place in the processor's window
// until its line comes, and the loads of a large box filled that window
// while the span arithmetic beside them waited.
//   200 rotated pictures of bench_pictures, one core of a Zen 5 EPYC,
//   medians of 9 interleaved: nearest 4.69 -> 4.27 ms, bilinear 7.50 ->
//   6.51 ms (load 1.5-1.8); in a slower minute 6.39 -> 5.94 and 9.47 ->
//   8.79 ms. BM_HeavyFrame and BM_RotatedShrunkLargeImage unchanged. On the
//   processors measured before, prefetches in place of the loads changed
//   nothing.
void ReadSourceBox(const KitSurface& src, int u0, int v0, int u1, int v1) {
  constexpr int kLinePixels = 16;
  for (int y = v0; y <= v1; ++y) {
    const uint32_t* row = src.Row(y);
    for (int u = u0; u <= u1; u += kLinePixels) __builtin_prefetch(row + u, 0, 3);
    __builtin_prefetch(row + u1, 0, 3);
  }
}

// ReadSourceBox over the texels the segments read (the four texels of
// bilinear sampling included), clamped to the image. Draws now spread the
// read through their walk (SpreadSourceRead); this one remains for
// polygons whose box cannot be had from their corners.
//   200 rotated pictures of bench_pictures, one core, load 19: nearest
//   19.7 -> 8.6 ms, bilinear 40 -> 17.5 ms; the same 200 draws from one
//   image, which stays in the caches, took 6.4 ms without it. The read is
//   about 1.0 of today's 6.8 ms (nearest); spreading it through the draw,
//   each source row prefetched or loaded a few segments before the first
//   segment that reads it, measured 6.4-9.2 ms nearest and 9.9-17.6 ms
//   bilinear against 6.5-6.9 and 9.8 ms. The whole layer drawn in 2 to 16
//   bands of rows, so that the target rows stay in the second-level cache,
//   took 7.1-14.8 ms nearest against 6.2: the box of a turned picture's band
//   holds far more than the band reads, and without the read the draw waits
//   on the source (16-21 ms). The next picture's image prefetched while this
//   one draws (a share of its lines after each segment) measured no gain:
//   nearest 6.0-6.5 against 6.5-6.7 ms, bilinear 9.5-10.7 against 9.7-10.1.
//   Prefetch instructions do not bring lines from memory in time here: each
//   line prefetched in the order the turned walk first reaches it (per
//   column of lines, eight target rows ahead, the segments drawn four rows
//   at a time) took 10.2 ms nearest against 7.3, every line prefetched
//   before the draw 14.1, with one load a page beside them 17.2. The box
//   read as two streams of rows at once took 8.1 against 7.6 ms.
// A box of more cache lines than the draw has pixels (a large image drawn
// shrunk) is not read: the draw touches fewer lines than the read would.
//   BM_RotatedShrunkLargeImage (8192 x 8192 at 10 %, one core, load 8-12):
//   nearest 16.8-19.3 -> 2.1 ms, bilinear 20.5-24.0 -> 6.0-6.3 ms; the 200
//   rotated pictures of bench_pictures are unchanged (6.2 and 9.3 ms).
void ReadSegmentsSource(const KitSurface& src, const std::vector<render_simd::MappedSegment>& segments, int64_t dU,
                        int64_t dV) {
  if (segments.empty()) return;
  int64_t u0 = INT64_MAX, v0 = INT64_MAX, u1 = INT64_MIN, v1 = INT64_MIN;
  int64_t pixels = 0;
  for (const render_simd::MappedSegment& g : segments) {
    const int64_t ue = g.u + (g.n - 1) * dU, ve = g.v + (g.n - 1) * dV;
    u0 = std::min({u0, int64_t{g.u}, ue});
    u1 = std::max({u1, int64_t{g.u}, ue});
    v0 = std::min({v0, int64_t{g.v}, ve});
    v1 = std::max({v1, int64_t{g.v}, ve});
    pixels += g.n;
  }
  auto clampTo = [](int64_t v, int n) { return static_cast<int>(std::clamp<int64_t>(v, 0, n - 1)); };
  const int bu0 = clampTo(u0 >> 16, src.width), bv0 = clampTo(v0 >> 16, src.height);
  const int bu1 = clampTo((u1 >> 16) + 1, src.width), bv1 = clampTo((v1 >> 16) + 1, src.height);
  const int64_t lines = (int64_t{bu1 - bu0} / 16 + 1) * (int64_t{bv1} - bv0 + 1);
  if (lines > pixels) return;
  ReadSourceBox(src, bu0, bv0, bu1, bv1);
}

// A box of source texels: columns [u0, u1], rows [v0, v1].
struct SourceBox {
  int u0, v0, u1, v1;
};

// The source box of the part of the convex polygon (xs, ys) inside the
// target [0, w] x [0, h] under the map m, a texel wider on each side (for
// the rounding of positions and bilinear sampling's second texel) and
// clamped to the image, with that part's area in pixels: every texel the
// draw of the polygon reads lies in the box. False when no part is left or
// a value is not finite.
bool VisibleSourceBox(const KitSurface& src, const double* xs, const double* ys, int n, int w, int h, const Affine& m,
                      SourceBox* box, double* area, double* top, double* bottom) {
  struct Point {
    double c[2];
  };
  static thread_local std::vector<Point> poly, next;
  poly.clear();
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
    poly.push_back({{xs[i], ys[i]}});
  }
  // One edge of the target at a time (Sutherland-Hodgman): keep what lies on its inner side.
  auto clip = [](int axis, double limit, bool below) {
    next.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const Point& a = poly[i];
      const Point& b = poly[i + 1 < poly.size() ? i + 1 : 0];
      const double da = below ? limit - a.c[axis] : a.c[axis] - limit;
      const double db = below ? limit - b.c[axis] : b.c[axis] - limit;
      if (da >= 0) next.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        const double f = da / (da - db);
        next.push_back({{a.c[0] + f * (b.c[0] - a.c[0]), a.c[1] + f * (b.c[1] - a.c[1])}});
      }
    }
    poly.swap(next);
  };
  clip(0, 0, false);
  clip(0, w, true);
  clip(1, 0, false);
  clip(1, h, true);
  if (poly.size() < 3) return false;
  double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY, twice = 0;
  *top = INFINITY;
  *bottom = -INFINITY;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point& p = poly[i];
    const Point& q = poly[i + 1 < poly.size() ? i + 1 : 0];
    twice += p.c[0] * q.c[1] - q.c[0] * p.c[1];
    const double u = m.a * p.c[0] + m.b * p.c[1] + m.c, v = m.d * p.c[0] + m.e * p.c[1] + m.f;
    u0 = std::min(u0, u);
    u1 = std::max(u1, u);
    v0 = std::min(v0, v);
    v1 = std::max(v1, v);
    *top = std::min(*top, p.c[1]);
    *bottom = std::max(*bottom, p.c[1]);
  }
  if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return false;
  auto clampTo = [](double v, int n) { return static_cast<int>(std::clamp(std::floor(v), 0.0, n - 1.0)); };
  *box = {clampTo(u0 - 1, src.width), clampTo(v0 - 1, src.height), clampTo(u1 + 1, src.width),
          clampTo(v1 + 1, src.height)};
  *area = std::fabs(twice) / 2;
  return true;
}

// ReadSourceBox spread over the walk of a draw's spans: the rows of the box
// in shares, one share as each target row's span is worked out, so that
// the reads wait on memory while the span arithmetic goes on (the box comes
// from the polygon, as the segments are not there yet). With prefetches, the
// whole box read after the walk took 10.42 against 8.79 ms (bilinear, in the
// slower minute of ReadSourceBox's figures).
//   200 rotated pictures of bench_pictures, one core, load 6-7, 9 runs each
//   interleaved, medians (fastest), against the read after the walk:
//   nearest 5.75 (5.55) -> 5.26 (5.09) ms, bilinear 9.95 (9.52) -> 9.68
//   (8.94) ms. Only for the pictures wholly inside the target (19 % of the
//   pixels) it gave 6.03 -> 5.78 ms. BM_RotatedShrunkLargeImage and
//   BM_BilinearRotatedQuad are unchanged.
class SpreadSourceRead {
 public:
  SpreadSourceRead(const KitSurface& src, const SourceBox& box, double top, double bottom, int h)
      : src_(src), box_(box), rows_(box.v1 - box.v0 + 1) {
    first_ = static_cast<int>(std::clamp(std::ceil(top - 0.5), 0.0, static_cast<double>(h)));
    spanRows_ = std::max(1, static_cast<int>(std::clamp(std::ceil(bottom - 0.5), 0.0, static_cast<double>(h))) - first_);
  }
  // The share of target row y.
  void Row(int y) {
    const int want = static_cast<int>(std::min<int64_t>(rows_, int64_t{rows_} * (y - first_ + 1) / spanRows_));
    if (want > done_) ReadSourceBox(src_, box_.u0, box_.v0 + done_, box_.u1, box_.v0 + want - 1);
    done_ = std::max(done_, want);
  }
  // What is left of the box.
  void Finish() {
    if (done_ < rows_) ReadSourceBox(src_, box_.u0, box_.v0 + done_, box_.u1, box_.v1);
    done_ = rows_;
  }

 private:
  const KitSurface& src_;
  SourceBox box_;
  int rows_, first_ = 0, spanRows_ = 1, done_ = 0;
};

// The draw with sampling fused into the blend (render_simd::BlendMapped), each
// span one segment (at most kRowChunk pixels, as SampleRow is called), the
// source read ahead; spans whose positions would leave int32 are drawn by
// SampleRow and BlendRow. False, having drawn nothing, when the kernel does
// not take the draw.
//   200 rotated pictures of bench_pictures, one core, load 15-19, against
//   SampleRow and BlendRow over the same spans: nearest 8.9 -> 8.5 ms,
//   bilinear 21.8 -> 18.1 ms (both with their source read ahead; alone the
//   sampling waits for memory either way). The segments given to the kernel
//   in vertical strips of the target (each segment cut at every 32, 64 or
//   128 columns, the strips drawn one after another so that a strip's
//   source stays in the first-level cache) took 13.9, 11.7 and 10.5 ms
//   against 9.4 (bilinear, Zen 5 EPYC, medians of 5 interleaved): the
//   cut segments' part-filled blocks cost more than the locality gives.
bool DrawMappedFused(const KitSurface& src, KitSurface& t, const BlendSetup& b, const double* xs, const double* ys,
                     int n, const Affine& m, bool bil) {
  render_simd::MappedArgs a;
  if (!MappedBlendArgs(b, &a)) return false;
  a.pixels = src.pixels;
  a.stride = src.stride;
  a.W = src.width;
  a.H = src.height;
  a.bilinear = bil;
  const int64_t dU = ToFix(m.a), dV = ToFix(m.d);
  if (!InInt32(8 * dU) || !InInt32(8 * dV)) return false;
  a.dU = static_cast<int32_t>(dU);
  a.dV = static_cast<int32_t>(dV);
  if (!render_simd::CanBlendMapped(a)) return false;
  static thread_local std::vector<render_simd::MappedSegment> segments;
  static thread_local std::vector<uint32_t> buf;
  segments.clear();
  const int64_t half = bil ? 32768 : 0;
  SourceBox box{0, 0, 0, 0};
  double area = 0, top = 0, bottom = 0;
  const bool boxed = VisibleSourceBox(src, xs, ys, n, t.width, t.height, m, &box, &area, &top, &bottom);
  // As ReadSegmentsSource: a box of more lines than the draw has pixels is not read.
  const bool spread = boxed && (int64_t{box.u1 - box.u0} / 16 + 1) * (int64_t{box.v1} - box.v0 + 1) <= area;
  SpreadSourceRead read(src, box, top, bottom, t.height);
  ForEachSpan(xs, ys, n, t.width, t.height, [&](int y, int x0, int x1) {
    if (spread) read.Row(y);
    for (int x = x0; x < x1; x += kRowChunk) {
      const int k = std::min(kRowChunk, x1 - x);
      const double cx = x + 0.5, cy = y + 0.5;
      const int64_t u = ToFix(m.a * cx + m.b * cy + m.c) - half, v = ToFix(m.d * cx + m.e * cy + m.f) - half;
      if (InInt32(u) && InInt32(v) && InInt32(u + (k - 1) * dU) && InInt32(v + (k - 1) * dV)) {
        segments.push_back({t.Row(y) + x, static_cast<int32_t>(u), static_cast<int32_t>(v), k});
        continue;
      }
      buf.resize(std::max(buf.size(), static_cast<size_t>(k)));
      SampleRow(src, m, x, y, k, bil, false, buf.data());
      BlendRow(b, t.Row(y) + x, buf.data(), 0, nullptr, k, x, y);
    }
  });
  if (spread) read.Finish();
  else if (!boxed) ReadSegmentsSource(src, segments, dU, dV);
  render_simd::BlendMapped(a, segments.data(), static_cast<int>(segments.size()));
  return true;
}

// Draws the source through the polygon (xs, ys) with the map m from target to source.
void DrawMapped(const KitSurface& src, KitSurface& t, const double* xs, const double* ys, int n, const Affine& m,
                bool trans, bool wrap) {
  const BlendSetup b = MakeBlendSetup(t, trans);
  const bool bil = Bilinear();
  // Kept between draws: a small sprite or tile would otherwise pay an allocation each.
  static thread_local std::vector<uint32_t> buf;
  buf.resize(std::max(buf.size(), static_cast<size_t>(std::min(t.width, kRowChunk))));
  // Enlarged nearest draws sample the same source row for several target rows in a row.
  int lastRow = -1, lastX = 0, lastK = 0;
  auto span = [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; x += kRowChunk) {
      const int k = std::min(kRowChunk, x1 - x);
      // 1:1 nearest: the source pixels themselves, no copy.
      const uint32_t* run = bil || wrap ? nullptr : NearestRun(src, m, x, y, k);
      if (run) {
        BlendRow(b, t.Row(y) + x, run, 0, nullptr, k, x, y);
        continue;
      }
      const int row = bil || wrap || k < x1 - x0 ? -1 : NearestRowOf(src, m, x, y);
      if (row < 0 || row != lastRow || x != lastX || k != lastK) SampleRow(src, m, x, y, k, bil, wrap, buf.data());
      lastRow = row;
      lastX = x;
      lastK = k;
      BlendRow(b, t.Row(y) + x, buf.data(), 0, nullptr, k, x, y);
    }
  };
  // Upright rectangles (tiles, sprites, stretches) skip the per-row edge work.
  int r0, r1, c0, c1;
  const bool rectangle = RectangleSpans(xs, ys, n, t.width, t.height, &r0, &r1, &c0, &c1);
  if (rectangle && !bil && !wrap && c0 < c1 && c1 - c0 <= kRowChunk) {
    DrawNearestRectangle(src, t, b, m, r0, r1, c0, c1, buf.data());
    return;
  }
  if (rectangle && bil && !wrap && upright_bilinear::Draw(src, t, b, m, r0, r1, c0, c1)) return;
  if (!wrap && DrawMappedFused(src, t, b, xs, ys, n, m, bil)) return;
  if (rectangle) {
    for (int y = r0; y < r1; ++y) span(y, c0, c1);
    return;
  }
  ForEachSpan(xs, ys, n, t.width, t.height, span);
}

// The source rectangle (0, 0, W, H), optionally mirrored, drawn onto the
// parallelogram with corners p0 (image top-left), p1 (top-right), p3 (bottom-left).
int DrawParallelogram(int image, double x0, double y0, double x1, double y1, double x3, double y3, bool trans,
                      bool flipX, bool flipY) {
  KitSurface& t = CurrentDrawSurface();
  KitSurface scratch;
  const KitSurface* s = SourceFor(image, t, &scratch);
  if (!s) return -1;
  const double W = s->width, H = s->height;
  const double px[3] = {x0, x1, x3}, py[3] = {y0, y1, y3};
  const double qx[3] = {flipX ? W : 0, flipX ? 0 : W, flipX ? W : 0};
  const double qy[3] = {flipY ? H : 0, flipY ? H : 0, flipY ? 0 : H};
  Affine m;
  if (!AffineFromTriangles(px, py, qx, qy, &m)) return 0;
  const double xs[4] = {x0, x1, x1 + x3 - x0, x3}, ys[4] = {y0, y1, y1 + y3 - y0, y3};
  DrawMapped(*s, t, xs, ys, 4, m, trans, false);
  return 0;
}

// The image point (cx, cy) placed on (x, y), scaled by (sx, sy) and turned by
// `angle` about it: image point (u, v) goes to (x, y) + R (sx (u - cx), sy (v - cy)).
int DrawAboutPivot(int image, double x, double y, double cx, double cy, double sx, double sy, double angle, bool trans,
                   bool flipX, bool flipY) {
  const KitSurface* s = FindImageSurface(image);
  if (!s) return -1;
  const double c = std::cos(angle), sn = std::sin(angle);
  auto place = [&](double u, double v, double* ox, double* oy) {
    const double dx = (u - cx) * sx, dy = (v - cy) * sy;
    *ox = x + dx * c - dy * sn;
    *oy = y + dx * sn + dy * c;
  };
  double x0, y0, x1, y1, x3, y3;
  place(0, 0, &x0, &y0);
  place(s->width, 0, &x1, &y1);
  place(0, s->height, &x3, &y3);
  return DrawParallelogram(image, x0, y0, x1, y1, x3, y3, trans, flipX, flipY);
}

}  // namespace

int DrawImage(int x, int y, int image, int trans) {
  const KitSurface* s = FindImageSurface(image);
  if (!s) return -1;
  return DrawImagePart(x, y, 0, 0, s->width, s->height, image, trans);
}

int DrawImagePart(int x, int y, int srcX, int srcY, int w, int h, int image, int trans) {
  KitSurface& t = CurrentDrawSurface();
  KitSurface scratch;
  const KitSurface* s = SourceFor(image, t, &scratch);
  if (!s) return -1;
  // Clip the source rectangle to the image, then the target rectangle to the target (64-bit).
  int64_t sx0 = std::max<int64_t>(srcX, 0), sy0 = std::max<int64_t>(srcY, 0);
  int64_t sx1 = std::min<int64_t>(int64_t{srcX} + w, s->width), sy1 = std::min<int64_t>(int64_t{srcY} + h, s->height);
  int64_t dx0 = int64_t{x} + (sx0 - srcX), dy0 = int64_t{y} + (sy0 - srcY);
  if (dx0 < 0) { sx0 -= dx0; dx0 = 0; }
  if (dy0 < 0) { sy0 -= dy0; dy0 = 0; }
  sx1 = std::min<int64_t>(sx1, sx0 + (t.width - dx0));
  sy1 = std::min<int64_t>(sy1, sy0 + (t.height - dy0));
  if (sx0 >= sx1 || sy0 >= sy1) return 0;
  const BlendSetup b = MakeBlendSetup(t, trans != 0);
  const int n = static_cast<int>(sx1 - sx0);
  const int64_t rows = sy1 - sy0;
  if (CopyRowsPastCaches(b, t.Row(static_cast<int>(dy0)) + dx0, t.stride, s->Row(static_cast<int>(sy0)) + sx0,
                         s->stride, n, static_cast<int>(rows)))
    return 0;
  // Whole rows of both surfaces follow one another in memory: one long run
  // (the screen mask is the only thing that needs to know the row).
  if (!b.mask && s->stride == n && t.stride == n && rows * n <= INT32_MAX) {
    BlendRow(b, t.Row(static_cast<int>(dy0)), s->Row(static_cast<int>(sy0)), 0, nullptr, static_cast<int>(rows * n),
             0, static_cast<int>(dy0));
    return 0;
  }
  BlendRows(b, t.Row(static_cast<int>(dy0)) + dx0, t.stride, s->Row(static_cast<int>(sy0)) + sx0, s->stride, n,
            static_cast<int>(rows), static_cast<int>(dx0), static_cast<int>(dy0));
  return 0;
}

int DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int trans) {
  if (!FindImageSurface(image)) return -1;
  return DrawParallelogram(image, x1, y1, x2, y1, x1, y2, trans != 0, false, false);
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int trans) {
  if (!FindImageSurface(image)) return -1;
  return DrawParallelogram(image, x1, y1, x2, y1, x1, y2, trans != 0, false, false);
}

int DrawImageRotatedPivot(int x, int y, int cx, int cy, double sx, double sy, double angle, int image, int trans,
                          int flipX, int flipY) {
  return DrawAboutPivot(image, x, y, cx, cy, sx, sy, angle, trans != 0, flipX != 0, flipY != 0);
}

int DrawImageRotatedPivotFastF(float x, float y, float cx, float cy, float sx, float sy, float angle, int image,
                               int trans, int flipX, int flipY) {
  return DrawAboutPivot(image, x, y, cx, cy, sx, sy, angle, trans != 0, flipX != 0, flipY != 0);
}

int DrawImageRotatedF(float x, float y, double scale, double angle, int image, int trans, int flipX, int flipY) {
  const KitSurface* s = FindImageSurface(image);
  if (!s) return -1;
  return DrawImageRotatedPivotFastF(x, y, s->width / 2.0f, s->height / 2.0f, static_cast<float>(scale),
                                    static_cast<float>(scale), static_cast<float>(angle), image, trans, flipX, flipY);
}

int DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int image,
                   int trans) {
  KitSurface& t = CurrentDrawSurface();
  KitSurface scratch;
  const KitSurface* s = SourceFor(image, t, &scratch);
  if (!s) return -1;
  const double W = s->width, H = s->height;
  // Triangle (TL, TR, BR), then (TL, BR, BL).
  {
    const double px[3] = {x1, x2, x3}, py[3] = {y1, y2, y3}, qx[3] = {0, W, W}, qy[3] = {0, 0, H};
    Affine m;
    if (AffineFromTriangles(px, py, qx, qy, &m)) DrawMapped(*s, t, px, py, 3, m, trans != 0, false);
  }
  {
    const double px[3] = {x1, x3, x4}, py[3] = {y1, y3, y4}, qx[3] = {0, W, 0}, qy[3] = {0, H, H};
    Affine m;
    if (AffineFromTriangles(px, py, qx, qy, &m)) DrawMapped(*s, t, px, py, 3, m, trans != 0, false);
  }
  return 0;
}

int DrawImageTiled(int l, int t0, int r, int b, int tx, int ty, double scale, double angle, int image, int trans) {
  KitSurface& t = CurrentDrawSurface();
  KitSurface scratch;
  const KitSurface* s = SourceFor(image, t, &scratch);
  if (!s) return -1;
  if (!(std::isfinite(scale) && std::fabs(scale) > 1e-9) || !std::isfinite(angle)) return 0;
  if (l > r) std::swap(l, r);
  if (t0 > b) std::swap(t0, b);
  if (l == r || t0 == b) return 0;
  // Target point p maps to (tx, ty) + (R(-angle) (p - centre) + (centre - (l, t))) / scale.
  const double cx = (double(l) + r) / 2, cy = (double(t0) + b) / 2;
  const double c = std::cos(angle), sn = std::sin(angle);
  Affine m;
  m.a = c / scale;
  m.b = sn / scale;
  m.d = -sn / scale;
  m.e = c / scale;
  m.c = tx + (cx - l) / scale - (m.a * cx + m.b * cy);
  m.f = ty + (cy - t0) / scale - (m.d * cx + m.e * cy);
  const double xs[4] = {double(l), double(r), double(r), double(l)}, ys[4] = {double(t0), double(t0), double(b), double(b)};
  DrawMapped(*s, t, xs, ys, 4, m, trans != 0, true);
  return 0;
}

// Transition draw. With m the blend-mask value (0..255) at a pixel, border B
// (0..255) and range R (clamped to 1..255):
//   p = floor(B (255 + R) / 255) − R
//   w = clamp((m − p) × 255 / R, 0, 255)   (integer quotient toward zero)
// and w acts as the coverage of the image pixel (the image's alpha is not
// used). Border 0 draws the image fully, 255 not at all; as the border rises
// the image vanishes first where the mask is dark. A mask of another size than
// the image is stretched over it (nearest).
int DrawImageThroughBlendMask(int x, int y, int image, int blendMask, int border, int range) {
  KitSurface& t = CurrentDrawSurface();
  KitSurface scratch;
  const KitSurface* s = SourceFor(image, t, &scratch);
  const KitSurface* mk = FindImageSurface(blendMask);
  if (!s || !mk || mk->Empty()) return -1;
  const int R = std::clamp(range, 1, 255);
  const int B = std::clamp(border, 0, 255);
  const int p = B * (255 + R) / 255 - R;
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>(std::clamp((v - p) * 255 / R, 0, 255));
  const int64_t dx0 = std::max<int64_t>(x, 0), dy0 = std::max<int64_t>(y, 0);
  const int64_t dx1 = std::min<int64_t>(int64_t{x} + s->width, t.width);
  const int64_t dy1 = std::min<int64_t>(int64_t{y} + s->height, t.height);
  if (dx0 >= dx1 || dy0 >= dy1) return 0;
  const BlendSetup b = MakeBlendSetup(t, false);
  std::vector<uint8_t> cov(static_cast<size_t>(dx1 - dx0));
  for (int64_t ty = dy0; ty < dy1; ++ty) {
    const int64_t sy = ty - y;
    const uint32_t* mrow = mk->Row(static_cast<int>(sy * mk->height / s->height));
    for (int64_t tx = dx0; tx < dx1; ++tx)
      cov[tx - dx0] = lut[mrow[(tx - x) * mk->width / s->width] & 0xFFu];
    BlendRow(b, t.Row(static_cast<int>(ty)) + dx0, s->Row(static_cast<int>(sy)) + (dx0 - x), 0, cov.data(),
             static_cast<int>(dx1 - dx0), static_cast<int>(dx0), static_cast<int>(ty));
  }
  return 0;
}
