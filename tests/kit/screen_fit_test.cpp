// The game screen fitted to whatever drawable the window really has: a window
// that kept its old size, a larger or HiDPI drawable, a full screen of
// another shape.
#include <gtest/gtest.h>

#include "platform/screen_fit.h"

namespace {

TEST(ScreenFit, ThePictureAlwaysFitsTheDrawableItIsGiven) {
  const struct {
    const char* what;
    int outputW, outputH;
    bool keepAspect, wholeMultiples;
    ScreenFit expected;
  } cases[] = {
      {"the size asked for", 640, 480, true, true, {0, 0, 640, 480}},
      {"twice the size (F4 taken, or a HiDPI drawable)", 1280, 960, true, true, {0, 0, 1280, 960}},
      {"full HD: the largest whole multiple, black bars", 1920, 1080, true, true, {320, 60, 1280, 960}},
      {"full HD smoothed: the largest fraction", 1920, 1080, true, false, {240, 0, 1440, 1080}},
      {"between multiples: one multiple, centred", 1000, 800, true, true, {180, 160, 640, 480}},
      {"a tiling window, tall and narrow", 500, 900, true, true, {0, 262, 500, 375}},
      {"smaller than the screen: scaled down", 320, 240, true, true, {0, 0, 320, 240}},
      {"no aspect kept: stretched", 1000, 800, false, true, {0, 0, 1000, 800}},
      {"a drawable of no size yet", 0, 0, true, true, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const ScreenFit f = FitScreenInOutput(640, 480, c.outputW, c.outputH, c.keepAspect, c.wholeMultiples);
    EXPECT_EQ(f.x, c.expected.x) << c.what;
    EXPECT_EQ(f.y, c.expected.y) << c.what;
    EXPECT_EQ(f.w, c.expected.w) << c.what;
    EXPECT_EQ(f.h, c.expected.h) << c.what;
    EXPECT_LE(f.x + f.w, std::max(1, c.outputW)) << c.what;
    EXPECT_LE(f.y + f.h, std::max(1, c.outputH)) << c.what;
  }
}

}  // namespace
