// The effect step visits only the groups still running. Each case runs one
// picture through the update's step and a twin through the bare step of
// every group, update by update, and the whole picture state must agree at
// every point: the effect fields, the passes, the pattern, the saved bytes
// and what the effects add to a draw; the idle mark must be set exactly when
// the bare step has nothing left to do.
#include <random>

#include "gamedata/save_data_buffer.h"
#include "picture_fixture.h"
#include "presentation/picture_effects.h"
#include "presentation/picture_effects_for_tests.h"

namespace picture_test {
namespace {

// The picture written to a save and read back into itself.
void ThroughSave(Game_Picture& p) {
  const std::vector<uint8_t> bytes = Written(p);
  SaveDataCursor.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  ASSERT_TRUE(p.ReadSave(false));
}

void ExpectSameState(const Game_Picture& fast, const Game_Picture& bare, int update) {
  SCOPED_TRACE(testing::Message() << "after update " << update);
  EXPECT_EQ(fast.effect, bare.effect);
  EXPECT_EQ(fast.effectPasses, bare.effectPasses);
  EXPECT_EQ(fast.patternTarget, bare.patternTarget);
  EXPECT_EQ(fast.effectsIdle, PictureEffectsIdle(bare));
  EXPECT_EQ(Written(fast), Written(bare));
  const PictureEffectContribution a = fast.EffectContributions(), b = bare.EffectContributions();
  EXPECT_EQ(std::make_tuple(a.colourR, a.colourG, a.colourB, a.offsetX, a.offsetY, a.zoomCentreX, a.zoomCentreY,
                            a.zoomRate, a.scaleActive, a.scaleX, a.scaleY, a.pulseActive, a.pulseX, a.pulseY),
            std::make_tuple(b.colourR, b.colourG, b.colourB, b.offsetX, b.offsetY, b.zoomCentreX, b.zoomCentreY,
                            b.zoomRate, b.scaleActive, b.scaleX, b.scaleY, b.pulseActive, b.pulseX, b.pulseY));
  EXPECT_EQ(std::make_tuple(a.angleOpacityActive, a.angleOffset, a.opacityOffset, a.shiftActive, a.shiftX, a.shiftY,
                            a.animationActive, a.animationPattern),
            std::make_tuple(b.angleOpacityActive, b.angleOffset, b.opacityOffset, b.shiftActive, b.shiftX, b.shiftY,
                            b.animationActive, b.animationPattern));
}

// Something done to both pictures before update `at`: an effect started, or
// (kind -1) a trip through a save.
struct Event {
  int at;
  int32_t kind, p1, p2, p3, frames;
};
constexpr int32_t kThroughSave = -1;

struct GroupCase {
  const char* what;
  std::vector<Event> events;
  int frameStep;
};

TEST_F(PictureTest, SteppingOnlyTheRunningGroupsChangesNothing) {
  const GroupCase cases[] = {
      {"colour fade", {{1, PEFFECT_COLOUR_FADE, 200, 0, -200, 6}}, 1},
      {"colour flash", {{1, PEFFECT_COLOUR_FLASH, 200, 200, 0, 7}}, 1},
      {"tint change, frame step 2", {{1, PEFFECT_TINT_CHANGE, -100, 50, 0, 9}}, 2},
      {"offset move", {{1, PEFFECT_OFFSET_MOVE, 30, -20, 0, 4}}, 1},
      {"shake of five swings", {{1, PEFFECT_SHAKE, 4, 2, 5, 2}}, 1},
      {"endless shake", {{1, PEFFECT_SHAKE, 4, 2, PICTURE_ENDLESS_SHAKE, 3}}, 1},
      {"zoom about a point and back", {{1, PEFFECT_ZOOM_ABOUT_POINT, 10, 10, 150, 4}, {8, PEFFECT_ZOOM_ABOUT_POINT, 0, 0, 100, 3}}, 1},
      {"triangle blink", {{1, PEFFECT_BLINK_TRIANGLE, 100, 0, 0, 3}}, 1},
      {"sawtooth blink, frame step 3", {{1, PEFFECT_BLINK_SAWTOOTH, 100, 0, 0, 9}}, 3},
      {"zoom pulse", {{1, PEFFECT_ZOOM_PULSE, 10, 20, 2, 3}}, 1},
      {"animation once", {{1, PEFFECT_ANIMATE_ONCE, 1, 4, 0, 2}}, 1},
      {"animation loop", {{1, PEFFECT_ANIMATE_LOOP, 1, 3, 0, 2}}, 1},
      {"animation back and forth", {{1, PEFFECT_ANIMATE_BACK_AND_FORTH, 3, 1, 0, 1}}, 1},
      {"local shift and back to 0", {{1, PEFFECT_LOCAL_SHIFT, 5, -5, 0, 3}, {9, PEFFECT_LOCAL_SHIFT, 0, 0, 0, 2}}, 1},
      {"scale and back to 100 at once", {{1, PEFFECT_SCALE, 150, 50, 0, 4}, {9, PEFFECT_SCALE, 100, 100, 0, 0}}, 1},
      {"angle offset", {{1, PEFFECT_ANGLE_OFFSET, 900, 0, 0, 5}}, 1},
      {"opacity offset and back to 0", {{1, PEFFECT_OPACITY_OFFSET, -100, 0, 0, 2}, {6, PEFFECT_OPACITY_OFFSET, 0, 0, 0, 2}}, 1},
      // A group that came to rest while others run is woken by a later start.
      {"fade ends under a running shake, then starts again",
       {{1, PEFFECT_SHAKE, 3, 3, PICTURE_ENDLESS_SHAKE, 2}, {1, PEFFECT_COLOUR_FADE, 100, 0, 0, 3}, {10, PEFFECT_COLOUR_FADE, 0, 100, 0, 4}},
       1},
      {"scale ends under a pulse, then a tint starts",
       {{1, PEFFECT_ZOOM_PULSE, 5, 5, 1, 2}, {1, PEFFECT_SCALE, 120, 80, 0, 2}, {12, PEFFECT_TINT_CHANGE, 50, 50, 50, 5}},
       1},
      {"every kind at once, then a reset",
       {{1, PEFFECT_COLOUR_FADE, 100, 0, 0, 8}, {1, PEFFECT_COLOUR_FLASH, 0, 100, 0, 6}, {1, PEFFECT_TINT_CHANGE, 0, 0, 100, 5},
        {1, PEFFECT_OFFSET_MOVE, 7, 7, 0, 4}, {1, PEFFECT_SHAKE, 3, 3, 4, 1}, {1, PEFFECT_ZOOM_ABOUT_POINT, 5, 5, 200, 3},
        {1, PEFFECT_BLINK_TRIANGLE, 50, 0, 0, 2}, {1, PEFFECT_ZOOM_PULSE, 3, 3, 0, 2}, {1, PEFFECT_ANIMATE_LOOP, 1, 3, 0, 1},
        {1, PEFFECT_LOCAL_SHIFT, 4, 4, 0, 5}, {1, PEFFECT_SCALE, 90, 110, 0, 6}, {1, PEFFECT_ANGLE_OFFSET, 450, 0, 0, 3},
        {1, PEFFECT_OPACITY_OFFSET, -50, 0, 0, 4}, {15, PEFFECT_RESET, 0, 0, 0, 0}},
       1},
      {"filters removed while a fade runs", {{1, PEFFECT_COLOUR_FADE, 100, 0, 0, 8}, {3, PEFFECT_REMOVE_FILTERS, 0, 0, 0, 0}}, 1},
      // A save read may bring any running state back: every group is woken.
      {"a save read after the scale came to rest",
       {{1, PEFFECT_SCALE, 150, 50, 0, 3}, {1, PEFFECT_ANIMATE_LOOP, 1, 3, 0, 2}, {8, kThroughSave, 0, 0, 0, 0}},
       1},
      {"a save read mid-shift", {{1, PEFFECT_LOCAL_SHIFT, 5, 5, 0, 6}, {3, kThroughSave, 0, 0, 0, 0}}, 1},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    FramesPerTick = c.frameStep;
    Game_Picture fast, bare;
    for (int update = 1; update <= 30; ++update) {
      for (const Event& e : c.events) {
        if (e.at != update) continue;
        for (Game_Picture* p : {&fast, &bare}) {
          if (e.kind == kThroughSave)
            ThroughSave(*p);
          else
            p->StepEffect(e.kind, e.p1, e.p2, e.p3, e.frames);
        }
      }
      AdvancePictureEffects(fast);
      StepPictureEffects(bare);
      ExpectSameState(fast, bare, update);
    }
  }
}

// Any effect state, however odd (a damaged save can hold any values), runs
// the same through the update's step as through the bare one, and the
// update's step goes idle exactly when the bare one would change nothing.
TEST_F(PictureTest, AnyEffectStateStepsAlikeThroughTheRunningGroups) {
  std::mt19937 random(20261214);
  const int32_t values[] = {INT32_MIN, -3, -2, -1, 0, 1, 2, 3, 4, 99, 100, 101, PICTURE_ENDLESS_SHAKE, INT32_MAX};
  int wentIdle = 0, keptRunning = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Game_Picture fast;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i)
      fast.effect[random() % PICTURE_EFFECT_FIELDS] = values[random() % std::size(values)];
    for (bool& pass : fast.effectPasses) pass = random() % 2 == 0;
    FramesPerTick = 1;
    Game_Picture bare = fast;
    for (int update = 1; update <= 12; ++update) {
      AdvancePictureEffects(fast);
      StepPictureEffects(bare);
      ASSERT_EQ(fast.effect, bare.effect) << "trial " << trial << ", update " << update;
      ASSERT_EQ(fast.effectPasses, bare.effectPasses) << "trial " << trial << ", update " << update;
      ASSERT_EQ(fast.patternTarget, bare.patternTarget) << "trial " << trial << ", update " << update;
      ASSERT_EQ(fast.effectsIdle, PictureEffectsIdle(bare)) << "trial " << trial << ", update " << update;
    }
    ++(fast.effectsIdle ? wentIdle : keptRunning);
  }
  // Both endings were met often.
  EXPECT_GT(wentIdle, 300);
  EXPECT_GT(keptRunning, 300);
}

