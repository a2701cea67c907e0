// Screen effects: the filter calls each drawn frame makes after a sequence
// of SetEffect calls, the hue wraps, the blur cap, and the drawing path
// through the work screen.
#include "screen_fixture.h"

#include <climits>

namespace screen_test {
namespace {

struct Effect {
  int type, a, b, c, frames;
};
using Calls = std::vector<ScreenFilterCall>;
constexpr int H = SCREEN_FILTER_HSB;
constexpr int B = SCREEN_FILTER_BLUR;

struct EffectCase {
  const char* what;
  std::vector<Effect> effects;  // before the first frame
  int stage;
  std::vector<Calls> frames;    // the stage's calls in each drawn frame; each frame ends with UpdateTone
};

TEST_F(ScreenTest, EffectSequencesGiveTheFilterCallsOfEachFrame) {
  const EffectCase cases[] = {
      {"relative hue at once: applied from the next drawn frame", {{1, 30, 0, 0, 0}}, 1,
       {{{H, 0, 30, 0, 0}}, {{H, 0, 30, 0, 0}}}},
      {"relative, all zero: nothing", {{1, 30, 0, 0, 0}, {1, 0, 0, 0, 0}}, 1, {{}, {}}},
      {"relative change over 4 frames: nothing in the frame it starts", {{1, 40, 20, -20, 4}}, 1,
       {{}, {{H, 0, 10, 5, -5}}, {{H, 0, 20, 10, -10}}, {{H, 0, 30, 15, -15}}, {{H, 0, 40, 20, -20}},
        {{H, 0, 40, 20, -20}}}},
      {"absolute: the target in the frame it starts, then the way from the start", {{2, 725, 0, 0, 2}}, 1,
       {{{H, 1, 5, 0, 0}}, {{H, 1, 3, 0, 0}}, {{H, 1, 5, 0, 0}}}},
      {"absolute over frames from an absolute hue", {{2, 100, 0, 0, 0}, {2, 200, 0, 0, 2}}, 1,
       {{{H, 1, 200, 0, 0}}, {{H, 1, 150, 0, 0}}, {{H, 1, 200, 0, 0}}}},
      {"relative 540 is 180", {{1, 540, 0, 0, 0}}, 1, {{{H, 0, 180, 0, 0}}}},
      {"relative -200 is 160", {{6, -200, 0, 0, 0}}, 2, {{{H, 0, 160, 0, 0}}}},
      {"relative -180 is 180", {{1, -180, 0, 0, 0}}, 1, {{{H, 0, 180, 0, 0}}}},
      {"absolute -30 is 330", {{7, -30, 0, 0, 0}}, 2, {{{H, 1, 330, 0, 0}}}},
      {"hue at the ends of int32 wraps by one modulo", {{7, INT_MIN, 0, 0, 0}}, 2, {{{H, 1, 232, 0, 0}}}},
      {"blur at once", {{3, 5, 0, 0, 0}}, 1, {{{B, 8, 500}}}},
      {"blur of 20 over 10 frames: nothing in the frame it starts, the wide kernel above 800",
       {{3, 20, 0, 0, 10}}, 1,
       {{}, {{B, 8, 200}}, {{B, 8, 400}}, {{B, 8, 600}}, {{B, 8, 800}}, {{B, 16, 1000}}}},
      {"blur target 0: nothing", {{3, 0, 0, 0, 0}}, 1, {{}}},
      {"blur of 30 at once: no cap", {{3, 30, 0, 0, 0}}, 1, {{{B, 16, 3000}}}},
      {"blur of 30 over a frame: capped, also once the counter is down", {{3, 30, 0, 0, 1}}, 1,
       {{}, {{B, 16, 1600}}, {{B, 16, 1600}}}},
      {"stage 2 blur beside stage 1 colour", {{1, 30, 0, 0, 0}, {8, 9, 0, 0, 0}}, 2, {{{B, 16, 900}}}},
      {"colour then blur in one stage", {{6, 10, 0, 0, 0}, {8, 2, 0, 0, 0}}, 2, {{{H, 0, 10, 0, 0}, {B, 8, 200}}}},
      {"off: everything back to zero", {{1, 30, 0, 0, 0}, {3, 4, 0, 0, 0}, {-1, 0, 0, 0, 0}}, 1, {{}}},
      {"an unknown type changes nothing", {{1, 30, 0, 0, 0}, {9, 50, 0, 0, 0}, {-2, 0, 0, 0, 0}}, 1,
       {{{H, 0, 30, 0, 0}}}},
      {"a negative duration is an immediate change", {{1, 30, 0, 0, -5}}, 1, {{{H, 0, 30, 0, 0}}}},
      {"huge values saturate", {{3, INT_MAX, 0, 0, 0}}, 1, {{{B, 16, INT_MAX}}}},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.what);
    Game_Screen s;
    for (const Effect& e : c.effects) s.SetEffect(e.type, e.a, e.b, e.c, e.frames);
    for (size_t f = 0; f < c.frames.size(); ++f) {
      EXPECT_EQ(s.StageFilterCalls(c.stage), c.frames[f]) << "frame " << f + 1;
      s.UpdateTone();
    }
  }
}

// The blur cap: 20 from 0 over 10 frames computes 200 x elapsed frames and
// stops at 1600; the counter down at 0 still differs from the total, so the
// cap holds until the next change. The same 20 set at once is not capped.
TEST_F(ScreenTest, TheBlurCapHoldsForAChangeOverFramesNotForAnImmediateOne) {
  Game_Screen s;
  s.SetEffect(3, 20, 0, 0, 10);
  std::vector<int> strengths;
  for (int f = 0; f < 12; ++f) {
    s.UpdateTone();
    const Calls calls = s.StageFilterCalls(1);
    strengths.push_back(calls.empty() ? 0 : calls[0].p2);
  }
  EXPECT_EQ(strengths, (std::vector<int>{200, 400, 600, 800, 1000, 1200, 1400, 1600, 1600, 1600, 1600, 1600}));
  s.SetEffect(3, 20, 0, 0, 0);
  EXPECT_EQ(s.StageFilterCalls(1), (Calls{{B, 16, 2000}}));
}

TEST_F(ScreenTest, EffectsDrawThroughTheWorkScreenUntilTheyAreSwitchedOff) {
  GameScreen.SetEffect(1, 0, 0, 0, 0);  // nothing to apply, but on
  ASSERT_NE(GameScreen.workScreen, -1);
  const int work = GameScreen.workScreen;
  GameScreen.ApplyEffects(0);
  EXPECT_EQ(GetDrawTarget(), work);
  Paint(0x336699);
  // The frame leaves odd draw state behind; the final copy is exact anyway.
  SetDrawBlend(1, 10);
  SetDrawBrightness(10, 20, 30);
  GameScreen.ApplyEffects(1);
  GameScreen.ApplyEffects(2);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);
  EXPECT_EQ(BackPixel(7, 9), 0x336699u);

