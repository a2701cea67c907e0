// The vector kernels against the scalar code: every draw is made with the
// kernels switched off, with the AVX2 ones and with the AVX-512 forms where
// the processor has them, and the targets must agree pixel for pixel. Rows
// of every width from 1 to 17 and some longer ones start at varying
// offsets, so heads, tails and unaligned starts are all crossed.
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/render/blend.h"
#include "platform/render/draw_state.h"
#include "platform/render/simd.h"
#include "render_test_util.h"
#include "rows_forms.h"

namespace {

constexpr int kW = 64, kH = 24;

void Scribble(KitSurface* s, uint32_t seed, bool keepOpaque) {
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      uint32_t p = Next(&seed);
      // Plenty of the extremes, where clamping and rounding go wrong first.
      if ((p & 0x700u) == 0x100u) p &= 0xFF000000u;
      if ((p & 0x700u) == 0x200u) p |= 0x00FFFFFFu;
      if ((p & 0x3000000u) == 0) p |= 0xFF000000u;
      s->Row(y)[x] = keepOpaque ? (p | 0xFF000000u) : p;
    }
}

// Everything a draw reads: a target (the back screen, or a render target with
// alpha), a source image with alpha, and optionally the screen mask.
struct Scene {
  int target = KIT_BACK_SCREEN;
  int image = -1;
  Scene(bool targetAlpha, bool mask) {
    ResetKitDrawing();
    KitResizeBackScreen(kW, kH);
    image = CreateRenderTarget(kW, kH, 1);
    Scribble(FindImageSurface(image), 7, false);
    if (targetAlpha) target = CreateRenderTarget(kW, kH, 1);
    Scribble(FindImageSurface(target), 99, !targetAlpha);
    if (mask) {
      CreateMaskLayer();
      uint32_t seed = 5;
      for (uint8_t& v : MaskLayer().values) {
        const uint32_t r = Next(&seed);
        v = (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : static_cast<uint8_t>(r >> 16);
      }
    }
    SetDrawTarget(target);
  }
  std::vector<uint32_t> Pixels() const {
    const KitSurface* s = FindImageSurface(target);
    std::vector<uint32_t> out;
    for (int y = 0; y < s->height; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + s->width);
    return out;
  }
};

// Runs `draw` on a fresh scene with the kernels off, in their AVX2 forms and
// in their AVX-512 forms; the targets must match.
template <class Draw>
void ExpectSameBothWays(bool targetAlpha, bool mask, Draw draw, const std::string& what) {
  const RowsFormsAfterwards restore;
  std::vector<uint32_t> result[3];
  for (RowsForm form : kRowsForms) {
    Scene sc(targetAlpha, mask);
    UseRowsForm(form);
    draw(sc);
    result[form] = sc.Pixels();
  }
  ResetKitDrawing();
  for (RowsForm form : {kRowsAvx2, kRowsWide}) {
    ASSERT_EQ(result[0].size(), result[form].size());
    for (size_t i = 0; i < result[0].size(); ++i)
      if (result[0][i] != result[form][i]) {
        ADD_FAILURE() << what << ": pixel (" << i % kW << ", " << i / kW << ") scalar " << std::hex << result[0][i]
                      << " " << RowsFormName(form) << " " << result[form][i];
        break;
      }
  }
}

// Row widths 1..17 (across one and two vectors of eight) and longer runs.
constexpr int kWidths[kH] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 25, 31, 33, 40, 57};

}  // namespace

class SimdBlend : public ::testing::TestWithParam<std::tuple<int, int, int, int>> {};

TEST_P(SimdBlend, RowsMatchScalarPath) {
  // Plain copies: lambdas may not capture structured bindings in every compiler.
  const int mode = std::get<0>(GetParam()), param = std::get<1>(GetParam());
  const int bright = std::get<2>(GetParam()), flags = std::get<3>(GetParam());
  const bool trans = flags & 1, targetAlpha = flags & 2, mask = flags & 4;
  ExpectSameBothWays(targetAlpha, mask, [&](Scene& sc) {
    SetDrawBlend(mode, param);
    SetDrawBrightness(bright, 255, bright);
    for (int r = 0; r < kH; ++r)
      DrawImagePart(r % 7, r, (r * 5) % 3, r, kWidths[r], 1, sc.image, trans);
    // Whole image, clipped on the left and right.
    DrawImage(-3, 0, sc.image, trans);
  }, "mode " + std::to_string(mode) + " param " + std::to_string(param) + " bright " + std::to_string(bright) +
         " flags " + std::to_string(flags));
}

INSTANTIATE_TEST_SUITE_P(Modes, SimdBlend,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4, 10, 11), ::testing::Values(0, 77, 128, 255),
                                            ::testing::Values(255, 100), ::testing::Range(0, 8)));

