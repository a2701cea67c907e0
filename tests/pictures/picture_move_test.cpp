// The move and erase commands: starts taken from what is shown, keep values,
// free-transform corners, the pattern check and the erase timing.
#include "picture_fixture.h"

namespace picture_test {
namespace {

// The arguments of Move, with the values of a plain move.
struct MoveArgs {
  // Position, opacity and zoom default to real values, not keep values: a move that names only a
  // duration also sends the picture to (0, 0) at full opacity and 100 % zoom.
  int32_t x = 0, y = 0, pattern = 1, opacity = 255, blend = 0, duration = 0, zoomX = 100, zoomY = 100, angle = 0;
  int32_t colour = NEUTRAL, delay = 0;
  bool relative = false;
  void On(Game_Picture& p) const {
    p.Move(x, y, pattern, opacity, blend, duration, zoomX, zoomY, angle, colour, delay, relative);
  }
};

// Drives one picture directly, outside the live picture list, so time passes for it only when a
// test calls Update.
class MoveTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Image("a.png", 40, 20);
    Image("cells.png", 40, 20);
    // Set after the base SetUp, which starts the program afresh. At 311 the zoom and angle of a
    // free-transform show still count.
    GameInfo.shorts[GIS_BehaviourVersion] = 311;
  }
  // The closing Update lets the zero-length show run out (count 0 to -1), so the move under test
  // starts from a finished transition.
  void Corners(Game_Picture& p, std::array<int32_t, 8> c) {
    p.ShowFreeTransform(1, 1, c, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0, PICTURE_KIND_FREE_TRANSFORM, "a.png");
    p.Update();
  }
  static void Updates(Game_Picture& p, int n) {
    for (int i = 0; i < n; ++i) p.Update();
  }
  Game_Picture p_;
};

// A zero-length move still leaves a count of 0, not -1, until the next update. The properties read
// here (x, y and opacity) give the targets already in that gap.
TEST_F(MoveTest, DurationZeroReportsTheTargetsAtOnceAndRestsAfterOneUpdate) {
  Show{.x = 5, .y = 6, .name = "a.png"}.On(p_);
  p_.Update();
  MoveArgs{.x = 100, .y = 50, .opacity = 128}.On(p_);
  EXPECT_EQ(p_.framesRemaining, 0);
  EXPECT_EQ(p_.transitionLength, 0);
  EXPECT_EQ(p_.GetProperty(0), 100);
  EXPECT_EQ(p_.GetProperty(1), 50);
  EXPECT_EQ(p_.GetProperty(5), 128);
  p_.Update();
  EXPECT_EQ(p_.framesRemaining, -1);
}

TEST_F(MoveTest, AMoveDuringAMoveStartsFromTheShownValues) {
  Show{.name = "a.png"}.On(p_);
  p_.Update();
  MoveArgs{.x = 100, .opacity = 55, .duration = 10, .zoomX = 200, .zoomY = 200, .angle = 100}.On(p_);
  Updates(p_, 5);  // 5 of 10 frames left
  // Shown values are target + (start - target) * left / length. With 4 of 10 left, x is 100 - 100
  // * 4 / 10 = 60, opacity 55 + 80 = 135, zoom 200 - 40 = 160 and angle 100 - 40 = 60.
  MoveArgs{.duration = 10}.On(p_);
  // The move itself steps once more: 4 of 10 left.
  EXPECT_EQ(p_.xStart, 60.0);
  EXPECT_EQ(p_.opacityStart, 55 + (255 - 55) * 4 / 10);
  EXPECT_DOUBLE_EQ(p_.zoomXStart, 160.0);
  EXPECT_EQ(p_.angleStart, 60);
  EXPECT_EQ(p_.xTarget, 0.0);
  EXPECT_EQ(p_.framesRemaining, 10);
}

TEST_F(MoveTest, KeepValuesChangeOnlyThePosition) {
  Show{.columns = 2, .pattern = 2, .opacity = 90, .flags = 3, .zoomX = 150, .zoomY = 70, .angle = 300,
       .colour = 150 * 65536 + 100 * 256 + 100, .name = "cells.png"}
      .On(p_);
  p_.Update();
  // The zoomY of 50 is a real value beside a kept zoomX, to show that it is dropped and 70 stays.
  // The position has no keep value here and changes.
  MoveArgs{.x = 7, .y = 8, .pattern = KEEP, .opacity = KEEP, .blend = PICTURE_FLAG_KEEP_BLEND, .zoomX = KEEP,
           .zoomY = 50, .angle = KEEP, .colour = PICTURE_KEEP_COLOUR}
      .On(p_);
  EXPECT_EQ(p_.xTarget, 7.0);
  EXPECT_EQ(p_.yTarget, 8.0);
  EXPECT_EQ(p_.patternTarget, 2);
  EXPECT_EQ(p_.opacityTarget, 90);
  EXPECT_EQ(p_.blendTarget, 3);
  EXPECT_EQ(p_.zoomXTarget, 150.0);  // one keep value keeps both zooms
  EXPECT_EQ(p_.zoomYTarget, 70.0);
  EXPECT_EQ(p_.angleTarget, 300);
  // Colour channels are percentages stored as offsets from 100: red at 150 becomes 127, green and
  // blue at 100 become 0.
  EXPECT_EQ(p_.colourTarget, (std::array<int32_t, 3>{127, 0, 0}));
}

