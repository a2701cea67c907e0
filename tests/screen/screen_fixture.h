// Screen-state tests start from the fresh program with the headless kit up
// and a known frame step; each ends with the program reset.
#pragma once

#include <gtest/gtest.h>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace screen_test {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    FramesPerTick = 1;
  }
  void TearDown() override { ResetProgramState(); }

  static uint32_t BackPixel(int x, int y) { return FindImageSurface(KIT_BACK_SCREEN)->Row(y)[x] & 0xFFFFFFu; }
  static uint32_t ImagePixel(int image, int x, int y) { return FindImageSurface(image)->Row(y)[x] & 0xFFFFFFu; }
  // Fills the whole current draw target with one colour, opaque.
  static void Paint(uint32_t colour) {
    SetDrawBlend(0, 255);
    SetDrawBrightness(255, 255, 255);
    DrawRectangle(0, 0, ScreenPixelWidth, ScreenPixelHeight, colour, 1);
  }

  TempCurrentFolder here_;  // a report writes its log into the current folder
};

}  // namespace screen_test
