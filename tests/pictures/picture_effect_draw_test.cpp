// What the drawing makes of the running effects: colours, the turned and
// zoomed local shift, and the pattern animation's pattern.
#include "picture_fixture.h"
#include "presentation/picture_effects.h"
#include "shellstate/game_input.h"

namespace picture_test {
namespace {

class EffectDrawTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    GameInfo.shorts[GIS_BehaviourVersion] = 10000;
    Image("grey.png", 10, 10, 0xFF404040u);
    Image("w40x20.png", 40, 20);
    KitSurface s = MakeSurface(30, 10, true);
    const uint32_t cells[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 30; ++x) s.Row(y)[x] = cells[x / 10];
    WriteImage("three.png", s);
  }
};

TEST_F(EffectDrawTest, AColourFadeDarkensAndReturns) {
  Game_Picture p;
  Show{.x = 0, .y = 0, .name = "grey.png"}.On(p);
  p.StepEffect(PEFFECT_COLOUR_FADE, -200, -200, -200, 4);
  p.Draw(true);
  EXPECT_EQ(Pixel(5, 5), 0x000000u);
  for (int i = 0; i < 4; ++i) p.Update();
  ClearDrawScreen();
  p.Draw(true);
  EXPECT_EQ(Pixel(5, 5), 0x404040u);
}

// The shift is in the picture's own pixels: zoomed along its axes, then turned
// with it. At a quarter turn, zooms 200 and 50, a shift of (10, 11) moves the
// picture by (-11 x 0.5, 10 x 2).
TEST_F(EffectDrawTest, TheLocalShiftIsZoomedAndTurnedWithThePicture) {
  struct Case {
    int32_t angle, zoomX, zoomY;
    double dx, dy;
  };
  for (const Case& c : {Case{0, 200, 50, 20, 5}, Case{900, 200, 50, -5, 20}, Case{0, 100, 100, 10, 11}}) {
    SCOPED_TRACE(c.angle);
    const Show show{.x = 100, .y = 100, .zoomX = c.zoomX, .zoomY = c.zoomY, .angle = c.angle, .name = "w40x20.png"};
    Game_Picture plain, shifted;
    show.On(plain);
    show.On(shifted);
    shifted.StepEffect(PEFFECT_LOCAL_SHIFT, 10, 11, 0, 0);
    AdvancePictureEffects(shifted);
    plain.Draw(false);
    shifted.Draw(false);
    EXPECT_EQ(shifted.drawnBox.left - plain.drawnBox.left, c.dx);
    EXPECT_EQ(shifted.drawnBox.top - plain.drawnBox.top, c.dy);
  }
}

TEST_F(EffectDrawTest, TheAnimationChoosesThePatternComparedUnsigned) {
  struct Case {
    int32_t current;
    uint32_t pixel;
  };
  const Case cases[] = {
      {2, 0x00FF00u},
      {3, 0x0000FFu},
      {7, 0x0000FFu},   // past the end: the last
      {-1, 0x0000FFu},  // unsigned, so also the last
      {0, 0x000000u},   // pattern 0: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    ClearDrawScreen();
    Game_Picture p;
    Show{.columns = 3, .rows = 1, .x = 0, .y = 0, .name = "three.png"}.On(p);
    p.StepEffect(PEFFECT_ANIMATE_LOOP, c.current, c.current, 0, 5);
    p.Draw(true);
    EXPECT_EQ(Pixel(5, 5), c.pixel);
  }
}

// A running angle offset turns the outline the mouse is tested against: half
// way through a turn of 90 degrees a long bar lies on a diagonal.
TEST_F(EffectDrawTest, TheMouseTestFollowsTheRunningAngleOffset) {
  Image("bar.png", 100, 10);
  Game_Picture p;
  Show{.x = 200, .y = 200, .anchor = 1, .name = "bar.png"}.On(p);
  p.StepEffect(PEFFECT_ANGLE_OFFSET, 900, 0, 0, 2);
  AdvancePictureEffects(p);
  auto over = [&](int x, int y) {
    GameInput.mouseX = x;
    GameInput.mouseY = y;
    return p.GetProperty(8);
  };
  EXPECT_EQ(over(200, 200), 1);
  EXPECT_EQ(over(240, 200), 0);  // on the bar unturned
  EXPECT_EQ(over(200, 240), 0);  // on the bar turned all the way
  EXPECT_EQ(over(235, 235) + over(235, 165), 1);  // on one diagonal
}

}  // namespace
}  // namespace picture_test
