// The blur's vector kernel against the scalar sweeps: each image is blurred
// twice, with the kernels off and on, and the results must agree byte for
// byte. Widths around the kernel's eight-byte steps, the three pixel widths
// and strengths from a hair to the widest.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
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
      for (auto [pixelWidth, strength] :
           {std::pair{8, 30}, {8, 400}, {16, 1200}, {32, 2720}, {2, 100000}, {12, 500}, {64, 2720}, {16, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " width " << pixelWidth << " strength " << strength);
        const uint32_t seed = static_cast<uint32_t>(w * 131 + h * 7 + strength);
        const std::vector<uint32_t> scalar = Blurred(w, h, seed, pixelWidth, strength, false);
        // Both vector forms: with the dot-product instruction (where the
        // processor has it) and with AVX2 alone.
        for (bool dotProduct : {true, false}) {
          render_simd::SetDotProductEnabled(dotProduct);
          EXPECT_EQ(scalar, Blurred(w, h, seed, pixelWidth, strength, true)) << "dot product " << dotProduct;
        }
        render_simd::SetDotProductEnabled(true);
      }
  render_simd::SetEnabled(true);
}

// A sub-image shares its parent's rows: the blur stays inside it and leaves
// the pixels around it as they were.
TEST_F(RenderTest, BlurOfASubImageAgreesAndStaysInside) {
  std::vector<uint32_t> results[2];
  for (int vector : {0, 1}) {
    render_simd::SetEnabled(vector != 0);
    const int parent = CreateRenderTarget(40, 30, 1);
    KitSurface* s = FindImageSurface(parent);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) s->Row(y)[x] = Argb(255, x * 6, y * 8, (x * y) & 255);
    const int part = DeriveSubImage(5, 4, 27, 21, parent);
    ASSERT_GE(part, 0);
    EXPECT_EQ(ApplyImageFilter(part, 1, 16, 900), 0);
    for (int y = 0; y < 30; ++y) results[vector].insert(results[vector].end(), s->Row(y), s->Row(y) + 40);
    EXPECT_EQ(results[vector][3 * 40 + 10], Argb(255, 60, 24, 30));  // above the sub-image
    EXPECT_EQ(results[vector][10 * 40 + 32], Argb(255, 192, 80, 64));  // right of it
    DeleteImage(part);
    DeleteImage(parent);
  }
  EXPECT_EQ(results[0], results[1]);
  render_simd::SetEnabled(true);
}

}  // namespace

