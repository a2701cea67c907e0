// Helpers of the renderer tests: a fresh kit drawing state per test and the
// reference equations written out independently of the optimised code.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/kit.h"

inline int Div255(int x) { return (x + 127) / 255; }  // nearest; no ties occur for integers
inline int Ch(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFFu); }
inline uint32_t Argb(int a, int r, int g, int b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A repeatable stream of pixel-like noise: every bit of the result varies.
inline uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 8) | (*seed << 24);
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKitDrawing();
    KitResizeBackScreen(16, 8);
  }
  void TearDown() override { ResetKitDrawing(); }
  static uint32_t Px(int x, int y) { return CurrentDrawSurface().Row(y)[x]; }
  static void Fill(uint32_t c) {
    KitSurface& s = CurrentDrawSurface();
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) s.Row(y)[x] = c;
  }
};
