// The free-transform show: corners from the last drawn rectangle, new
// pictures, relative corners, the version that drops zoom and angle, and
// delayed rows.
#include "picture_fixture.h"

namespace picture_test {
namespace {

// Pins the behaviour version to 311, where a free-transform show still takes zoom and angle; the
// version test switches to 312 itself.
class FreeTransformTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Image("a.png", 40, 20);
    GameInfo.shorts[GIS_BehaviourVersion] = 311;
  }
  // Corners are x, y pairs in the order top left, top right, bottom left, bottom right: {0, 0,
  // 100, 0, 0, 50, 100, 50} gives xs {0, 100, 0, 100} and ys {0, 0, 50, 50}. The one zoom serves
  // both axes.
  void ShowCorners(Game_Picture& p, std::array<int32_t, 8> corners, int32_t duration = 0, int32_t relative = 0,
                   int32_t zoom = 100, int32_t angle = 0, int32_t delay = 0) {
    p.ShowFreeTransform(1, 1, corners, 1, 255, 0, duration, zoom, zoom, angle, 0, NEUTRAL, delay, relative,
                        PICTURE_KIND_FREE_TRANSFORM, "a.png");
  }
};

// Nothing was shown before, so there is no place to move from: the corner starts equal the targets
// despite the 30 frames, while the opacity still starts at 0.
TEST_F(FreeTransformTest, ANewPictureTakesItsCornersAtOnce) {
  Game_Picture p;
  ShowCorners(p, {0, 0, 100, 0, 0, 50, 100, 50}, 30);
  EXPECT_TRUE(p.freeTransform);
  EXPECT_EQ(p.cornerXStart, (std::array<double, 4>{0, 100, 0, 100}));
  EXPECT_EQ(p.cornerYTarget, (std::array<double, 4>{0, 0, 50, 50}));
  EXPECT_EQ(p.opacityStart, 0);
  EXPECT_EQ(p.framesRemaining, 30);
}

TEST_F(FreeTransformTest, AShownPictureMovesItsCornersFromWhereItWasDrawn) {
  Game_Picture p;
  Show{.x = 10, .y = 20, .name = "a.png"}.On(p);
  p.Draw(false);  // drawn at (10, 20)-(50, 40)
  ShowCorners(p, {0, 0, 100, 0, 0, 50, 100, 50}, 30);
  EXPECT_EQ(p.cornerXStart, (std::array<double, 4>{10, 50, 10, 50}));
  EXPECT_EQ(p.cornerYStart, (std::array<double, 4>{20, 20, 40, 40}));
  EXPECT_EQ(p.cornerXTarget, (std::array<double, 4>{0, 100, 0, 100}));
  EXPECT_EQ(p.opacityStart, 255);  // no fade from 0

  // Relative: each corner argument is added to the corner's current place.
  p.framesRemaining = -1;
  // A count of -1 marks the transition as finished, so the offsets add to its targets and not to
  // the drawn rectangle: x gives 0 + 1, 100 + 3, 0 + 5, 100 + 7.
  ShowCorners(p, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1);
  EXPECT_EQ(p.cornerXTarget, (std::array<double, 4>{1, 103, 5, 107}));
  EXPECT_EQ(p.cornerYTarget, (std::array<double, 4>{2, 4, 56, 58}));
}

TEST_F(FreeTransformTest, FromVersion312ZoomAndAngleAreNotTaken) {
  for (int version : {311, 312}) {
    SCOPED_TRACE(version);
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(version);
    Game_Picture p;
    ShowCorners(p, {0, 0, 100, 0, 0, 50, 100, 50}, 0, 0, 200, 450);
    EXPECT_EQ(p.zoomXTarget, version == 312 ? 100.0 : 200.0);
    EXPECT_EQ(p.angleTarget, version == 312 ? 0 : 450);
  }
}

TEST_F(FreeTransformTest, ADelayedShowQueuesItsCorners) {
  Game_Picture p;
  ShowCorners(p, {1, 2, 3, 4, 5, 6, 7, 8}, 9, 3, 100, 0, 4);
  ASSERT_EQ(p.delayedNumberRows.size(), 1u);
  // The row opens with the delay of 4 and holds the corners as 1 to 8 in argument order; the
  // picture itself stays untransformed and hidden meanwhile.
  EXPECT_EQ(p.delayedNumberRows[0], (std::vector<int32_t>{4, 5, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 1, 255, 0, 9, 100, 100, 0,
                                                          0, NEUTRAL, 1}));
  EXPECT_FALSE(p.freeTransform);
  EXPECT_TRUE(p.hidden);
}

// One column by one row gives a single pattern, so asking for pattern 2 is reported once and the
// mode is not entered.
TEST_F(FreeTransformTest, APatternPastTheListKeepsThePictureOutOfTheMode) {
  Game_Picture p;
  p.ShowFreeTransform(1, 1, {0, 0, 9, 0, 0, 9, 9, 9}, 2, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0,
                      PICTURE_KIND_FREE_TRANSFORM, "a.png");
  EXPECT_FALSE(p.freeTransform);
  EXPECT_EQ(Reports().size(), 1u);
}

}  // namespace
}  // namespace picture_test