namespace {

// Every colour of one red value as a 256 x 256 image (green across, blue down), alpha varied.
int ColourPlane(int red) {
  const int image = CreateRenderTarget(256, 256, 1);
  KitSurface* s = FindImageSurface(image);
  for (int b = 0; b < 256; ++b)
    for (int g = 0; g < 256; ++g) s->Row(b)[g] = Argb((g * 7 + b) & 255, red, g, b);
  return image;
}

std::vector<uint32_t> Filtered(int image, int absolute, int hue, int sat, int bright, bool vector) {
  render_simd::SetEnabled(vector);
  const int copy = CreateRenderTarget(256, 256, 1);
  KitSurface* from = FindImageSurface(image);
  KitSurface* to = FindImageSurface(copy);
  for (int y = 0; y < 256; ++y) std::copy(from->Row(y), from->Row(y) + 256, to->Row(y));
  EXPECT_EQ(ApplyImageFilter(copy, 5, absolute, hue, sat, bright), 0);
  std::vector<uint32_t> out;
  for (int y = 0; y < 256; ++y) out.insert(out.end(), to->Row(y), to->Row(y) + 256);
  DeleteImage(copy);
  return out;
}

// Every 24-bit colour through both paths, relative and absolute.
TEST_F(RenderTest, HsbKernelAgreesWithTheScalarCodeForEveryColour) {
  for (int red = 0; red < 256; ++red) {
    const int plane = ColourPlane(red);
    for (auto [absolute, hue, sat, bright] : {std::array{0, 30, 40, 20}, std::array{1, 200, -100, -50}}) {
      const std::vector<uint32_t> scalar = Filtered(plane, absolute, hue, sat, bright, false);
      const std::vector<uint32_t> vector = Filtered(plane, absolute, hue, sat, bright, true);
      ASSERT_EQ(scalar, vector) << "red " << red << " absolute " << absolute;
    }
    DeleteImage(plane);
  }
  render_simd::SetEnabled(true);
}

// The parameters at their edges, on rows of widths around the kernel's eight pixels.
TEST_F(RenderTest, HsbKernelAgreesAtTheParameterEdges) {
  const int plane = ColourPlane(97);
  const std::array<int, 4> params[] = {
      {0, 0, 0, 0},       {0, 0, 0, 255},     {0, 0, 0, -255},   {0, 0, 255, 0},      {0, 0, -255, 0},
      {0, 360, 0, 0},     {0, -30, 10, 5},    {0, 725, 300, 300}, {1, 0, 0, 0},       {1, -725, -300, -300},
      {0, INT32_MAX, 1, 1}, {0, INT32_MIN, 0, 0}, {1, INT32_MAX, 0, 0}, {1, INT32_MIN, 255, -255}, {0, 179, 254, -1},
  };
  for (const auto& [absolute, hue, sat, bright] : params) {
    SCOPED_TRACE(testing::Message() << absolute << " " << hue << " " << sat << " " << bright);
    EXPECT_EQ(Filtered(plane, absolute, hue, sat, bright, false), Filtered(plane, absolute, hue, sat, bright, true));
  }
  // Every saturation and every brightness over every chroma and channel
  // value: the kernel's divisions by 255 meet every product they can.
  {
    const int ramp = CreateRenderTarget(256, 2, 1);
    KitSurface* s = FindImageSurface(ramp);
    for (int x = 0; x < 256; ++x) {
      s->Row(0)[x] = Argb(255, 0, x, 0);
      s->Row(1)[x] = Argb(9, 255, x, 255 - x);
    }
    std::vector<uint32_t> results[2];
    for (int v : {0, 1}) {
      render_simd::SetEnabled(v != 0);
      for (int value = -255; value <= 255; ++value)
        for (int which : {0, 1}) {
          const int copy = CreateRenderTarget(256, 2, 1);
          for (int y = 0; y < 2; ++y) std::copy(s->Row(y), s->Row(y) + 256, FindImageSurface(copy)->Row(y));
          ApplyImageFilter(copy, 5, 0, 0, which == 0 ? value : 0, which == 1 ? value : 0);
          for (int y = 0; y < 2; ++y)
            results[v].insert(results[v].end(), FindImageSurface(copy)->Row(y), FindImageSurface(copy)->Row(y) + 256);
          DeleteImage(copy);
        }
    }
    EXPECT_EQ(results[0], results[1]);
    DeleteImage(ramp);
  }
  for (int w : {1, 7, 8, 9, 15, 17}) {
    const int image = CreateRenderTarget(w, 3, 1);
    KitSurface* s = FindImageSurface(image);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) s->Row(y)[x] = Argb(200, x * 30, y * 80, 255 - x * 10);
    std::vector<uint32_t> results[2];
    for (int v : {0, 1}) {
      render_simd::SetEnabled(v != 0);
      const int copy = CreateRenderTarget(w, 3, 1);
      for (int y = 0; y < 3; ++y) std::copy(s->Row(y), s->Row(y) + w, FindImageSurface(copy)->Row(y));
      ApplyImageFilter(copy, 5, 0, 77, 20, -20);
      for (int y = 0; y < 3; ++y) results[v].insert(results[v].end(), FindImageSurface(copy)->Row(y), FindImageSurface(copy)->Row(y) + w);
      DeleteImage(copy);
    }
    EXPECT_EQ(results[0], results[1]) << w;
    DeleteImage(image);
  }
  DeleteImage(plane);
  render_simd::SetEnabled(true);
}

}  // namespace