// Brightness with each channel at its own multiplier, the extremes included,
// in every mode and onto both kinds of target.
TEST(SimdBlendBrightness, ChannelMultipliersMatchScalarPath) {
  const int brights[][3] = {{0, 0, 0}, {1, 128, 254}, {254, 1, 0}, {77, 200, 13}, {255, 255, 0}, {-40, 300, 128}};
  for (const auto& br : brights)
    for (int mode : {0, 1, 2, 3, 4, 10, 11})
      for (int flags : {0, 1, 2, 3})
        ExpectSameBothWays(flags & 2, false, [&](Scene& sc) {
          SetDrawBlend(mode, 200);
          SetDrawBrightness(br[0], br[1], br[2]);
          for (int r = 0; r < kH; ++r) DrawImagePart(r % 5, r, r % 3, r, kWidths[r], 1, sc.image, flags & 1);
          DrawImage(-2, 0, sc.image, flags & 1);
        }, "bright " + std::to_string(br[0]) + "," + std::to_string(br[1]) + "," + std::to_string(br[2]) + " mode " +
               std::to_string(mode) + " flags " + std::to_string(flags));
}

// Filled rectangles (one colour at one weight, as the screen tone and flash
// draw them): rows of every width, a clipped whole-target fill over them and
// an outline, colours at the channel extremes.
TEST_P(SimdBlend, SolidFillsMatchScalarPath) {
  const int mode = std::get<0>(GetParam()), param = std::get<1>(GetParam());
  const int bright = std::get<2>(GetParam()), flags = std::get<3>(GetParam());
  const bool targetAlpha = flags & 2, mask = flags & 4;
  const uint32_t colour = (flags & 1) ? 0x00FF0080u : 0x12F0017Fu;
  ExpectSameBothWays(targetAlpha, mask, [&](Scene&) {
    SetDrawBlend(mode, param);
    SetDrawBrightness(bright, 255, bright);
    for (int r = 0; r < kH; ++r) DrawRectangle(r % 7, r, r % 7 + kWidths[r], r + 1, colour + r * 0x0A0B0Cu, 1);
    DrawRectangle(-5, 3, kW + 9, kH - 2, colour ^ 0x00FFFFFFu, 1);
    DrawRectangle(2, 1, kW - 3, kH - 1, colour, 0);
  }, "fill mode " + std::to_string(mode) + " param " + std::to_string(param) + " bright " + std::to_string(bright) +
         " flags " + std::to_string(flags));
}

TEST(SimdCoverage, TransitionAndCoverageDrawsMatchScalarPath) {
  for (int mode : {0, 1, 2, 3, 11})
    for (int flags = 0; flags < 4; ++flags) {
      const bool targetAlpha = flags & 1, mask = flags & 2;
      ExpectSameBothWays(targetAlpha, mask, [&](Scene& sc) {
        SetDrawBlend(mode, 200);
        const int blend = CreateRenderTarget(kW / 2, kH / 2, 0);
        Scribble(FindImageSurface(blend), 3, true);
        DrawImageThroughBlendMask(-1, 0, sc.image, blend, 100, 60);
        std::vector<uint8_t> cov(kW * kH);
        uint32_t seed = 11;
        for (uint8_t& c : cov) c = static_cast<uint8_t>(Next(&seed));
        DrawCoverageMask(cov.data(), kW, kW - 5, kH, 3, 0, 0x00C08040u);
      }, "mode " + std::to_string(mode) + " flags " + std::to_string(flags));
    }
}

namespace {

// DrawCoverageMask as the plain row compositor does it: every pixel of the
// clipped box through BlendRow, no skipping, no fills, no kernel.
void ReferenceCoverageDraw(const uint8_t* cov, int pitch, int w, int h, int x, int y, uint32_t color) {
  KitSurface& t = CurrentDrawSurface();
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, t.width), y1 = std::min(y + h, t.height);
  if (x0 >= x1 || y0 >= y1) return;
  const BlendSetup b = MakeBlendSetup(t, false);
  for (int ty = y0; ty < y1; ++ty)
    BlendRow(b, t.Row(ty) + x0, nullptr, (color & 0x00FFFFFFu) | 0xFF000000u, cov + (ty - y) * pitch + (x0 - x),
             x1 - x0, x0, ty);
}