// The update steps the countdowns, the shake and the pulse in place, with
// their saturation worked out by hand. The states where that arithmetic
// could go wrong, run against the full step: counts and phases at the ends
// of int32, halves and pauses of 0, below 0 and too large to double, an
// endless shake at the largest count.
TEST_F(PictureTest, TheInPlaceStepsMatchTheFullStepAtTheEndsOfInt32) {
  struct Edge {
    const char* what;
    std::vector<std::pair<int, int32_t>> fields;
  };
  const Edge edges[] = {
      {"fade at the largest count", {{PEFFECT_FADE_LEFT, INT32_MAX}}},
      {"fade at the lowest count", {{PEFFECT_FADE_LEFT, INT32_MIN}}},
      {"flash, tint and offset of one frame", {{PEFFECT_FLASH_LEFT, 1}, {PEFFECT_TINT_LEFT, 1}, {PEFFECT_OFFSET_LEFT, 1}}},
      {"endless shake at the largest count", {{PEFFECT_SHAKE_COUNT, INT32_MAX}, {PEFFECT_SHAKE_HALF, 1}, {PEFFECT_SHAKE_PHASE, 1}}},
      {"endless shake at an even count", {{PEFFECT_SHAKE_COUNT, PICTURE_ENDLESS_SHAKE}, {PEFFECT_SHAKE_HALF, 1}}},
      {"shake of one swing", {{PEFFECT_SHAKE_COUNT, 1}, {PEFFECT_SHAKE_HALF, 2}, {PEFFECT_SHAKE_PHASE, 2}}},
      {"shake with a half too large to double", {{PEFFECT_SHAKE_COUNT, 3}, {PEFFECT_SHAKE_HALF, INT32_MAX}}},
      {"shake with a half of 0", {{PEFFECT_SHAKE_COUNT, 7}, {PEFFECT_SHAKE_HALF, 0}}},
      {"shake with the lowest half", {{PEFFECT_SHAKE_COUNT, 7}, {PEFFECT_SHAKE_HALF, INT32_MIN}}},
      {"shake from the lowest phase", {{PEFFECT_SHAKE_COUNT, 7}, {PEFFECT_SHAKE_HALF, 2}, {PEFFECT_SHAKE_PHASE, INT32_MIN}}},
      {"pulse with a half too large to double", {{PEFFECT_PULSE_HALF, INT32_MAX / 2 + 1}, {PEFFECT_PULSE_PHASE, 1}}},
      {"pulse from the lowest phase", {{PEFFECT_PULSE_HALF, 2}, {PEFFECT_PULSE_PHASE, INT32_MIN}, {PEFFECT_PULSE_PAUSE, INT32_MAX}}},
      {"pulse with the lowest pause", {{PEFFECT_PULSE_HALF, 2}, {PEFFECT_PULSE_PAUSE, INT32_MIN}}},
      {"pulse with the largest pause", {{PEFFECT_PULSE_HALF, 1}, {PEFFECT_PULSE_PHASE, -2}, {PEFFECT_PULSE_PAUSE, INT32_MAX}}},
      {"pulse with a half below 0", {{PEFFECT_PULSE_HALF, -1}, {PEFFECT_PULSE_PHASE, 5}}},
      {"every in-place group with a rarer one",
       {{PEFFECT_FADE_LEFT, 3}, {PEFFECT_SHAKE_COUNT, 2}, {PEFFECT_PULSE_HALF, 1}, {PEFFECT_ZOOM_LEFT, 2},
        {PEFFECT_ANIM_FRAMES, 1}, {PEFFECT_ANIM_LAST, 3}}},
  };
  // All marked, as a fresh start marks them, or none, which means all; after
  // the first update the marks are those the step itself left.
  const uint16_t markings[] = {PICTURE_ALL_EFFECT_GROUPS, 0};
  for (const Edge& edge : edges)
    for (uint16_t marked : markings) {
      SCOPED_TRACE(testing::Message() << edge.what << ", groups marked " << marked);
      Game_Picture fast;
      for (const auto& [field, value] : edge.fields) fast.effect[static_cast<size_t>(field)] = value;
      fast.effectsRunning = marked;
      Game_Picture bare = fast;
      for (int update = 1; update <= 8; ++update) {
        AdvancePictureEffects(fast);
        StepPictureEffects(bare);
        ASSERT_EQ(fast.effect, bare.effect) << "update " << update;
        ASSERT_EQ(fast.patternTarget, bare.patternTarget) << "update " << update;
        ASSERT_EQ(fast.effectsIdle, PictureEffectsIdle(bare)) << "update " << update;
      }
    }
}

