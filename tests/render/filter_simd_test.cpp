// The blur's vector kernel against the scalar sweeps: each image is blurred
// twice, with the kernels off and on, and the results must agree byte for
// byte. Widths around the kernel's eight-byte steps, the three pixel widths
// and strengths from a hair to the widest.
#include <vector>

#include "platform/render/simd.h"
#include "render_test_util.h"

namespace {

std::vector<uint32_t> Blurred(int w, int h, uint32_t seed, int pixelWidth, int strength, bool vector) {
  render_simd::SetEnabled(vector);
  const int image = CreateRenderTarget(w, h, 1);
  KitSurface* s = FindImageSurface(image);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      uint32_t p = (seed >> 8) | (seed << 24);
      if ((p & 0x700u) == 0x100u) p = 0;
      if ((p & 0x700u) == 0x200u) p = 0xFFFFFFFFu;
      s->Row(y)[x] = p;
    }
  EXPECT_EQ(ApplyImageFilter(image, 1, pixelWidth, strength), 0);
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + w);
  DeleteImage(image);
  return out;
}

TEST_F(RenderTest, BlurKernelAgreesWithTheScalarSweeps) {
  for (int w : {1, 2, 3, 5, 8, 9, 17, 40, 67})
    for (int h : {1, 4, 19})
      for (auto [pixelWidth, strength] : {std::pair{8, 30}, {8, 400}, {16, 1200}, {32, 2720}, {2, 100000}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " width " << pixelWidth << " strength " << strength);
        const uint32_t seed = static_cast<uint32_t>(w * 131 + h * 7 + strength);
        EXPECT_EQ(Blurred(w, h, seed, pixelWidth, strength, false), Blurred(w, h, seed, pixelWidth, strength, true));
      }
  render_simd::SetEnabled(true);
}

}  // namespace