// Coverage as glyphs have it: runs of nothing, of full coverage and of
// partial values, of lengths 1..12, so that whole blocks of eight of each
// kind, empty rows and empty row ends all occur.
std::vector<uint8_t> GlyphLikeCoverage(int pitch, int rows, uint32_t seed) {
  std::vector<uint8_t> cov(static_cast<size_t>(pitch) * rows);
  size_t i = 0;
  while (i < cov.size()) {
    const uint32_t r = Next(&seed);
    const int len = 1 + static_cast<int>((r >> 4) % 12);
    const int kind = static_cast<int>(r % 3);
    for (int k = 0; k < len && i < cov.size(); ++k, ++i)
      cov[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(1 + Next(&seed) % 254);
  }
  // Some rows empty throughout.
  for (int y = 3; y < rows; y += 7) std::fill_n(cov.begin() + static_cast<size_t>(y) * pitch, pitch, 0);
  return cov;
}

}  // namespace

// The coverage draws (text) against the plain row compositor, with the
// kernels off and on: the zero skipping, the full-coverage fills and the
// solid-colour kernel must not change a pixel.
class SimdCoverageMask : public ::testing::TestWithParam<std::tuple<int, int, int, int>> {};

TEST_P(SimdCoverageMask, DrawsMatchRowCompositor) {
  // Plain copies: lambdas may not capture structured bindings in every compiler.
  const int mode = std::get<0>(GetParam()), param = std::get<1>(GetParam());
  const int bright = std::get<2>(GetParam()), flags = std::get<3>(GetParam());
  const bool targetAlpha = flags & 1, mask = flags & 2;
  constexpr int kPitch = 43, kRows = 30;
  const std::vector<uint8_t> cov = GlyphLikeCoverage(kPitch, kRows, 17 + mode);
  auto draws = [&](void (*draw)(const uint8_t*, int, int, int, int, int, uint32_t)) {
    SetDrawBlend(mode, param);
    SetDrawBrightness(bright, 255, 200);
    const uint32_t colour = 0x00C08040u;
    draw(cov.data(), kPitch, 40, kRows, 3, -2, colour);          // wide, clipped at the bottom
    draw(cov.data(), kPitch, 40, kRows, -9, 1, 0x00FFFFFFu);     // clipped on the left
    draw(cov.data() + 5, kPitch, 37, 20, kW - 30, 2, 0x000000u);  // clipped on the right
    // Narrow boxes (rows shorter than eight), at both target edges and inside.
    for (int w = 1; w <= 17; ++w) {
      const uint8_t* c = cov.data() + w * kPitch;
      draw(c, kPitch, w, 6, kW - w, w, colour);
      draw(c, kPitch, w, 6, -3, w, colour ^ 0x00FFFFFFu);
      draw(c, kPitch, w, 6, 7 + w, 24 - w, colour);
      draw(c, kPitch, w, 6, kW - 2, w, colour);
    }
  };
  std::vector<uint32_t> result[3];
  for (int way = 0; way < 3; ++way) {
    Scene sc(targetAlpha, mask);
    render_simd::SetEnabled(way == 2);
    draws(way == 0 ? ReferenceCoverageDraw : DrawCoverageMask);
    result[way] = sc.Pixels();
  }
  ResetKitDrawing();
  for (int way = 1; way < 3; ++way)
    for (size_t i = 0; i < result[0].size(); ++i)
      if (result[0][i] != result[way][i]) {
        ADD_FAILURE() << (way == 1 ? "scalar" : "vector") << ": pixel (" << i % kW << ", " << i / kW
                      << ") expected " << std::hex << result[0][i] << " got " << result[way][i];
        break;
      }
}

INSTANTIATE_TEST_SUITE_P(Modes, SimdCoverageMask,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4, 10, 11), ::testing::Values(0, 77, 255),
                                            ::testing::Values(255, 100), ::testing::Range(0, 4)));

// Targets narrower than a block of eight: the kernel may not widen a short row
// past the target's edges.
TEST(SimdCoverage, NarrowTargetsMatchRowCompositor) {
  const std::vector<uint8_t> cov = GlyphLikeCoverage(12, 6, 3);
  for (int tw = 1; tw <= 10; ++tw)
    for (int mode : {0, 1, 2})
      for (int alpha : {0, 1}) {
        std::vector<uint32_t> result[3];
        for (int way = 0; way < 3; ++way) {
          ResetKitDrawing();
          render_simd::SetEnabled(way == 2);
          const int t = CreateRenderTarget(tw, 6, alpha);
          Scribble(FindImageSurface(t), 23, alpha == 0);
          SetDrawTarget(t);
          SetDrawBlend(mode, 180);
          for (int x = -4; x <= tw; x += 2)
            (way == 0 ? ReferenceCoverageDraw : DrawCoverageMask)(cov.data(), 12, 12, 6, x, 0, 0x00336699u);
          const KitSurface* s = FindImageSurface(t);
          for (int y = 0; y < s->height; ++y) result[way].insert(result[way].end(), s->Row(y), s->Row(y) + tw);
        }
        EXPECT_EQ(result[1], result[0]) << "scalar, width " << tw << " mode " << mode << " alpha " << alpha;
        EXPECT_EQ(result[2], result[0]) << "vector, width " << tw << " mode " << mode << " alpha " << alpha;
      }
  ResetKitDrawing();
}

