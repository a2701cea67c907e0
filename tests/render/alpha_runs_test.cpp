// Sprites and tiles drawn with their alpha: long runs of fully transparent
// and fully opaque pixels with mixed stretches between them. Every draw is
// checked against the blend equations written out here, once with the
// vector kernels and once without, so the shortcuts for whole transparent
// and whole opaque blocks (and for single such pixels) cannot change a pixel.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/simd.h"
#include "render_test_util.h"

namespace {

constexpr int kRunsW = 96, kRunsH = 20;

// Runs of 1..24 pixels of alpha 0, alpha 255 or any alpha; colours at random
// (a transparent pixel's colour must not leak into the target).
std::vector<uint32_t> SpriteLikePixels(uint32_t seed) {
  std::vector<uint32_t> px(kRunsW * kRunsH);
  size_t i = 0;
  while (i < px.size()) {
    const uint32_t r = Next(&seed);
    const int len = 1 + static_cast<int>((r >> 4) % 24), kind = static_cast<int>(r % 3);
    for (int k = 0; k < len && i < px.size(); ++k, ++i) {
      const uint32_t c = Next(&seed) & 0x00FFFFFFu;
      const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (Next(&seed) >> 8) & 0xFFu;
      px[i] = (a << 24) | c;
    }
  }
  return px;
}

// The blend equations for a draw that honours the source alpha, without
// the screen mask; `bright` holds the red, green and blue multipliers.
uint32_t Expected(int mode, int param, const int* bright, bool targetAlpha, uint32_t s, uint32_t d) {
  const bool copy = mode == 0 && targetAlpha;
  int w = copy ? 255 : Ch(s, 24);
  if (mode == 1 || mode == 2 || mode == 3 || mode == 10 || mode == 11) w = Div255(w * param);
  uint32_t out = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const int sh = 16 - 8 * ch;
    int sc = Div255(Ch(s, sh) * bright[ch]), dc = Ch(d, sh), o;
    if (mode == 10) sc = 255 - sc;
    switch (mode) {
      case 2: o = std::min(255, dc + Div255(sc * w)); break;
      case 3: o = std::max(0, dc - Div255(sc * w)); break;
      case 4: case 11: o = Div255(Div255(dc * sc) * w + dc * (255 - w)); break;
      default: o = Div255(sc * w + dc * (255 - w)); break;
    }
    out |= uint32_t(o) << sh;
  }
  int a = 255;
  if (copy) a = Ch(s, 24);
  else if (targetAlpha) a = Div255(255 * w + Ch(d, 24) * (255 - w));
  return out | uint32_t(a) << 24;
}

struct Case {
  int mode, param;
  bool targetAlpha;
  int bright[3] = {255, 255, 255};
};

// Each row is drawn at its own offset and width, so blocks of eight start on
// every alignment and the scalar heads and tails are crossed.
void DrawRows(int image, int target) {
  SetDrawTarget(target);
  for (int r = 0; r < kRunsH; ++r) {
    const int x = r % 9, width = kRunsW - 3 * r;
    DrawImagePart(x, r, r % 5, r, width, 1, image, 1);
  }
}

std::vector<uint32_t> TargetPixels(int target) {
  const KitSurface* t = FindImageSurface(target);
  std::vector<uint32_t> out;
  for (int y = 0; y < t->height; ++y) out.insert(out.end(), t->Row(y), t->Row(y) + t->width);
  return out;
}

}  // namespace

class AlphaRuns : public RenderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(AlphaRuns, MatchEquationsWithAndWithoutKernels) {
  const Case c = GetParam();
  const std::vector<uint32_t> src = SpriteLikePixels(17), dst = SpriteLikePixels(4242);
  for (int simd : {0, 1}) {
    ResetKitDrawing();
    render_simd::SetEnabled(simd != 0);
    const int image = CreateRenderTarget(kRunsW, kRunsH, 1);
    const int target = CreateRenderTarget(kRunsW, kRunsH, c.targetAlpha ? 1 : 0);
    ASSERT_GT(image, 0);
    ASSERT_GT(target, 0);
    KitSurface* is = FindImageSurface(image);
    KitSurface* ts = FindImageSurface(target);
    for (int y = 0; y < kRunsH; ++y)
      for (int x = 0; x < kRunsW; ++x) {
        is->Row(y)[x] = src[y * kRunsW + x];
        // A target without alpha holds 255 in every alpha byte.
        ts->Row(y)[x] = c.targetAlpha ? dst[y * kRunsW + x] : dst[y * kRunsW + x] | 0xFF000000u;
      }
    const std::vector<uint32_t> before = TargetPixels(target);
    SetDrawBlend(c.mode, c.param);
    SetDrawBrightness(c.bright[0], c.bright[1], c.bright[2]);
    DrawRows(image, target);
    const std::vector<uint32_t> after = TargetPixels(target);
    int wrong = 0;
    for (int y = 0; y < kRunsH && wrong < 5; ++y)
      for (int x = 0; x < kRunsW && wrong < 5; ++x) {
        const int x0 = y % 9, width = kRunsW - 3 * y, sx = y % 5;
        const int n = std::min(width, std::min(kRunsW - x0, kRunsW - sx));
        const uint32_t d = before[y * kRunsW + x];
        const uint32_t want = x >= x0 && x < x0 + n ? Expected(c.mode, c.param, c.bright, c.targetAlpha, src[y * kRunsW + sx + x - x0], d) : d;
        if (after[y * kRunsW + x] != want) {
          ++wrong;
          ADD_FAILURE() << "mode " << c.mode << " param " << c.param << " target alpha " << c.targetAlpha
                        << " bright " << c.bright[0] << "," << c.bright[1] << "," << c.bright[2]
                        << (simd ? " vector" : " scalar") << " at (" << x << ", " << y << "): got " << std::hex
                        << after[y * kRunsW + x] << " want " << want;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AlphaRuns,
                         ::testing::Values(Case{0, 255, false}, Case{0, 255, true}, Case{1, 255, false},
                                           Case{1, 255, true}, Case{1, 128, false}, Case{1, 128, true},
                                           Case{1, 0, false}, Case{2, 255, false}, Case{2, 90, false},
                                           Case{3, 255, false}, Case{4, 255, false}, Case{4, 255, true},
                                           Case{10, 200, false}, Case{11, 255, true}, Case{11, 60, false},
                                           // Under the screen tone's brightness, and inverted.
                                           Case{0, 255, false, {195, 255, 235}}, Case{1, 255, true, {0, 128, 254}},
                                           Case{1, 100, false, {77, 200, 13}}, Case{2, 255, false, {255, 0, 128}},
                                           Case{3, 180, false, {60, 60, 60}}, Case{4, 255, true, {200, 255, 10}},
                                           Case{10, 255, false, {255, 255, 255}}, Case{10, 90, true, {30, 160, 250}},
                                           Case{11, 200, false, {128, 128, 0}}));
