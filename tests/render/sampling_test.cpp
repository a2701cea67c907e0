#include <climits>
#include <cmath>
#include <vector>

#include "render_test_util.h"

namespace {
int MakeImage(int w, int h, std::initializer_list<uint32_t> px, bool alpha = false) {
  const int img = CreateRenderTarget(w, h, alpha ? 1 : 0);
  KitSurface* s = FindImageSurface(img);
  auto it = px.begin();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->Row(y)[x] = *it++;
  return img;
}
constexpr uint32_t A = 0xFF102030u, B = 0xFF405060u, C = 0xFF708090u, D = 0xFFA0B0C0u, K = 0xFF000000u;

// Bilinear of two texels with an 8-bit fraction, the documented rounding.
uint32_t Mix(uint32_t p, uint32_t q, int f) {
  uint32_t o = 0;
  for (int sh : {24, 16, 8, 0}) o |= uint32_t((Ch(p, sh) * (256 - f) + Ch(q, sh) * f + 128) >> 8) << sh;
  return o;
}
}  // namespace

TEST_F(RenderTest, NearestStretchDoublesPixelsAndClipsAtEdges) {
  Fill(K);
  const int img = MakeImage(2, 2, {A, B, C, D});
  DrawImageStretched(-2, 6, 2, 10, img, 0);  // partly left of and below the target
  EXPECT_EQ(Px(0, 6), B);
  EXPECT_EQ(Px(1, 7), B);
  EXPECT_EQ(Px(2, 6), K);
  DrawImageStretched(10, 0, 14, 4, img, 0);
  const uint32_t want[4][4] = {{A, A, B, B}, {A, A, B, B}, {C, C, D, D}, {C, C, D, D}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(10 + x, y), want[y][x]) << x << "," << y;
  // Mirrored when the right edge comes first.
  DrawImageStretched(4, 0, 0, 2, img, 0);
  EXPECT_EQ(Px(0, 0), B);
  EXPECT_EQ(Px(3, 1), C);
  EXPECT_EQ(Px(0, 1), D);
}

TEST_F(RenderTest, BilinearStretchOfSubImageNeverBleeds) {
  Fill(K);
  const int sheet = MakeImage(4, 1, {A, B, C, D});
  const int cell = DeriveSubImage(0, 0, 2, 1, sheet);
  SetSamplingMode(1);
  DrawImageStretched(0, 0, 8, 1, cell, 0);
  // Target pixel i samples u = (i + 0.5) / 4 - 0.5 in the 2-pixel cell.
  for (int i = 0; i < 8; ++i) {
    const double u = (i + 0.5) / 4 - 0.5;
    const int ux = static_cast<int>(std::floor(u));
    const int f = static_cast<int>(std::floor((u - ux) * 256));
    const uint32_t left = ux < 0 ? A : (ux == 0 ? A : B), right = ux + 1 <= 0 ? A : B;
    EXPECT_EQ(Px(i, 0), Mix(left, right, f) | 0xFF000000u) << i;
  }
  EXPECT_EQ(Px(7, 0), B);  // the cell's edge repeats: C is never read
}

TEST_F(RenderTest, RotationByHalfTurnMirrorsBothAxes) {
  Fill(K);
  const int img = MakeImage(2, 2, {A, B, C, D});
  DrawImageRotatedF(5.0f, 3.0f, 1.0, M_PI, img, 0);
  EXPECT_EQ(Px(4, 2), D);
  EXPECT_EQ(Px(5, 2), C);
  EXPECT_EQ(Px(4, 3), B);
  EXPECT_EQ(Px(5, 3), A);
  EXPECT_EQ(Px(3, 2), K);
  // Pivot form with a scale: the pivot pixel lands on (x, y), turned a quarter.
  Fill(K);
  DrawImageRotatedPivot(8, 4, 0, 0, 2.0, 2.0, M_PI / 2, img, 0);
  // Image x axis now points down, y axis left.
  EXPECT_EQ(Px(7, 4), A);
  EXPECT_EQ(Px(7, 7), B);
  EXPECT_EQ(Px(5, 4), C);
  EXPECT_EQ(Px(8, 4), K);
}

TEST_F(RenderTest, PivotFormsAgreeAndMirrorBeforeTurning) {
  const int img = MakeImage(2, 2, {A, B, C, D});
  // Unturned, mirrored left-right: the pivot pixel (0, 0) shows the image's B.
  Fill(K);
  DrawImageRotatedPivot(2, 2, 0, 0, 1.0, 1.0, 0.0, img, 0, 1, 0);
  EXPECT_EQ(Px(2, 2), B);
  EXPECT_EQ(Px(3, 2), A);
  EXPECT_EQ(Px(2, 3), D);
  // The whole-number and the float form draw the same pixels for the same placement.
  auto snapshot = [] {
    std::vector<uint32_t> px;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) px.push_back(Px(x, y));
    return px;
  };
  SetSamplingMode(1);
  Fill(K);
  DrawImageRotatedPivot(8, 4, 1, 0, 1.5, 2.5, 0.75, img, 0, 0, 1);
  const std::vector<uint32_t> whole = snapshot();
  Fill(K);
  DrawImageRotatedPivotFastF(8.0f, 4.0f, 1.0f, 0.0f, 1.5f, 2.5f, 0.75f, img, 0, 0, 1);
  EXPECT_EQ(snapshot(), whole);
  EXPECT_NE(whole, std::vector<uint32_t>(16 * 8, K));
}

