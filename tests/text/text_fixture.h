// Shared set-up of the text tests: a fresh text state and a small black back
// screen per test, and helpers to read pixels and bitmaps as text art.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font/font_kit.h"
#include "platform/kit.h"

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font::ResetFontKit();
    ResetKitDrawing();
    KitResizeBackScreen(24, 16);
  }
  void TearDown() override {
    font::ResetFontKit();
    ResetKitDrawing();
  }
  static uint32_t Px(int x, int y) { return KitBackScreen().Row(y)[x] & 0x00FFFFFFu; }
  // The back screen as rows of characters: '.' black, '#' white, 'o' red, '?' else.
  static std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    const KitSurface& s = KitBackScreen();
    for (int y = 0; y < s.height; ++y) {
      std::string r;
      for (int x = 0; x < s.width; ++x) {
        const uint32_t p = s.Row(y)[x] & 0x00FFFFFFu;
        r += p == 0 ? '.' : p == 0xFFFFFF ? '#' : p == 0xFF0000 ? 'o' : '?';
      }
      rows.push_back(r);
    }
    return rows;
  }
  static int Font(const char* face, int size, int type = KIT_FONT_PLAIN, int edge = 1, int thickness = 5) {
    const int h = CreateFontObject(face, size, thickness, type, KIT_CHARSET_UTF8, edge, 0, -1);
    EXPECT_GT(h, 0) << face;
    return h;
  }
};