  // Off: the work screen stays, the next frame draws straight to the back screen.
  GameScreen.SetEffect(-1, 0, 0, 0, 0);
  EXPECT_EQ(GameScreen.workScreen, work);
  GameScreen.ApplyEffects(0);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);
  Paint(0x000000);
  GameScreen.ApplyEffects(2);
  EXPECT_EQ(BackPixel(7, 9), 0u);
}

// Effect counters count frames, whatever the frame step; tone counters count ticks.
TEST_F(ScreenTest, EffectCountersCountByOneAtAnyFrameStep) {
  FramesPerTick = 2;
  Game_Screen s;
  s.SetEffect(3, 10, 0, 0, 4);
  s.SetEffect(6, 40, 0, 0, 4);
  s.StartToneChange(100, 0, 0, 4);
  s.UpdateTone();
  EXPECT_EQ(s.stage1BlurCounter, 3);
  EXPECT_EQ(s.stage2ColorCounter, 3);
  EXPECT_EQ(s.toneCounter, 3);
  for (int i = 0; i < 5; ++i) s.UpdateTone();
  EXPECT_EQ(s.stage1BlurCounter, 0);
  EXPECT_EQ(s.stage2ColorCounter, 0);
  // Off, the counters stand still.
  s.SetEffect(3, 10, 0, 0, 4);
  s.effectsOn = 0;
  s.UpdateTone();
  EXPECT_EQ(s.stage1BlurCounter, 4);
}

// The final copy goes past a screen mask the frame left switched on.
TEST_F(ScreenTest, TheFinalCopyIgnoresTheScreenMask) {
  GameScreen.SetEffect(0, 0, 0, 0, 0);
  GameScreen.ApplyEffects(0);
  Paint(0x445566);
  SetDrawTarget(KIT_BACK_SCREEN);
  Paint(0x000000);
  ASSERT_EQ(CreateMaskLayer(), 0);
  FillMaskLayer(1);  // blocks everything
  GameScreen.ApplyEffects(2);
  EXPECT_EQ(BackPixel(20, 20), 0x445566u);
  DeleteMaskLayer();
}

TEST_F(ScreenTest, AStageFiltersTheWorkScreenAsTheKitsFilterDoes) {
  GameScreen.SetEffect(1, 60, 40, -30, 0);
  GameScreen.SetEffect(3, 3, 0, 0, 0);
  GameScreen.ApplyEffects(0);
  SetDrawBlend(0, 255);
  SetDrawBrightness(255, 255, 255);
  for (int i = 0; i < 8; ++i)
    DrawRectangle(i * 40, 0, i * 40 + 40, ScreenPixelHeight, PackColor(i * 30, 255 - i * 30, (i * 77) % 256), 1);
  // The same picture on a copy, filtered by the kit directly.
  const int copy = CreateRenderTarget(ScreenPixelWidth, ScreenPixelHeight, 0);
  SetDrawTarget(copy);
  DrawImage(0, 0, GameScreen.workScreen, 0);
  ApplyImageFilter(copy, SCREEN_FILTER_HSB, 0, 60, 40, -30);
  ApplyImageFilter(copy, SCREEN_FILTER_BLUR, 8, 300);
  SetDrawTarget(GameScreen.workScreen);
  GameScreen.ApplyEffects(1);
  for (int x : {0, 39, 40, 41, 200, 319, 330})
    EXPECT_EQ(ImagePixel(GameScreen.workScreen, x, 10), ImagePixel(copy, x, 10)) << x;
}

TEST_F(ScreenTest, WithoutAWorkScreenEffectsDrawStraightToTheBackScreen) {
  GameScreen.effectsOn = 1;  // on, but the work screen could not be made
  ASSERT_EQ(GameScreen.workScreen, -1);
  GameScreen.stage1BlurTarget = 5;
  GameScreen.ApplyEffects(0);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);
  Paint(0x123456);
  GameScreen.ApplyEffects(1);
  GameScreen.ApplyEffects(2);
  EXPECT_EQ(BackPixel(3, 3), 0x123456u);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);

  // A work screen handle gone with the images (a loaded record) is made again by the next SetEffect.
  GameScreen.workScreen = 12345;
  GameScreen.ApplyEffects(0);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);
  GameScreen.SetEffect(0, 0, 0, 0, 0);
  EXPECT_NE(GameScreen.workScreen, 12345);
  GameScreen.ApplyEffects(0);
  EXPECT_EQ(GetDrawTarget(), GameScreen.workScreen);
}

}  // namespace
}  // namespace screen_test
