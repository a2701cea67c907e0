/*
 * Draws tiny images and coverage masks and checks the exact pixels left in the draw target.
 * Expected works out each blend in plain integer arithmetic, and the parameterised suite compares
 * it with the drawn result. Blend mode, brightness and draw target are state kept between calls,
 * so each is set before the draw it should affect.
 */
#include <tuple>

#include "render_test_util.h"

namespace {

// The documented equations, written out channel by channel.
uint32_t Expected(int mode, int param, int bright, uint32_t src, bool trans, uint32_t dst) {
  // w is the source's weight out of 255. Without trans the source alpha is ignored; with it, alpha
  // 90 and param 128 give Div255(11520) = 45. Modes 0 and 4 leave param out.
  int w = trans ? Ch(src, 24) : 255;
  const bool usesParam = mode == 1 || mode == 2 || mode == 3 || mode == 10 || mode == 11;
  if (usesParam) w = Div255(w * param);
  uint32_t out = 0xFF000000u;
  for (int sh : {16, 8, 0}) {
    int s = Div255(Ch(src, sh) * bright), d = Ch(dst, sh), o;
    // Inversion follows brightness: at brightness 100 a source channel of 0 ends as 255, where the
    // other order would give 100.
    if (mode == 10) s = 255 - s;
    switch (mode) {
      // Full-weight green 100 on 200 makes 300; unclamped, its ninth bit would spill into red.
      case 2: o = std::min(255, d + Div255(s * w)); break;
      case 3: o = std::max(0, d - Div255(s * w)); break;
      case 4: case 11: o = Div255(Div255(d * s) * w + d * (255 - w)); break;
      default: o = Div255(s * w + d * (255 - w)); break;
    }
    out |= uint32_t(o) << sh;
  }
  return out;
}

}  // namespace

class BlendTable : public RenderTest,
                   public ::testing::WithParamInterface<std::tuple<int, int, int, int>> {};

TEST_P(BlendTable, MatchesDocumentedEquation) {
  const auto [mode, param, bright, srcAlpha] = GetParam();
  const int img = CreateRenderTarget(4, 1, 1);
  ASSERT_GT(img, 0);
  const uint32_t srcPix[4] = {Argb(srcAlpha, 200, 100, 0), Argb(srcAlpha, 255, 255, 255), Argb(srcAlpha, 1, 128, 77),
                              Argb(srcAlpha, 0, 0, 0)};
  std::copy_n(srcPix, 4, FindImageSurface(img)->Row(0));
  const uint32_t dstPix = Argb(255, 60, 200, 130);
  for (int trans : {0, 1}) {
    Fill(dstPix);
    SetDrawBlend(mode, param);
    SetDrawBrightness(bright, bright, bright);
    ASSERT_EQ(DrawImage(3, 2, img, trans), 0);
    SetDrawBlend(0, 255);
    SetDrawBrightness(255, 255, 255);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Px(3 + i, 2), Expected(mode, param, bright, srcPix[i], trans, dstPix))
          << "mode " << mode << " param " << param << " bright " << bright << " alpha " << srcAlpha << " trans "
          << trans << " pixel " << i;
    EXPECT_EQ(Px(2, 2), dstPix);
    EXPECT_EQ(Px(7, 2), dstPix);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendTable,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4, 10, 11), ::testing::Values(0, 128, 255),
                                            ::testing::Values(255, 100), ::testing::Values(255, 90, 0)));

TEST_F(RenderTest, BrightnessOutsideRangeIsClampedAndUnknownModeDrawsAsNone) {
  const int img = CreateRenderTarget(1, 1, 0);
  FindImageSurface(img)->Row(0)[0] = Argb(255, 100, 50, 25);
  SetDrawBrightness(300, -20, 255);
  // Had mode 7 used its parameter, only 10/255 of the source would show; the source is expected at
  // full weight.
  SetDrawBlend(7, 10);
  DrawImage(0, 0, img, 0);
  EXPECT_EQ(Px(0, 0), Argb(255, 100, 0, 25));
}

TEST_F(RenderTest, ModeZeroIntoAlphaTargetCopiesSourceAlpha) {
  const int src = CreateRenderTarget(2, 1, 1);
  FindImageSurface(src)->Row(0)[0] = Argb(100, 200, 40, 20);
  FindImageSurface(src)->Row(0)[1] = Argb(0, 9, 9, 9);
  const int dst = CreateRenderTarget(2, 1, 1);
  ASSERT_EQ(SetDrawTarget(dst), 0);
  DrawImage(0, 0, src, 1);
  EXPECT_EQ(Px(0, 0), Argb(100, 200, 40, 20));
  EXPECT_EQ(Px(1, 0), Argb(0, 9, 9, 9));
  // Alpha blending onto it: the drawn area becomes as opaque as it was drawn.
  SetDrawBlend(1, 255);
  const uint32_t white = Argb(255, 255, 255, 255);
  DrawCoverageMask(std::array<uint8_t, 2>{255, 51}.data(), 2, 2, 1, 0, 0, white);
  EXPECT_EQ(Px(0, 0), Argb(255, 255, 255, 255));
  // Colour is mixed by coverage alone, so the 9s under alpha 0 still count: (13005 + 1836) / 255
  // gives 58.
  EXPECT_EQ(Px(1, 0), Argb(51, Div255(255 * 51 + 9 * 204), Div255(255 * 51 + 9 * 204), Div255(255 * 51 + 9 * 204)));
}

TEST_F(RenderTest, DrawingAnImageOntoItselfReadsTheOldPixels) {
  const int rt = CreateRenderTarget(3, 1, 0);
  uint32_t* p = FindImageSurface(rt)->Row(0);
  p[0] = 1 | 0xFF000000u; p[1] = 2 | 0xFF000000u; p[2] = 3 | 0xFF000000u;
  SetDrawTarget(rt);
  // Copying in place from left to right would write 1 into p[1] and then carry that 1 on into
  // p[2], instead of the old 2.
  DrawImage(1, 0, rt, 0);
  EXPECT_EQ(p[1] & 0xFF, 1u);
  EXPECT_EQ(p[2] & 0xFF, 2u);
}
