/*
 * Runs inversion, levels, hue/saturation/brightness and blur on small images and compares the
 * pixels with hand-worked values or, for the blur, with a kernel rebuilt in the test.
 * ApplyImageFilter changes the image in place, so successive calls on one handle add up and cases
 * that must not affect each other build their own image.
 */
#include <cmath>
#include <vector>

#include "render_test_util.h"

namespace {
int Image(int w, int h, const std::vector<uint32_t>& px) {
  const int img = CreateRenderTarget(w, h, 1);
  // px is read row by row from the top and must hold at least w * h entries.
  for (int i = 0; i < w * h; ++i) FindImageSurface(img)->Row(i / w)[i % w] = px[i];
  return img;
}
uint32_t At(int img, int x, int y) { return FindImageSurface(img)->Row(y)[x]; }
}  // namespace

TEST_F(RenderTest, InversionAndLevels) {
  const int img = Image(2, 1, {Argb(77, 0, 100, 255), Argb(255, 10, 200, 128)});
  ASSERT_EQ(ApplyImageFilter(img, 6), 0);
  EXPECT_EQ(At(img, 0, 0), Argb(77, 255, 155, 0));
  // Levels 50..150 onto 0..200, gamma 1: out = round((c - 50) / 100 × 200), clamped.
  ASSERT_EQ(ApplyImageFilter(img, 7, 50, 150, 100, 0, 200), 0);
  // The input is the inverted pixel (255, 155, 0): 155 gives 210, cut to 200, and 0 gives -100,
  // raised to 0. Alpha stays 77.
  EXPECT_EQ(At(img, 0, 0), Argb(77, 200, 200, 0));
  EXPECT_EQ(At(img, 1, 0), Argb(255, 200, 10, 154));  // inverted (245, 55, 127)
  // Gamma 200: t^(1/2).
  const int g = Image(1, 1, {Argb(255, 64, 0, 255)});
  // Gamma is passed in hundredths. 64 becomes 128, while the end points 0 and 255 stay put.
  ApplyImageFilter(g, 7, 0, 255, 200, 0, 255);
  EXPECT_EQ(At(g, 0, 0), Argb(255, static_cast<int>(std::floor(std::sqrt(64 / 255.0) * 255 + 0.5)), 0, 255));
  EXPECT_EQ(ApplyImageFilter(g, 3), -1);
}

TEST_F(RenderTest, HueSaturationBrightness) {
  // With absolute 0 the hue is added to the pixel's own, with 1 it replaces it. Positive
  // brightness moves a channel towards 255 by bright/255 of the remaining distance, negative
  // brightness scales it towards 0: 51 turns 100 into 131, and -51 turns it into 80.
  struct Case {
    int absolute, hue, sat, bright;
    uint32_t in, out;
  } cases[] = {
      {0, 120, 0, 0, Argb(255, 255, 0, 0), Argb(255, 0, 255, 0)},
      {0, -120, 0, 0, Argb(255, 255, 0, 0), Argb(255, 0, 0, 255)},
      {0, 60, 0, 0, Argb(9, 255, 0, 0), Argb(9, 255, 255, 0)},
      {1, 240, 0, 0, Argb(255, 200, 100, 0), Argb(255, 0, 0, 200)},
      {1, 240, 0, 0, Argb(255, 90, 90, 90), Argb(255, 90, 90, 90)},    // grey stays grey
      {0, 0, -255, 0, Argb(255, 200, 100, 0), Argb(255, 100, 100, 100)},
      {0, 0, 255, 0, Argb(255, 150, 100, 100), Argb(255, 175, 75, 75)},  // C 50 -> 100 around L2 250
      {0, 0, 0, 255, Argb(255, 1, 2, 3), Argb(255, 255, 255, 255)},
      {0, 0, 0, -255, Argb(255, 1, 2, 3), Argb(255, 0, 0, 0)},
      {0, 0, 0, 51, Argb(255, 0, 100, 255), Argb(255, 51, 131, 255)},
      {0, 0, 0, -51, Argb(255, 0, 100, 255), Argb(255, 0, 80, 204)},
      {0, 360, 0, 0, Argb(255, 37, 180, 99), Argb(255, 37, 180, 99)},
  };
  for (const Case& c : cases) {
    const int img = Image(1, 1, {c.in});
    ASSERT_EQ(ApplyImageFilter(img, 5, c.absolute, c.hue, c.sat, c.bright), 0);
    EXPECT_EQ(At(img, 0, 0), c.out) << c.absolute << " " << c.hue << " " << c.sat << " " << c.bright;
  }
  // A relative turn of 0 keeps every pixel of a ramp exactly.
  std::vector<uint32_t> ramp;
  for (int i = 0; i < 64; ++i) ramp.push_back(Argb(255, i * 4, 255 - i * 3, (i * 37) % 256));
  const int r = Image(64, 1, ramp);
  ApplyImageFilter(r, 5, 0, 360, 0, 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(At(r, i, 0), ramp[i]) << i;
}

TEST_F(RenderTest, GaussianBlurUsesTheDocumentedKernel) {
  // Pixel width 8 (radius 4), strength 150 (sigma 1.5), one white pixel on a row of black.
  const int n = 15;
  std::vector<uint32_t> px(n, Argb(255, 0, 0, 0));
  // Seven black pixels on each side exceed the radius of 4, so the outermost ones must stay black.
  px[7] = Argb(255, 255, 255, 255);
  const int img = Image(n, 1, px);
  ASSERT_EQ(ApplyImageFilter(img, 1, 8, 150), 0);
  double raw[9], sum = 0;
  for (int i = -4; i <= 4; ++i) sum += raw[i + 4] = std::exp(-(i * i) / (2 * 1.5 * 1.5));
  uint32_t w[9], total = 0;
  for (int i = 0; i < 9; ++i) total += w[i] = static_cast<uint32_t>(std::floor(raw[i] / sum * 65536 + 0.5));
  // Rounding can leave the sum slightly off 65536, and the centre weight takes the difference. If
  // total is larger, the unsigned subtraction wraps and the addition wraps back to the right
  // value.
  w[4] += 65536 - total;
  for (int x = 0; x < n; ++x) {
    const int d = x - 7;
    // Horizontal pass gives (w_d × 255 + 32768) >> 16; the vertical pass on a
    // one-row image sums all weights over the same value: unchanged.
    const uint32_t v = std::abs(d) <= 4 ? (w[d + 4] * 255 + 32768) >> 16 : 0;
    EXPECT_EQ(At(img, x, 0), Argb(255, v, v, v)) << x;
  }
  // A flat image stays flat, and strength 0 changes nothing.
  const int flat = Image(3, 3, std::vector<uint32_t>(9, Argb(200, 10, 20, 30)));
  // The kernel is far wider than this image, so the colours would darken if positions beyond the
  // edge counted as black.
  ApplyImageFilter(flat, 1, 32, 2720);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(At(flat, i % 3, i / 3), Argb(200, 10, 20, 30));
  const int same = Image(2, 1, {Argb(255, 0, 0, 0), Argb(255, 255, 255, 255)});
  ApplyImageFilter(same, 1, 16, 0);
  EXPECT_EQ(At(same, 1, 0), Argb(255, 255, 255, 255));
}
