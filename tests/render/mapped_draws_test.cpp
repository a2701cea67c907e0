// Rotated, zoomed and slanted draws with the vector kernels on and off, under
// every blend form a picture can take: the targets must agree pixel for
// pixel. The target is wider than a tile of the draw's walk and taller than
// a band of it, so segments split at tile edges, rows shorter than eight
// pixels at the image's corners and rows clipped at every target edge are
// all crossed; sub-images must never be read beyond.
#include <string>
#include <vector>

#include "platform/render/draw_state.h"
#include "platform/render/simd.h"
#include "render_test_util.h"

namespace {

constexpr int kMappedW = 203, kMappedH = 45;

void ScribbleMapped(KitSurface* s, uint32_t seed, bool opaque) {
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      uint32_t p = Next(&seed);
      // Whole transparent and whole opaque areas, where blocks are skipped or copied.
      const int area = (x / 9 + y / 5) % 5;
      if (area == 0) p &= 0x00FFFFFFu;
      if (area == 1) p |= 0xFF000000u;
      s->Row(y)[x] = opaque ? (p | 0xFF000000u) : p;
    }
}

struct BlendForm {
  const char* what;
  int mode, param, bright;
  bool targetAlpha, mask;
};

// Draws the same shapes as a picture list would, with the kernels off and on.
std::vector<uint32_t> DrawMappedScene(const BlendForm& f, bool bilinear, double scaleX, double scaleY, double angle,
                                      bool vector) {
  ResetKitDrawing();
  render_simd::SetEnabled(vector);
  KitResizeBackScreen(kMappedW, kMappedH);
  const int image = CreateRenderTarget(70, 50, 1);
  ScribbleMapped(FindImageSurface(image), 3, false);
  const int target = f.targetAlpha ? CreateRenderTarget(kMappedW, kMappedH, 1) : KIT_BACK_SCREEN;
  ScribbleMapped(FindImageSurface(target), 11, !f.targetAlpha);
  if (f.mask) {
    CreateMaskLayer();
    uint32_t seed = 5;
    for (uint8_t& v : MaskLayer().values) v = static_cast<uint8_t>(Next(&seed));
  }
  SetDrawTarget(target);
  SetSamplingMode(bilinear ? 1 : 0);
  SetDrawBlend(f.mode, f.param);
  SetDrawBrightness(f.bright, 255, f.bright / 2);
  const int sub = DeriveSubImage(9, 4, 41, 27, image);
  DrawImageRotatedPivot(kMappedW / 2, kMappedH / 2, 35, 25, scaleX, scaleY, angle, image, 1, 0, 0);
  DrawImageRotatedPivot(-6, kMappedH - 3, 20, 13, scaleX, scaleY, -angle, sub, 1, 1, 0);
  DrawImageRotatedPivot(kMappedW + 4, 2, 20, 13, scaleY, scaleX, angle + 1, sub, 0, 0, 1);
  DrawImageQuadF(150.5f, 1.2f, 201.7f, 9.9f, 190.3f, 44.1f, 140.6f, 40.2f, sub, 1);
  DrawImageStretched(-11, 30, 120, 52, sub, 1);
  const KitSurface* s = FindImageSurface(target);
  std::vector<uint32_t> out;
  for (int y = 0; y < s->height; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + s->width);
  return out;
}

TEST(MappedDraws, MatchTheScalarPathInEveryBlendForm) {
  const BlendForm forms[] = {
      {"blend, source alpha", 1, 200, 255, false, false},
      {"blend at full weight", 1, 255, 255, false, false},
      {"mode 0 onto the screen", 0, 255, 255, false, false},
      {"blend under brightness", 1, 180, 120, false, false},
      {"additive under brightness", 2, 200, 200, false, false},
      {"subtractive", 3, 150, 255, false, false},
      {"multiplicative", 4, 255, 255, false, false},
      {"inverted", 10, 220, 255, false, false},
      {"blend into a target with alpha", 1, 200, 90, true, false},
      {"multiplicative into a target with alpha", 11, 130, 255, true, false},
      {"mode 0 copying into a target with alpha", 0, 255, 255, true, false},
      {"additive into a target with alpha", 2, 255, 255, true, false},
      {"under the screen mask", 1, 200, 255, false, true},
  };
  struct Map {
    double scaleX, scaleY, angle;
  };
  const Map maps[] = {{1.0, 1.0, 0.5},  {0.5, 0.7, 2.2}, {1.9, 1.3, -0.3}, {3.1, 2.0, 4.0},
                      {0.3, 0.4, 1.0},  {1.0, 1.0, 1.5707963267948966}, {2.0, 0.6, 0.0}};
  for (const BlendForm& f : forms)
    for (bool bilinear : {false, true})
      for (const Map& m : maps) {
        const std::vector<uint32_t> scalar = DrawMappedScene(f, bilinear, m.scaleX, m.scaleY, m.angle, false);
        const std::vector<uint32_t> vector = DrawMappedScene(f, bilinear, m.scaleX, m.scaleY, m.angle, true);
        for (size_t i = 0; i < scalar.size(); ++i)
          if (scalar[i] != vector[i]) {
            ADD_FAILURE() << f.what << (bilinear ? ", bilinear" : ", nearest") << ", scale " << m.scaleX << " x "
                          << m.scaleY << ", angle " << m.angle << ": pixel (" << i % kMappedW << ", " << i / kMappedW
                          << ") scalar " << std::hex << scalar[i] << " vector " << vector[i];
            break;
          }
      }
  ResetKitDrawing();
}

}  // namespace