// The pictures of a list updated frame by frame against twins whose step is
// made to visit every group each frame (as a state written without marking
// its groups is): transitions, delayed commands, erasing and effects, the
// whole saved state equal at every frame.
TEST_F(PictureTest, AListUpdatesAlikeWithAndWithoutTheGroupSkip) {
  auto fill = [] {
    GamePictureList.Reset(false);
    for (int32_t i = 0; i < 48; ++i) {
      Game_Picture p;
      p.id = i;
      p.hidden = false;
      p.xTarget = 500;
      p.opacityTarget = 255;
      p.framesRemaining = p.transitionLength = 20 + i % 7;
      if (i % 4 == 0) p.Move(1, 1, 1, 255, 0, 10, 100, 100, 0, NEUTRAL, 3 + i % 5, false);
      if (i % 6 == 1) p.Erase(5 + i % 9, 0, PICTURE_KEEP_COLOUR);
      const int32_t kind = i % 15;
      if (kind != PEFFECT_BLINK_SAWTOOTH) p.StepEffect(kind, 20 + i, 10 - i, i % 3 == 0 ? PICTURE_ENDLESS_SHAKE : 3, 2 + i % 11);
      if (i % 5 == 2) p.StepEffect(PEFFECT_COLOUR_FLASH, 100, 0, -100, 9);
      GamePictureList.pictures.push_back(std::move(p));
    }
    GamePictureList.RebuildIndex();
  };
  fill();
  const Game_PictureList start = GamePictureList;
  std::vector<PictureRecords> fast;
  for (int frame = 0; frame < 40; ++frame) {
    UpdatePictures();
    fast.push_back(GamePictureList.pictures);
  }
  GamePictureList = start;
  for (int frame = 0; frame < 40; ++frame) {
    for (Game_Picture& p : GamePictureList.pictures) {
      p.effectsIdle = false;
      p.effectsRunning = 0;
    }
    UpdatePictures();
    const PictureRecords& expected = fast[static_cast<size_t>(frame)];
    ASSERT_EQ(GamePictureList.pictures.size(), expected.size()) << "frame " << frame;
    for (size_t n = 0; n < expected.size(); ++n) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", picture " << expected[n].id);
      const Game_Picture& p = GamePictureList.pictures[n];
      EXPECT_EQ(Written(p), Written(expected[n]));
      EXPECT_EQ(p.effect, expected[n].effect);
      EXPECT_EQ(p.effectPasses, expected[n].effectPasses);
      EXPECT_EQ(p.effectsIdle, expected[n].effectsIdle);
      EXPECT_EQ(std::make_tuple(p.hidden, p.delayedNumberRows, p.xStart, p.opacityStart),
                std::make_tuple(expected[n].hidden, expected[n].delayedNumberRows, expected[n].xStart,
                                expected[n].opacityStart));
    }
  }
  // The list lost its erased pictures along the way and kept running effects.
  EXPECT_LT(GamePictureList.pictures.size(), start.pictures.size());
}

}  // namespace
}  // namespace picture_test
