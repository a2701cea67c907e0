// Enlarged and shrunk upright draws, sampled nearest: target rows that show
// the same source row are drawn as one group, found a few rows at a time.
// Every target pixel must still show the texel that contains its centre,
// for groups of every length, groups cut by the target's edges and groups
// that end on the draw's last rows, in every form of the rows kernel.
#include <cctype>
#include <string>
#include <vector>

#include "render_test_util.h"
#include "rows_forms.h"

namespace {

struct Stretch {
  std::string what;
  int srcH;    // source height (the source is 3 pixels wide)
  int y1, y2;  // target rows of the stretched image: [y1, y2)
};

// A source texel's colour names its position.
uint32_t Texel(int x, int y) { return Argb(255, x, y, 0x5A); }

class EnlargedRows : public RenderTest, public ::testing::WithParamInterface<Stretch> {};

TEST_P(EnlargedRows, EachTargetRowShowsTheTexelUnderItsCentre) {
  const Stretch c = GetParam();
  constexpr int kTargetW = 12, kTargetH = 40, kSrcW = 3;
  const RowsFormsAfterwards restore;
  for (RowsForm form : kRowsForms) {
    ResetKitDrawing();
    UseRowsForm(form);
    KitResizeBackScreen(kTargetW, kTargetH);
    const int img = CreateRenderTarget(kSrcW, c.srcH, 1);
    ASSERT_GT(img, 0);
    KitSurface* s = FindImageSurface(img);
    for (int y = 0; y < c.srcH; ++y)
      for (int x = 0; x < kSrcW; ++x) s->Row(y)[x] = Texel(x, y);
    SetDrawTarget(KIT_BACK_SCREEN);
    Fill(0xFF000000u);
    DrawImageStretched(0, c.y1, 3 * kSrcW, c.y2, img, 0);
    // Centres (y + 0.5) map to v = (y + 0.5 − y1) × srcH / (y2 − y1); the
    // cases keep v off whole numbers, so its floor is plain.
    for (int y = 0; y < kTargetH; ++y)
      for (int x = 0; x < kTargetW; ++x) {
        uint32_t want = 0xFF000000u;
        if (y >= c.y1 && y < c.y2 && x < 3 * kSrcW) {
          const int sy = static_cast<int>((y + 0.5 - c.y1) * c.srcH / (c.y2 - c.y1));
          want = Texel(x / 3, sy);
        }
        ASSERT_EQ(Px(x, y), want) << c.what << " " << RowsFormName(form) << " at (" << x << ", " << y << ")";
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Stretches, EnlargedRows,
                         ::testing::Values(Stretch{"twice", 10, 3, 23}, Stretch{"three times", 5, 0, 15},
                                           Stretch{"five times, past the bottom", 10, 1, 51},
                                           Stretch{"four times, above the top", 10, -6, 34},
                                           Stretch{"seven times, one source row", 1, 2, 9},
                                           Stretch{"nine times", 4, 0, 36}, Stretch{"halved", 20, 5, 15},
                                           Stretch{"one to one", 13, 4, 17}),
                         [](const auto& info) {
                           std::string n;
                           for (char ch : info.param.what)
                             if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
                           return n;
                         });

}  // namespace
