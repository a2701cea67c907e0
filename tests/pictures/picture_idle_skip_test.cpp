// The effect step's idle skip: a picture whose effects rest is not stepped,
// and this must never show. Each case runs one picture through the update's
// step (with the skip) and a twin through the bare step, update by update,
// and their effect state must agree at every point; random states check that
// whatever the skip takes for idle is left unchanged by the bare step.
#include <random>

#include "gamedata/save_data_buffer.h"
#include "picture_fixture.h"
#include "presentation/picture_effects.h"
#include "presentation/picture_effects_for_tests.h"

namespace picture_test {
namespace {

struct Start {
  int32_t kind, p1, p2, p3, frames;
};

struct SkipCase {
  const char* what;
  std::vector<Start> starts;  // given to the resting (already idle) picture
  int frameStep;
  Start later;                // given after `laterAt` updates (kind -1: none)
  int laterAt;
  bool idleAtEnd;             // after 40 updates
};

constexpr Start kNone{-1, 0, 0, 0, 0};

void ExpectSameEffects(const Game_Picture& skipped, const Game_Picture& stepped, int update) {
  SCOPED_TRACE(testing::Message() << "after update " << update);
  EXPECT_EQ(skipped.effect, stepped.effect);
  EXPECT_EQ(skipped.effectPasses, stepped.effectPasses);
  EXPECT_EQ(skipped.patternTarget, stepped.patternTarget);
  const PictureEffectContribution a = skipped.EffectContributions(), b = stepped.EffectContributions();
  EXPECT_EQ(std::make_tuple(a.colourR, a.colourG, a.colourB, a.offsetX, a.offsetY, a.zoomRate, a.scaleActive, a.scaleX,
                            a.pulseActive, a.pulseY, a.angleOpacityActive, a.opacityOffset, a.shiftActive, a.shiftX,
                            a.animationActive, a.animationPattern),
            std::make_tuple(b.colourR, b.colourG, b.colourB, b.offsetX, b.offsetY, b.zoomRate, b.scaleActive, b.scaleX,
                            b.pulseActive, b.pulseY, b.angleOpacityActive, b.opacityOffset, b.shiftActive, b.shiftX,
                            b.animationActive, b.animationPattern));
}

TEST_F(PictureTest, AnIdleSkipNeverChangesWhatTheEffectsDo) {
  const SkipCase cases[] = {
      {"colour fade", {{PEFFECT_COLOUR_FADE, 200, 0, -200, 6}}, 1, kNone, 0, true},
      {"tint change", {{PEFFECT_TINT_CHANGE, 200, 50, 0, 5}}, 1, kNone, 0, true},
      {"tint change, frame step 2", {{PEFFECT_TINT_CHANGE, -100, 50, 0, 9}}, 2, kNone, 0, true},
      {"offset move", {{PEFFECT_OFFSET_MOVE, 30, -20, 0, 4}}, 1, kNone, 0, true},
      {"shake of three swings", {{PEFFECT_SHAKE, 4, 2, 3, 2}}, 1, kNone, 0, true},
      {"endless shake", {{PEFFECT_SHAKE, 4, 2, PICTURE_ENDLESS_SHAKE, 2}}, 1, kNone, 0, false},
      {"zoom about a point", {{PEFFECT_ZOOM_ABOUT_POINT, 10, 10, 150, 4}}, 1, kNone, 0, true},
      {"zoom back to rest", {{PEFFECT_ZOOM_ABOUT_POINT, 10, 10, 150, 2}}, 1, {PEFFECT_ZOOM_ABOUT_POINT, 0, 0, 100, 3}, 6,
       true},
      {"triangle blink", {{PEFFECT_BLINK_TRIANGLE, 100, 0, 0, 3}}, 1, kNone, 0, false},
      {"sawtooth blink", {{PEFFECT_BLINK_SAWTOOTH, 100, 0, 0, 3}}, 1, kNone, 0, false},
      {"zoom pulse", {{PEFFECT_ZOOM_PULSE, 10, 20, 2, 3}}, 1, kNone, 0, false},
      {"animation once", {{PEFFECT_ANIMATE_ONCE, 1, 4, 0, 2}}, 1, kNone, 0, true},
      {"animation loop", {{PEFFECT_ANIMATE_LOOP, 1, 3, 0, 2}}, 1, kNone, 0, false},
      {"animation back and forth", {{PEFFECT_ANIMATE_BACK_AND_FORTH, 3, 1, 0, 1}}, 1, kNone, 0, false},
      // Shift and scale away from rest stay switched on with nothing counting.
      {"local shift", {{PEFFECT_LOCAL_SHIFT, 5, -5, 0, 4}}, 1, kNone, 0, true},
      {"local shift back to 0", {{PEFFECT_LOCAL_SHIFT, 5, -5, 0, 2}}, 1, {PEFFECT_LOCAL_SHIFT, 0, 0, 0, 3}, 5, true},
      {"scale", {{PEFFECT_SCALE, 150, 50, 0, 4}}, 1, kNone, 0, true},
      {"scale at once", {{PEFFECT_SCALE, 150, 50, 0, 0}}, 1, kNone, 0, true},
      {"scale back to 100", {{PEFFECT_SCALE, 150, 50, 0, 3}}, 1, {PEFFECT_SCALE, 100, 100, 0, 0}, 7, true},
      {"angle offset", {{PEFFECT_ANGLE_OFFSET, 900, 0, 0, 5}}, 1, kNone, 0, true},
      {"opacity offset back to 0", {{PEFFECT_OPACITY_OFFSET, -100, 0, 0, 2}}, 1, {PEFFECT_OPACITY_OFFSET, 0, 0, 0, 2}, 4,
       true},
      {"colour flash", {{PEFFECT_COLOUR_FLASH, 200, 200, 0, 6}}, 1, kNone, 0, true},
      {"flash of one frame", {{PEFFECT_COLOUR_FLASH, 200, 0, 0, 1}}, 1, kNone, 0, true},
      {"several at once, then a reset",
       {{PEFFECT_COLOUR_FADE, 100, 0, 0, 8}, {PEFFECT_SCALE, 120, 80, 0, 6}, {PEFFECT_ANGLE_OFFSET, 450, 0, 0, 3},
        {PEFFECT_SHAKE, 3, 3, 4, 1}},
       1, {PEFFECT_RESET, 0, 0, 0, 0}, 4, true},
      {"an effect started while idle", {}, 1, {PEFFECT_OFFSET_MOVE, -7, 9, 0, 3}, 10, true},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.what);
    FramesPerTick = c.frameStep;
    Game_Picture skipped, stepped;
    // At rest first, so the skipping picture starts every case idle.
    for (int i = 0; i < 2; ++i) {
      AdvancePictureEffects(skipped);
      StepPictureEffects(stepped);
    }
    ASSERT_TRUE(skipped.effectsIdle);
    for (const Start& s : c.starts) {
      skipped.StepEffect(s.kind, s.p1, s.p2, s.p3, s.frames);
      stepped.StepEffect(s.kind, s.p1, s.p2, s.p3, s.frames);
    }
    for (int update = 1; update <= 40; ++update) {
      if (update == c.laterAt) {
        skipped.StepEffect(c.later.kind, c.later.p1, c.later.p2, c.later.p3, c.later.frames);
        stepped.StepEffect(c.later.kind, c.later.p1, c.later.p2, c.later.p3, c.later.frames);
      }
      AdvancePictureEffects(skipped);
      StepPictureEffects(stepped);
      ExpectSameEffects(skipped, stepped, update);
    }
    EXPECT_EQ(skipped.effectsIdle, c.idleAtEnd);
  }
}

// Whatever state counts as idle, however odd (a damaged save can hold any
// values), the bare step leaves it exactly as it is.
TEST_F(PictureTest, AStateTakenForIdleIsOneTheStepLeavesAsItIs) {
  std::mt19937 random(20261213);
  const int32_t values[] = {INT32_MIN, -2, -1, 0, 1, 2, 3, 99, 100, 101, INT32_MAX};
  int idle = 0, running = 0;
  for (int trial = 0; trial < 50000; ++trial) {
    Game_Picture p;
    const int changes = static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i)
      p.effect[random() % PICTURE_EFFECT_FIELDS] = values[random() % std::size(values)];
    for (bool& pass : p.effectPasses) pass = random() % 2 == 0;
    if (!PictureEffectsIdle(p)) {
      ++running;
      continue;
    }
    ++idle;
    Game_Picture stepped = p;
    StepPictureEffects(stepped);
    ASSERT_EQ(stepped.effect, p.effect) << "trial " << trial;
    ASSERT_EQ(stepped.effectPasses, p.effectPasses) << "trial " << trial;
    ASSERT_EQ(stepped.patternTarget, p.patternTarget) << "trial " << trial;
  }
  // Both kinds of state were met often.
  EXPECT_GT(idle, 1000);
  EXPECT_GT(running, 1000);
}

