// Draws of many rows at once: tiles and sprites blit whole rectangles, and
// enlarged images repeat one sampled row over several target rows. Every
// draw here is made through each form of the rows kernel (scalar, AVX2,
// AVX-512), and the targets must hold the same pixels; the row-at-a-time path they fall back
// to is checked against the blend equations by alpha_runs_test. Enlarged
// draws are also checked against the same image enlarged by hand and blitted.
#include <string>
#include <vector>

#include "render_test_util.h"
#include "rows_forms.h"
#include "support/image_pixels.h"

namespace {

// Runs of transparent, opaque and mixed pixels, as sprites and tiles hold.
void FillSpriteLike(int image, uint32_t seed) {
  KitSurface* s = FindImageSurface(image);
  int run = 0, kind = 0;
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      if (run-- <= 0) {
        const uint32_t r = Next(&seed);
        run = static_cast<int>((r >> 4) % 20);
        kind = static_cast<int>(r % 3);
      }
      const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (Next(&seed) >> 8) & 0xFFu;
      s->Row(y)[x] = (a << 24) | (Next(&seed) & 0x00FFFFFFu);
    }
}

void FillTarget(int target, bool alpha, uint32_t seed) {
  KitSurface* s = FindImageSurface(target);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) s->Row(y)[x] = alpha ? Next(&seed) : Next(&seed) | 0xFF000000u;
}

struct State {
  int mode, param;
  bool targetAlpha;
  int bright[3];
};

void Apply(const State& c) {
  SetDrawBlend(c.mode, c.param);
  SetDrawBrightness(c.bright[0], c.bright[1], c.bright[2]);
}

// A target of kTW x kTH after `draw` ran on it, from the same start, in the
// rows kernel's form `form`.
constexpr int kTW = 160, kTH = 90;
template <class Draw>
std::vector<uint32_t> DrawnTarget(const State& c, RowsForm form, Draw draw) {
  ResetKitDrawing();
  UseRowsForm(form);
  const int image = CreateRenderTarget(80, 70, 1);
  const int target = CreateRenderTarget(kTW, kTH, c.targetAlpha ? 1 : 0);
  EXPECT_GT(image, 0);
  EXPECT_GT(target, 0);
  FillSpriteLike(image, 99);
  FillTarget(target, c.targetAlpha, 7);
  SetDrawTarget(target);
  Apply(c);
  draw(image);
  return ImagePixels(target);
}

void ExpectSame(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  int wrong = 0;
  for (size_t i = 0; i < got.size() && wrong < 5; ++i)
    if (got[i] != want[i]) {
      ++wrong;
      ADD_FAILURE() << what << " at (" << i % kTW << ", " << i / kTW << "): got " << std::hex << got[i] << " want "
                    << want[i];
    }
}

const State kStates[] = {
    {1, 255, false, {255, 255, 255}}, {1, 255, true, {255, 255, 255}}, {1, 128, false, {255, 255, 255}},
    {2, 255, false, {255, 255, 255}}, {2, 70, true, {255, 255, 255}},  {3, 200, false, {255, 255, 255}},
    {4, 255, true, {255, 255, 255}},  {10, 180, false, {255, 255, 255}}, {11, 90, false, {255, 255, 255}},
    {0, 255, false, {255, 255, 255}}, {0, 255, true, {255, 255, 255}},
    // Under the screen tone's brightness.
    {1, 255, false, {195, 255, 235}}, {1, 160, true, {0, 128, 254}}, {2, 255, false, {255, 0, 128}},
    {4, 255, false, {200, 255, 10}},  {10, 255, true, {30, 160, 250}},
};

std::string Describe(const State& c) {
  return "mode " + std::to_string(c.mode) + " param " + std::to_string(c.param) + " target alpha " +
         std::to_string(c.targetAlpha) + " bright " + std::to_string(c.bright[0]) + "," + std::to_string(c.bright[1]) +
         "," + std::to_string(c.bright[2]);
}

}  // namespace

