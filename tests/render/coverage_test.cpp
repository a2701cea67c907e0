#include "render_test_util.h"

TEST_F(RenderTest, CoverageMaskBlendsColourByCoverageAndClips) {
  Fill(Argb(255, 10, 20, 30));
  const uint8_t cov[6] = {0, 128, 255, 64, 200, 255};
  // Partly off the left edge: column 0 of the mask lies at x = -1.
  DrawCoverageMask(cov, 3, 3, 2, -1, 0, PackColor(250, 100, 0));
  EXPECT_EQ(Px(0, 0), Argb(255, Div255(250 * 128 + 10 * 127), Div255(100 * 128 + 20 * 127), Div255(30 * 127)));
  EXPECT_EQ(Px(1, 0), Argb(255, 250, 100, 0));
  EXPECT_EQ(Px(0, 1), Argb(255, Div255(250 * 200 + 10 * 55), Div255(100 * 200 + 20 * 55), Div255(30 * 55)));
  EXPECT_EQ(Px(2, 0), Argb(255, 10, 20, 30));
  // Far outside: nothing happens, nothing overflows.
  DrawCoverageMask(cov, 3, 3, 2, 2147483000, -2147483000, PackColor(1, 2, 3));
  DrawCoverageMask(cov, 3, 3, 2, -2147483000, 5, PackColor(1, 2, 3));
}
