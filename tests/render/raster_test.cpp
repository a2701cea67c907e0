// Span walking of convex polygons, including corners far beyond the range of
// int, which must be clipped before any conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/raster.h"

namespace {

struct SpanCase {
  const char* what;
  double xs[4], ys[4];
  std::vector<std::array<int, 3>> want;  // (y, x0, x1)
};

std::vector<std::array<int, 3>> Spans(const double* xs, const double* ys, int w, int h) {
  std::vector<std::array<int, 3>> got;
  ForEachSpan(xs, ys, 4, w, h, [&](int y, int x0, int x1) { got.push_back({y, x0, x1}); });
  return got;
}

}  // namespace

TEST(ForEachSpan, FarCornersAreClippedToTheTarget) {
  const double big = 1e300;
  const std::vector<SpanCase> cases = {
      {"far below", {0, 4, 4, 0}, {big, big, 2 * big, 2 * big}, {}},
      {"far above", {0, 4, 4, 0}, {-2 * big, -2 * big, -big, -big}, {}},
      {"far right", {big, 2 * big, 2 * big, big}, {0, 0, 2, 2}, {}},
      {"far left", {-2 * big, -big, -big, -2 * big}, {0, 0, 2, 2}, {}},
      {"above into the target", {1, 3, 3, 1}, {-big, -big, 2, 2}, {{0, 1, 3}, {1, 1, 3}}},
      {"covering everything", {-big, big, big, -big}, {-big, -big, big, big}, {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}},
      {"small inside", {1, 2, 2, 1}, {1, 1, 2, 2}, {{1, 1, 2}}},
  };
  for (const SpanCase& c : cases) EXPECT_EQ(Spans(c.xs, c.ys, 4, 3), c.want) << c.what;
}

// Polygons of many corners (past the few the walk keeps at hand) give the
// spans of the same shape with four: a rectangle whose sides are cut into
// several collinear edges, listed from the middle of its left side so the
// edge that closes the outline is part of that side.
TEST(ForEachSpan, ManyCornersGiveTheSpansOfTheSameShape) {
  const double x0 = 0.7, y0 = 0.3, x1 = 6.2, y1 = 4.6;
  const double rx[4] = {x0, x1, x1, x0}, ry[4] = {y0, y0, y1, y1};
  std::vector<double> xs = {x0}, ys = {2.1};
  for (double y : {1.2, y0}) xs.push_back(x0), ys.push_back(y);
  for (double x : {2.0, 3.5, 5.0, x1}) xs.push_back(x), ys.push_back(y0);
  for (double y : {1.9, 3.3, y1}) xs.push_back(x1), ys.push_back(y);
  for (double x : {4.1, 2.2, x0}) xs.push_back(x), ys.push_back(y1);
  xs.push_back(x0), ys.push_back(3.7);
  ASSERT_GT(xs.size(), 8u);
  std::vector<std::array<int, 3>> many;
  ForEachSpan(xs.data(), ys.data(), static_cast<int>(xs.size()), 8, 6,
              [&](int y, int a, int b) { many.push_back({y, a, b}); });
  const std::vector<std::array<int, 3>> four = Spans(rx, ry, 8, 6);
  EXPECT_EQ(many, four);
  EXPECT_EQ(four.size(), 5u);  // centres 0.5 .. 4.5
}

// The roundings the walk and the fixed-point positions use without a library
// call give the library's floor and ceil: at and beside halves and whole
// numbers, either sign, at the edges of the exact range and beyond the
// fixed-point limits (which clamp).
TEST(ToFixAndSpanCeil, AgreeWithTheLibraryRounding) {
  const double limit = 70368744177664.0, exact = 4503599627370496.0;
  std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 0.5, -0.5, 1.5, -1.5, 2.0, -2.0, 1e300, -1e300,
                                limit / 65536, -limit / 65536, exact, -exact, exact / 2, -exact / 2, 1e18, -1e18};
  for (double base : {0.0, 0.5, 1.0, 7.5, 639.5, 1048576.0, limit / 65536, exact / 2, exact})
    for (double sign : {1.0, -1.0})
      for (int steps = -3; steps <= 3; ++steps) {
        double v = sign * base;
        for (int k = 0; k < (steps < 0 ? -steps : steps); ++k) v = std::nextafter(v, steps < 0 ? -INFINITY : INFINITY);
        values.push_back(v);
        values.push_back(v / 65536);
      }
  uint32_t seed = 1;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    values.push_back((static_cast<int32_t>(seed) / 65536.0) / (1 << (i % 24)));
  }
  for (double v : values) {
    const double t = v * 65536.0 + 0.5;
    const int64_t fix = static_cast<int64_t>(std::clamp(std::floor(t), -limit, limit));
    EXPECT_EQ(ToFix(v), fix) << v;
    const double c = SpanCeil(v);
    EXPECT_EQ(c, std::ceil(v)) << v;
  }
}