// Rectangles of every width that crosses a block boundary (below eight, one
// block, a block and a tail, short rows, long rows), at offsets that put
// blocks on every alignment, some reaching past the target's edges.
TEST(BlendRows, RectanglesMatchWithAndWithoutKernels) {
  const int widths[] = {1, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 80};
  auto drawAll = [&](int image) {
    int k = 0;
    for (int w : widths) {
      const int x = (k * 37) % (kTW - 20) - 6, y = (k * 11) % (kTH - 10) - 4;
      DrawImagePart(x, y, k % 7, k % 5, w, 3 + k % 13, image, 1);
      ++k;
    }
  };
  const RowsFormsAfterwards restore;
  for (const State& c : kStates) {
    const std::vector<uint32_t> scalar = DrawnTarget(c, kRowsScalar, drawAll);
    for (RowsForm form : {kRowsAvx2, kRowsWide})
      ExpectSame(DrawnTarget(c, form, drawAll), scalar, Describe(c) + " " + RowsFormName(form));
  }
  ResetKitDrawing();
}

// An image enlarged by 2 and by 3 is the same as the image enlarged by hand
// (each pixel a square) blitted 1:1, and an unscaled stretch is a blit.
TEST(BlendRows, EnlargedDrawsMatchBlitsOfEnlargedImage) {
  constexpr int kW = 21, kH = 13;
  const RowsFormsAfterwards restore;
  for (const State& c : kStates)
    for (int factor : {1, 2, 3})
      for (RowsForm form : kRowsForms) {
        const int x0 = -3 + factor * 5, y0 = factor == 2 ? -5 : 4;
        auto stretched = [&](int image) {
          DrawImageStretched(x0, y0, x0 + kW * factor, y0 + kH * factor, DeriveSubImage(3, 2, kW, kH, image), 1);
        };
        auto blitted = [&](int image) {
          const KitSurface* s = FindImageSurface(image);
          std::vector<uint32_t> big;
          for (int y = 0; y < kH * factor; ++y)
            for (int x = 0; x < kW * factor; ++x) big.push_back(s->Row(2 + y / factor)[3 + x / factor]);
          const int copy = CreateRenderTarget(kW * factor, kH * factor, 1);
          KitSurface* cs = FindImageSurface(copy);
          for (int y = 0; y < cs->height; ++y)
            for (int x = 0; x < cs->width; ++x) cs->Row(y)[x] = big[static_cast<size_t>(y) * cs->width + x];
          DrawImage(x0, y0, copy, 1);
        };
        const std::vector<uint32_t> got = DrawnTarget(c, form, stretched);
        const std::vector<uint32_t> want = DrawnTarget(c, form, blitted);
        ExpectSame(got, want, Describe(c) + " factor " + std::to_string(factor) + " " + RowsFormName(form));
      }
  ResetKitDrawing();
}

// Stretches that enlarge, shrink and mirror, at whole and fractional
// factors, in every form of the rows kernel: the same pixels.
TEST(BlendRows, StretchesMatchWithAndWithoutKernels) {
  struct Box {
    int x1, y1, x2, y2;
  };
  const Box boxes[] = {{5, 3, 47, 29},    {-7, -2, 70, 41},  {10, 10, 17, 60},  {3, 4, 120, 13},
                       {60, 5, 20, 45},   {8, 50, 100, 20},  {-30, 0, 150, 89}, {40, 40, 49, 48},
                       {2, 2, 2 + 63, 2 + 45}};
  auto drawAll = [&](int image) {
    const int part = DeriveSubImage(9, 4, 37, 23, image);
    for (const Box& b : boxes) {
      DrawImageStretched(b.x1, b.y1, b.x2, b.y2, part, 1);
      DrawImageStretched(b.x1 + 3, b.y1 + 1, b.x2 + 3, b.y2 + 1, image, 1);
    }
  };
  const RowsFormsAfterwards restore;
  for (const State& c : kStates) {
    const std::vector<uint32_t> scalar = DrawnTarget(c, kRowsScalar, drawAll);
    for (RowsForm form : {kRowsAvx2, kRowsWide})
      ExpectSame(DrawnTarget(c, form, drawAll), scalar, Describe(c) + " " + RowsFormName(form));
  }
  ResetKitDrawing();
}