// Nearest: enlarging (the lane permutation), shrinking, mirrored, clipped, and
// several stretches whose rows share source rows.
TEST(SimdSampling, NearestStretchesMatchScalarPath) {
  const int boxes[][4] = {{0, 0, 64, 24},   {-7, -3, 70, 30}, {3, 1, 61, 22},  {5, 2, 5 + 40, 2 + 13},
                          {60, 0, 2, 24},   {0, 23, 64, 0},   {1, 1, 150, 50}, {-100, 0, 64, 24},
                          {0, 0, 9, 5},     {2, 3, 63, 7}};
  for (const auto& bx : boxes)
    for (int sub : {0, 1})
      ExpectSameBothWays(false, false, [&](Scene& sc) {
        // A sub-image: rows are wider than the image, nothing beyond it may be read.
        const int img = sub ? DeriveSubImage(5, 3, 21, 9, sc.image) : sc.image;
        DrawImageStretched(bx[0], bx[1], bx[2], bx[3], img, 1);
      }, "box " + std::to_string(bx[0]) + "," + std::to_string(bx[1]) + " sub " + std::to_string(sub));
}

// Exact integer enlargements against the pixel they must take.
TEST(SimdSampling, IntegerEnlargementRepeatsEachPixel) {
  const RowsFormsAfterwards restore;
  for (int factor : {2, 3})
    for (RowsForm form : kRowsForms) {
      Scene sc(false, false);
      UseRowsForm(form);
      const int img = DeriveSubImage(1, 2, 20, 7, sc.image);
      DrawImageStretched(0, 0, 20 * factor, 7 * factor, img, 0);
      const KitSurface* s = FindImageSurface(img);
      const KitSurface& t = KitBackScreen();
      for (int y = 0; y < std::min(kH, 7 * factor); ++y)
        for (int x = 0; x < std::min(kW, 20 * factor); ++x)
          ASSERT_EQ(t.Row(y)[x], s->Row(y / factor)[x / factor] | 0xFF000000u)
              << "factor " << factor << " " << RowsFormName(form) << " at " << x << "," << y;
    }
  ResetKitDrawing();
}

TEST(SimdSampling, BilinearTransformsMatchScalarPath) {
  struct Case {
    double scale, angle;
    int sub;
  };
  const Case cases[] = {{1.0, 0.0, 0}, {0.7, 0.3, 0}, {2.5, -0.2, 0}, {1.3, 3.0, 1}, {0.4, 1.1, 1}, {3.0, 0.01, 1}};
  for (const Case& c : cases)
    ExpectSameBothWays(false, false, [&](Scene& sc) {
      SetSamplingMode(1);
      SetDrawBlend(1, 255);
      const int img = c.sub ? DeriveSubImage(7, 2, 30, 15, sc.image) : sc.image;
      DrawImageRotatedF(kW / 2.0f, kH / 2.0f, c.scale, c.angle, img, 1);
      DrawImageStretched(-5, 3, 70, 20, img, 0);
      DrawImageQuadF(2, 1, 60, 4, 50, 22, 6, 18, img, 1);
    }, "scale " + std::to_string(c.scale) + " angle " + std::to_string(c.angle));
}

// Rotated and slanted draws with nearest sampling: the gathering kernel
// against the scalar loop, edges clamped, sub-images never read beyond.
TEST(SimdSampling, NearestTransformsMatchScalarPath) {
  struct Case {
    double scale, angle;
    int sub;
  };
  const Case cases[] = {{1.0, 0.5, 0}, {0.7, 0.3, 0}, {2.5, -0.2, 0}, {1.3, 3.0, 1},
                        {0.4, 1.1, 1}, {3.0, 0.01, 1}, {8.0, 2.0, 1}, {1.0, 3.14159265358979, 0}};
  for (const Case& c : cases)
    ExpectSameBothWays(false, false, [&](Scene& sc) {
      SetDrawBlend(1, 200);
      const int img = c.sub ? DeriveSubImage(7, 2, 30, 15, sc.image) : sc.image;
      DrawImageRotatedF(kW / 2.0f, kH / 2.0f, c.scale, c.angle, img, 1);
      DrawImageQuadF(2, 1, 60, 4, 50, 22, 6, 18, img, 0);
      DrawImageRotatedPivot(-5, 30, 40, 3, c.scale, -c.scale, c.angle, img, 1, 1, 0);
    }, "nearest scale " + std::to_string(c.scale) + " angle " + std::to_string(c.angle));
}
