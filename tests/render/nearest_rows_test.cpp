// The source row of each target row of an upright nearest draw. The draw
// loop takes it without the floor of the fixed-point conversion; it must
// give the row that conversion gives for every map a draw can meet: exact
// half-texel boundaries of enlargements, flips, positions far outside the
// image and values that are not numbers at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/render/raster.h"

namespace {

// The row as the fixed-point conversion gives it, written out.
int ReferenceRow(const KitSurface& src, const Affine& m, int x0, int y) {
  const double v = m.d * (x0 + 0.5) + m.e * (y + 0.5) + m.f;
  const double t = std::floor(v * 65536.0 + 0.5);
  if (std::isnan(t)) return 0;
  const int64_t V = static_cast<int64_t>(std::clamp(t, -70368744177664.0, 70368744177664.0));
  return static_cast<int>(std::clamp<int64_t>(V >> 16, 0, src.height - 1));
}

struct MapCase {
  std::string what;
  double e, f;
};

TEST(NearestRows, MatchTheFixedPointRowForEveryMap) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<MapCase> cases = {
      {"one to one", 1, 0},
      {"enlarged twice", 0.5, 0},
      {"enlarged twice, half a texel on", 0.5, -0.25},
      {"enlarged three times", 1.0 / 3, 0.1},
      {"shrunk", 3, -2},
      {"flipped", -1, 20},
      {"flipped and enlarged", -0.5, 16},
      {"starting above the image", 1, -30},
      {"ending below the image", 2, 5},
      {"a step just under a sixteenth of a texel", 1.0 / 65536 - 1e-12, 0},
      {"far above", 1, -1e20},
      {"far below", 1, 1e20},
      {"beyond the fixed-point range", 0, 70368744177664.0 / 65536 + 1},
      {"infinite", 1, inf},
      {"minus infinite", 1, -inf},
      {"not a number", 1, nan},
  };
  KitSurface src;
  src.width = 4;
  src.height = 16;
  for (const MapCase& c : cases) {
    Affine m;
    m.e = c.e;
    m.f = c.f;
    // A column share too small to move a column (as NearestRowOf accepts).
    for (double d : {0.0, 1e-7})
      for (int x0 : {0, 7})
        for (int y = -40; y <= 40; ++y) {
          m.d = d;
          const NearestRows rows(src, m, x0);
          ASSERT_EQ(rows.RowAt(y), ReferenceRow(src, m, x0, y)) << c.what << " at row " << y;
        }
  }
}

}  // namespace