TEST_F(MoveTest, RelativeMovesAddToTheStart) {
  Show{.x = 30, .y = 40, .name = "a.png"}.On(p_);
  p_.Update();
  MoveArgs{.x = -10, .y = 5, .relative = true}.On(p_);
  EXPECT_EQ(p_.xTarget, 20.0);
  EXPECT_EQ(p_.yTarget, 45.0);
}

TEST_F(MoveTest, FreeTransformedPicturesMoveTheirCorners) {
  struct Case {
    const char* what;
    int32_t x, y;
    bool relative;
    std::array<double, 4> xs, ys;
  };
  const Case cases[] = {
      {"relative shifts every corner", 10, 0, true, {10, 111, 10, 111}, {0, 0, 51, 51}},
      // The corners' mean (50.5, 25.5) truncates to (50, 25); the shape stays.
      {"absolute puts the mean on the point", 100, 100, false, {50, 151, 50, 151}, {75, 75, 126, 126}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game_Picture p;
    Corners(p, {0, 0, 101, 0, 0, 51, 101, 51});
    // The absolute case shifts all corners by the point minus the truncated mean: 100 - 50 = 50 in
    // x and 100 - 25 = 75 in y, so the right edge goes from 101 to 151 and the bottom from 51 to
    // 126.
    MoveArgs{.x = c.x, .y = c.y, .relative = c.relative}.On(p);
    EXPECT_EQ(p.cornerXTarget, c.xs);
    EXPECT_EQ(p.cornerYTarget, c.ys);
    EXPECT_TRUE(p.freeTransform);
  }
}

// Once a transition has finished every start takes its target, the position
// too, also when the move is one of the corners.
TEST_F(MoveTest, AFinishedTransitionGivesThePositionStartsTheirTargetsWhenCornersMove) {
  Show{.x = 10, .y = 20, .name = "a.png"}.On(p_);
  p_.Update();
  MoveArgs{.x = 50, .y = 60, .duration = 2}.On(p_);
  // A move of 2 frames needs three updates to rest: the count goes 2, 1, 0, -1.
  Updates(p_, 3);
  ASSERT_EQ(p_.framesRemaining, -1);
  p_.MoveFreeTransform({0, 0, 40, 0, 0, 20, 40, 20}, 1, 255, 0, 0, 100, 100, 0, NEUTRAL, 0, false);
  ASSERT_TRUE(p_.freeTransform);
  EXPECT_EQ(p_.xStart, 50.0);
  EXPECT_EQ(p_.yStart, 60.0);
  p_.Update();
  // Targets are written directly so that they differ from the starts of 50 and 60; only then does
  // the check show that the corner move copies them into the starts.
  p_.xTarget = 70;
  p_.yTarget = 80;
  MoveArgs{.x = 5, .y = 5, .relative = true}.On(p_);
  EXPECT_EQ(p_.xStart, 70.0);
  EXPECT_EQ(p_.yStart, 80.0);
}

TEST_F(MoveTest, AFreeTransformedPictureKeepsItsOpacityStartInARunningMove) {
  Corners(p_, {0, 0, 40, 0, 0, 20, 40, 20});
  MoveArgs{.opacity = 55, .duration = 10}.On(p_);
  const int32_t opacityStart = p_.opacityStart;
  Updates(p_, 5);
  MoveArgs{.opacity = 0, .duration = 10}.On(p_);
  // A plain rectangle would restart from the opacity shown, 55 + 200 * 4 / 10 = 135 as in the
  // running-move test; a free-transformed one keeps the start of the earlier move.
  EXPECT_EQ(p_.opacityStart, opacityStart);
}

// No Draw is called here: unlike a free-transform show, which starts from the last drawn
// rectangle, the corner move works out the rectangle from the picture's current values, and the
// window scale enters into that.
TEST_F(MoveTest, MovingCornersOfARectangleStartsFromItsCurrentRectangle) {
  WindowScale = 1;
  Show{.x = 10, .y = 20, .name = "a.png"}.On(p_);
  p_.Update();
  p_.MoveFreeTransform({0, 0, 100, 0, 0, 50, 100, 50}, 1, 255, 0, 10, 100, 100, 0, NEUTRAL, 0, false);
  // The rectangle at scale 1 rounds its far edges: 10 + 40 + 0.5 truncates to 50.
  EXPECT_EQ(p_.cornerXStart, (std::array<double, 4>{10, 50, 10, 50}));
  EXPECT_EQ(p_.cornerYStart, (std::array<double, 4>{20, 20, 40, 40}));
  EXPECT_EQ(p_.cornerXTarget, (std::array<double, 4>{0, 100, 0, 100}));
  EXPECT_TRUE(p_.freeTransform);
  EXPECT_EQ(p_.framesRemaining, 10);

  Game_Picture q;
  Show{.x = 10, .y = 20, .name = "a.png"}.On(q);
  q.Update();
  // The pairs add 5 to each x and 0 to each y, so the edges at 10 and 50 become 15 and 55.
  q.MoveFreeTransform({5, 0, 5, 0, 5, 0, 5, 0}, 1, 255, 0, 0, 100, 100, 0, NEUTRAL, 0, true);
  EXPECT_EQ(q.cornerXTarget, (std::array<double, 4>{15, 55, 15, 55}));
}

TEST_F(MoveTest, APatternPastTheListKeepsTheNewTargetsButStartsNothing) {
  Show{.columns = 2, .name = "cells.png"}.On(p_);
  p_.Update();
  Reports().clear();
  // Two columns give two patterns, so pattern 3 is refused. The targets are written before that
  // check and stay, but the count remains -1, so no transition runs towards them.
  MoveArgs{.x = 80, .pattern = 3, .duration = 20}.On(p_);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(LastLine1().find("ID-1"), std::string::npos);
  EXPECT_EQ(p_.xTarget, 80.0);
  EXPECT_EQ(p_.patternTarget, 3);
  EXPECT_EQ(p_.framesRemaining, -1);

  // Cleared so that the count below covers the corner move alone.
  Reports().clear();
  p_.MoveFreeTransform({0, 0, 1, 0, 0, 1, 1, 1}, 4, 255, 0, 20, 100, 100, 0, NEUTRAL, 0, false);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_FALSE(p_.freeTransform);
}

TEST_F(MoveTest, ColourArgumentsOfAMove) {
  Show{.colour = 150 * 65536 + 100 * 256 + 100, .name = "a.png"}.On(p_);
  p_.Update();
  // 0x646464 is 100 in each channel, the same number as NEUTRAL, and so gives offsets of 0.
  MoveArgs{.colour = 0x646464}.On(p_);
  EXPECT_EQ(p_.colourTarget, (std::array<int32_t, 3>{0, 0, 0}));
  MoveArgs{.colour = 200 * 65536}.On(p_);
  // Read as plain channels this value would be 0, 0, 0 and give -254 three times. It leaves the
  // colour of the move before it in place instead.
  MoveArgs{.colour = 0x1000000}.On(p_);
  EXPECT_EQ(p_.colourTarget, (std::array<int32_t, 3>{254, -254, -254}));
}

TEST_F(MoveTest, EraseTiming) {
  Show{.name = "a.png"}.On(p_);
  p_.Update();
  p_.Erase(3, 0, NEUTRAL);
  p_.Erase(50, 0, 0);  // ignored: an erase runs
  EXPECT_EQ(p_.transitionLength, 3);
  // Property 9 after each update: an erase of 3 frames shows the picture through two updates and
  // ends on the third, when the handle is dropped as well.
  const int expectedShown[] = {1, 1, 0};
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(p_.GetProperty(9), 1);
    EXPECT_FALSE(p_.erased);
    p_.Update();
    EXPECT_EQ(p_.GetProperty(9), expectedShown[frame]);
  }
  EXPECT_TRUE(p_.erased);
  EXPECT_TRUE(p_.hidden);
  EXPECT_EQ(p_.handle, 0);
}

// The call itself marks the picture erased and drops its handle, but the hidden flag follows only
// at the next update. Property 9 is already 0 in between, so it does not rest on that flag alone.
TEST_F(MoveTest, EraseWithoutDurationErasesAtOnceWithoutHiding) {
  Show{.name = "a.png"}.On(p_);
  p_.Update();
  p_.Erase(0, 0, NEUTRAL);
  EXPECT_TRUE(p_.erased);
  EXPECT_FALSE(p_.hidden);
  EXPECT_EQ(p_.handle, 0);
  EXPECT_EQ(p_.GetProperty(9), 0);
  p_.Update();
  EXPECT_TRUE(p_.hidden);
}

}  // namespace
}  // namespace picture_test