// A picture read from a save may bring running effects: the skip it had
// before the read must not hold them still.
TEST_F(PictureTest, ASaveReadWakesTheEffectStep) {
  Game_Picture running;
  running.StepEffect(PEFFECT_SCALE, 150, 50, 0, 10);
  SaveDataBuffer& c = SaveDataCursor;
  c.BeginMeasure();
  running.WriteSave();
  c.BeginWrite(c.position);
  running.WriteSave();
  const std::vector<uint8_t> bytes = c.buffer;

  Game_Picture p;
  AdvancePictureEffects(p);
  ASSERT_TRUE(p.effectsIdle);
  c.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  ASSERT_TRUE(p.ReadSave(false));
  EXPECT_FALSE(p.effectsIdle);
  Game_Picture stepped = p;
  AdvancePictureEffects(p);
  StepPictureEffects(stepped);
  ExpectSameEffects(p, stepped, 1);
  EXPECT_EQ(p.effect[PEFFECT_SCALE_LEFT], 9);
}

// A picture at rest skips the transition step too; one whose count a
// damaged save left below -1 still gets it (the step brings it to -1).
TEST_F(PictureTest, APictureAtRestKeepsItsStateThroughUpdates) {
  for (int32_t remaining : {-1, -5, INT32_MIN, 0, 3}) {
    SCOPED_TRACE(remaining);
    Game_Picture skipped;
    skipped.framesRemaining = remaining;
    Game_Picture stepped = skipped;
    for (int update = 1; update <= 6; ++update) {
      skipped.Update();
      stepped.StepElapsed();
      EXPECT_EQ(skipped.framesRemaining, stepped.framesRemaining) << "after update " << update;
    }
    EXPECT_EQ(skipped.framesRemaining, -1);
  }
}

}  // namespace
}  // namespace picture_test
