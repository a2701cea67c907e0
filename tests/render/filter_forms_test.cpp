// Every image filter through each of its forms: the scalar equations, the
// AVX2 kernels, and the AVX-512 hue/saturation/brightness kernel (where the
// processor has them; elsewhere the forms coincide and the test still runs).
// Random images of widths around the kernels' 8- and 16-pixel steps, every
// filter kind, parameters from the plain to the extreme; the pixels must be
// equal byte for byte.
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/hsb_kernel_wide.h"
#include "platform/render/simd.h"
#include "render_test_util.h"

namespace {

enum Form { kScalar, kAvx2, kWide };

void UseForm(Form form) {
  render_simd::SetEnabled(form != kScalar);
  hsb_wide::SetEnabled(form == kWide);
}

// Every form back on when a test ends, however it ends.
struct AllFormsAfterwards {
  ~AllFormsAfterwards() { UseForm(kWide); }
};

struct FilterCase {
  int kind;
  std::array<int, 5> p;
};

// Random pixels with runs of transparent, opaque white and grey ones mixed in.
std::vector<uint32_t> RandomImage(int w, int h, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (uint32_t& p : px) {
    p = random();
    switch (random() % 8) {
      case 0: p = 0; break;
      case 1: p = 0xFFFFFFFFu; break;
      case 2: p = (p & 0xFF0000FFu) | ((p & 0xFFu) << 8) | ((p & 0xFFu) << 16); break;  // grey
      default: break;
    }
  }
  return px;
}

std::vector<uint32_t> Filtered(const std::vector<uint32_t>& image, int w, int h, const FilterCase& c, Form form) {
  UseForm(form);
  const int handle = CreateRenderTarget(w, h, 1);
  KitSurface* s = FindImageSurface(handle);
  for (int y = 0; y < h; ++y) std::copy(&image[size_t(y) * w], &image[size_t(y) * w] + w, s->Row(y));
  EXPECT_EQ(ApplyImageFilter(handle, c.kind, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]), 0);
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + w);
  DeleteImage(handle);
  return out;
}

TEST_F(RenderTest, EveryFilterKindGivesTheSamePixelsInEveryForm) {
  const AllFormsAfterwards restore;
  const FilterCase cases[] = {
      {1, {8, 400}},           {1, {16, 1200}},        {1, {32, 2720}},         {1, {8, 1}},
      {1, {2, 100000}},        {1, {12, 500}},         {1, {64, 2720}},         {1, {24, 900}},
      {5, {0, 30, 40, 20}},    {5, {0, -725, -100, -50}}, {5, {1, 200, 255, 255}}, {5, {1, -30, -255, -255}},
      {5, {0, 0, 0, 77}},      {5, {0, 0, 0, -1}},     {5, {0, 360, 0, 0}},     {5, {0, INT_MAX, 300, -300}},
      {5, {1, INT_MIN, 1, 1}}, {5, {0, 359, 10, 0}},  {5, {0, -1, -10, 0}},    {6, {}},
      {7, {10, 200, 150, 5, 250}}, {7, {200, 10, 1, 255, 0}},
  };
  for (int w : {1, 7, 8, 15, 16, 17, 31, 33, 64, 97})
    for (int h : {1, 3, 20}) {
      const std::vector<uint32_t> image = RandomImage(w, h, static_cast<uint32_t>(w * 1000 + h));
      for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " kind " << c.kind << " (" << c.p[0] << ", " << c.p[1]
                                        << ", " << c.p[2] << ", " << c.p[3] << ", " << c.p[4] << ")");
        const std::vector<uint32_t> scalar = Filtered(image, w, h, c, kScalar);
        EXPECT_EQ(scalar, Filtered(image, w, h, c, kAvx2));
        EXPECT_EQ(scalar, Filtered(image, w, h, c, kWide));
      }
    }
}

// Every 24-bit colour through the AVX-512 kernel and the AVX2 kernel (the
// scalar code against the vector kernels is checked the same way in
// filter_simd_test.cpp), for each branch the kernel compiles apart: relative
// and absolute, saturation of either sign, brightness of either sign or none,
// and a relative hue just short of a whole turn (the largest hue sums).
TEST_F(RenderTest, TheWideHsbKernelAgreesWithTheAvx2KernelForEveryColour) {
  const AllFormsAfterwards restore;
  const std::array<int, 4> params[] = {
      {0, 30, 40, 20}, {0, -200, -100, -50}, {1, 200, 0, 0}, {1, 300, -255, 255}, {0, 0, 0, -255}, {0, 90, 255, 0},
      {0, 359, 0, 0},
  };
  const int image = CreateRenderTarget(256, 256, 1);
  const int copy = CreateRenderTarget(256, 256, 1);
  KitSurface* s = FindImageSurface(image);
  KitSurface* t = FindImageSurface(copy);
  for (int red = 0; red < 256; ++red) {
    for (int b = 0; b < 256; ++b)
      for (int g = 0; g < 256; ++g) s->Row(b)[g] = Argb((g * 7 + b) & 255, red, g, b);
    for (const auto& [absolute, hue, sat, bright] : params) {
      std::vector<uint32_t> results[2];
      for (Form form : {kAvx2, kWide}) {
        UseForm(form);
        for (int y = 0; y < 256; ++y) std::copy(s->Row(y), s->Row(y) + 256, t->Row(y));
        ASSERT_EQ(ApplyImageFilter(copy, 5, absolute, hue, sat, bright), 0);
        for (int y = 0; y < 256; ++y) results[form == kWide].insert(results[form == kWide].end(), t->Row(y), t->Row(y) + 256);
      }
      ASSERT_EQ(results[0], results[1]) << "red " << red << " params " << absolute << " " << hue << " " << sat << " "
                                        << bright;
    }
  }
  DeleteImage(copy);
  DeleteImage(image);
}

}  // namespace