TEST_F(RenderTest, QuadCoversEachPixelOnceAndMatchesStretchWhenRectangular) {
  const int img = MakeImage(2, 2, {A, B, C, D});
  Fill(K);
  DrawImageQuadF(1, 1, 5, 1, 5, 5, 1, 5, img, 0);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(Px(x, y), (y < 3 ? (x < 3 ? A : B) : (x < 3 ? C : D))) << x << "," << y;
  // A skewed quad drawn additively with a one-level white image: no pixel twice.
  const int one = MakeImage(1, 1, {0xFF010101u});
  Fill(K);
  SetDrawBlend(2, 255);
  DrawImageQuadF(0.3f, 0.2f, 15.1f, 1.7f, 12.6f, 7.9f, 2.2f, 6.4f, one, 0);
  int covered = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_LE(Px(x, y) & 0xFF, 1u) << x << "," << y;
      covered += Px(x, y) & 0xFF;
    }
  EXPECT_GT(covered, 60);
}

TEST_F(RenderTest, FarCoordinatesAreClippedWithoutOverflow) {
  const int img = MakeImage(2, 2, {A, B, C, D});
  Fill(K);
  EXPECT_EQ(DrawImage(INT_MAX - 1, INT_MAX - 1, img, 0), 0);
  EXPECT_EQ(DrawImage(INT_MIN + 1, 0, img, 0), 0);
  EXPECT_EQ(DrawImagePart(-100000, -100000, INT_MAX - 2, 0, 100, 100, img, 0), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Px(x, y), K);
  // A huge stretch: the image centre falls on the target's corner (0, 0).
  DrawImageStretched(-40000, -40000, 40000, 40000, img, 0);
  EXPECT_EQ(Px(0, 0), D);
  DrawImageStretchedF(-1e30f, 0, 1e30f, 4, img, 0);
  DrawImageQuadF(NAN, 0, 4, 0, 4, 4, 0, 4, img, 0);
  DrawRectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, PackColor(1, 2, 3), 1);
  EXPECT_EQ(Px(15, 7), 0xFF010203u);
  DrawLineSegment(-2000000000, 3, 2000000000, 3, PackColor(9, 9, 9), 1);
  EXPECT_EQ(Px(7, 3), 0xFF090909u);
  DrawEllipse(INT_MAX, INT_MAX, INT_MAX, INT_MAX, PackColor(1, 1, 1), 1);
}

TEST_F(RenderTest, TiledRepeatsFromTheGivenOffset) {
  Fill(K);
  const int img = MakeImage(2, 2, {A, B, C, D});
  DrawImageTiled(1, 1, 6, 4, 1, 0, 1.0, 0.0, img, 0);
  const uint32_t row0[5] = {B, A, B, A, B}, row1[5] = {D, C, D, C, D};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(Px(1 + x, 1), row0[x]);
    EXPECT_EQ(Px(1 + x, 2), row1[x]);
    EXPECT_EQ(Px(1 + x, 3), row0[x]);
  }
  EXPECT_EQ(Px(6, 1), K);
  EXPECT_EQ(Px(1, 4), K);
}

TEST_F(RenderTest, ShapesCoverTheDocumentedPixels) {
  const uint32_t W = 0xFFFFFFFFu, c = PackColor(255, 255, 255);
  Fill(K);
  DrawRectangle(1, 1, 5, 4, c, 0);
  const char* want =
      "......"
      ".####."
      ".#..#."
      ".####."
      "......";
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(x, y), want[y * 6 + x] == '#' ? W : K) << x << "," << y;
  Fill(K);
  DrawLineSegment(0, 0, 4, 2, c, 0);  // thickness 0 draws a thin line, end point excluded
  EXPECT_EQ(Px(0, 0), W);
  EXPECT_EQ(Px(4, 2), K);
  int n = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) n += Px(x, y) == W;
  EXPECT_EQ(n, 4);
  Fill(K);
  DrawEllipse(8, 4, 3, 2, c, 1);
  // dx² 4 + dy² 9 <= 36
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = x - 8, dy = y - 4;
      EXPECT_EQ(Px(x, y), dx * dx * 4 + dy * dy * 9 <= 36 ? W : K) << x << "," << y;
    }
  Fill(K);
  DrawTriangleShape(0, 0, 8, 0, 0, 8, c, 1);
  EXPECT_EQ(Px(0, 0), W);
  EXPECT_EQ(Px(6, 0), W);
  EXPECT_EQ(Px(7, 0), K);  // centre (7.5, 0.5) lies on the right edge: not drawn
  EXPECT_EQ(Px(0, 6), W);
  EXPECT_EQ(Px(1, 6), K);
  EXPECT_EQ(Px(0, 7), K);
}