// Upright rectangles take a shortcut; it must give exactly ForEachSpan's spans.
TEST(RectangleSpans, MatchTheGeneralSpans) {
  const double rects[][4] = {{0, 0, 4, 3},        {0.5, 0.5, 2.5, 2.49}, {2.6, 1.4, 0.4, -1},   {-3, -3, 9, 9},
                             {1, 1, 1, 3},        {1, 1, 3, 1},          {3.5, 2.5, 3.5, 9},    {-1e300, 0, 1e300, 2},
                             {0, 1e300, 4, 2e300}, {1.49999, 0, 1.50001, 3}, {0, -0.5, 4, 0.5}};
  for (const auto& r : rects)
    for (int order : {0, 1}) {
      // Level edge first, or upright edge first.
      const double lx[4] = {r[0], r[2], r[2], r[0]}, ly[4] = {r[1], r[1], r[3], r[3]};
      const double ux[4] = {r[0], r[0], r[2], r[2]}, uy[4] = {r[1], r[3], r[3], r[1]};
      const double* xs = order ? ux : lx;
      const double* ys = order ? uy : ly;
      int r0 = -1, r1 = -1, c0 = -1, c1 = -1;
      ASSERT_TRUE(RectangleSpans(xs, ys, 4, 4, 3, &r0, &r1, &c0, &c1));
      std::vector<std::array<int, 3>> quick;
      for (int y = r0; y < r1; ++y) quick.push_back({y, c0, c1});
      EXPECT_EQ(quick, Spans(xs, ys, 4, 3)) << r[0] << "," << r[1] << " - " << r[2] << "," << r[3] << " order " << order;
    }
  const double slanted[4] = {0, 4, 5, 1};
  const double ys[4] = {0, 0, 3, 3};
  int a, b, c, d;
  EXPECT_FALSE(RectangleSpans(slanted, ys, 4, 4, 3, &a, &b, &c, &d));
}

// At 1:1 the run handed out in place holds what SampleRow would copy.
TEST(NearestRun, MatchesSampledRowOrRefuses) {
  KitSurface src = MakeSurface(10, 4, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) src.Row(y)[x] = 0xFF000000u | (y << 8) | x;
  struct Case {
    double a, c, d, f;
    int x0, y, n;
    bool inPlace;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0, 10, true},     {1, -3, 0, 1, 3, 2, 7, true},   {1, 2.7, 0, 0.2, 0, 1, 7, true},
      {1, -3, 0, 0, 2, 0, 8, false},    {1, 1, 0, 0, 0, 0, 10, false},  {-1, 10, 0, 0, 0, 0, 10, false},
      {0.5, 0, 0, 0, 0, 0, 10, false},  {1, 0, 1e-6, 0, 0, 0, 10, true}, {1, 0, 0.01, 0, 0, 0, 10, false},
      {1, 0, 0, -9, 0, 3, 10, true},    {1, 0, 0, 9, 0, 3, 10, true},
  };
  for (const Case& c : cases) {
    Affine m;
    m.a = c.a;
    m.c = c.c;
    m.d = c.d;
    m.f = c.f;
    const uint32_t* run = NearestRun(src, m, c.x0, c.y, c.n);
    ASSERT_EQ(run != nullptr, c.inPlace) << c.a << " " << c.c << " " << c.d;
    if (!run) continue;
    std::vector<uint32_t> want(c.n);
    SampleRow(src, m, c.x0, c.y, c.n, false, false, want.data());
    EXPECT_EQ(std::vector<uint32_t>(run, run + c.n), want) << c.a << " " << c.c << " " << c.f;
  }
}
