// The picture Effect command on one picture: what each kind starts, what the
// running effect adds to the drawing update by update, the frame step, the
// reset, and hostile values.
#include <functional>

#include "picture_fixture.h"
#include "presentation/picture_effects.h"

namespace picture_test {
namespace {

using Read = std::function<double(const PictureEffectContribution&)>;

// Each reader takes one number out of the contribution, so every case in the table can state its
// expectation as a plain list of doubles.
const Read kRed = [](const PictureEffectContribution& e) { return e.colourR; };
const Read kBlue = [](const PictureEffectContribution& e) { return e.colourB; };
const Read kOffsetX = [](const PictureEffectContribution& e) { return e.offsetX; };
const Read kOffsetY = [](const PictureEffectContribution& e) { return e.offsetY; };
const Read kRate = [](const PictureEffectContribution& e) { return e.zoomRate; };
const Read kCentreX = [](const PictureEffectContribution& e) { return e.zoomCentreX; };
// From here on the readers return -1 when the group's active flag is off, so a sequence also shows
// when a group switches on and off. A real value of -1 would look the same, so cases need values
// that never pass through it.
const Read kScaleX = [](const PictureEffectContribution& e) { return e.scaleActive ? e.scaleX : -1; };
const Read kScaleY = [](const PictureEffectContribution& e) { return e.scaleActive ? e.scaleY : -1; };
const Read kPulseY = [](const PictureEffectContribution& e) { return e.pulseActive ? e.pulseY : -1; };
const Read kAngle = [](const PictureEffectContribution& e) { return e.angleOpacityActive ? e.angleOffset : -1; };
const Read kOpacity = [](const PictureEffectContribution& e) { return e.angleOpacityActive ? e.opacityOffset : -1; };
const Read kShiftX = [](const PictureEffectContribution& e) { return e.shiftActive ? e.shiftX : -1; };
const Read kPattern = [](const PictureEffectContribution& e) { return e.animationActive ? e.animationPattern : -1; };

// The arguments of one StepEffect call, in the order that call takes them.
struct Step {
  int32_t kind, p1, p2, p3, frames;
};

// The length of `values` sets how long the case runs: n values mean n - 1 updates. Repeating the
// final value therefore checks that the effect stays put after it has ended.
struct SequenceCase {
  const char* what;
  std::vector<Step> steps;  // given before the first update
  int frameStep;
  Read read;
  std::vector<double> values;  // before any update, then after each update
};

class EffectTest : public PictureTest {
 protected:
  // A plain picture of three patterns, not in any list.
  Game_Picture Shown() {
    Image("three.png", 30, 10);
    Game_Picture p;
    Show{.columns = 3, .rows = 1, .name = "three.png"}.On(p);
    return p;
  }
};

// Runs each case on a fresh picture and compares one contribution over time. The starting values
// differ between kinds: colours, offsets and zoom can be read at once, while scale, angle, opacity
// and shift report nothing until an update has run.
TEST_F(EffectTest, EachKindContributesUpdateByUpdate) {
  // In-between values are cut toward 0, on both sides of it: a fade from 510 over 4 updates passes
  // 382.5 and 127.5 and shows 382 and 127, and from -510 it shows -382 and -127.
  const SequenceCase cases[] = {
      // The fade starts at full strength and falls to 0; 200 is +510, -200 is -510.
      {"fade", {{0, 200, 0, -200, 4}}, 1, kRed, {510, 382, 255, 127, 0, 0}},
      {"fade blue", {{0, 200, 0, -200, 4}}, 1, kBlue, {-510, -382, -255, -127, 0}},
      {"fade, frame step 2", {{0, 200, 0, 0, 8}}, 2, kRed, {510, 382, 255, 127, 0}},
      // The flash rises to half the full value at its middle and falls back.
      {"flash", {{17, 200, 0, 0, 4}}, 1, kRed, {0, 127, 255, 127, 0, 0}},
      {"flash of one frame", {{17, 200, 0, 0, 1}}, 1, kRed, {255, 0}},
      {"tint", {{1, 200, 0, 0, 2}}, 1, kRed, {0, 255, 510, 510}},
      {"tint from the current tint", {{1, 200, 0, 0, 0}, {1, -200, 0, 0, 2}}, 1, kRed, {510, 0, -510}},
      {"blink, triangle", {{5, 200, 0, 0, 2}}, 1, kRed, {510, 255, 0, 255, 510, 255}},
      {"blink, sawtooth", {{6, 200, 0, 0, 2}}, 1, kRed, {510, 255, 510, 255}},
      {"offset move", {{2, 10, -20, 0, 2}}, 1, kOffsetX, {0, 5, 10, 10}},
      {"offset move Y", {{2, 10, -20, 0, 2}}, 1, kOffsetY, {0, -10, -20, -20}},
      {"offset from the current offset", {{2, 10, 0, 0, 0}, {2, 30, 0, 0, 2}}, 1, kOffsetX, {10, 20, 30}},
      // Count 3, half a swing of 1 frame: out and back, alternating, odd counts positive.
      {"shake", {{3, 4, 0, 3, 1}}, 1, kOffsetX, {0, 4, 0, -4, 0, 4, 0, 0}},
      {"shake of 2-frame halves", {{3, 6, 0, 1, 2}}, 1, kOffsetX, {0, 3, 6, 3, 0, 0}},
      {"zoom rate", {{4, 100, 50, 200, 2}}, 1, kRate, {100, 150, 200, 200}},
      {"zoom centre jumps at rest", {{4, 100, 50, 200, 2}}, 1, kCentreX, {100, 100, 100}},
      {"scale", {{12, 200, 50, 0, 2}}, 1, kScaleX, {-1, 150, 200, 200}},
      {"scale Y", {{12, 200, 50, 0, 2}}, 1, kScaleY, {-1, 75, 50, 50}},
      {"scale back to rest switches off", {{12, 100, 100, 0, 1}}, 1, kScaleX, {-1, 100, -1, -1}},
      // Half 2, pause 2: k = 0, 1, 2, 1, 0, then one rest frame.
      {"pulse", {{7, 0, 20, 2, 2}}, 1, kPulseY, {0, 10, 20, 10, 0, -1, 0, 10}},
      {"angle offset", {{13, 450, 0, 0, 3}}, 1, kAngle, {-1, 150, 300, 450, 450}},
      {"opacity offset", {{14, -90, 0, 0, 3}}, 1, kOpacity, {-1, -30, -60, -90}},
      {"offsets at rest stay off", {{14, 0, 0, 0, 1}}, 1, kOpacity, {-1, -1, -1}},
      {"local shift", {{11, 40, 0, 0, 4}}, 1, kShiftX, {-1, 10, 20, 30, 40, 40}},
      {"shift of 0 switches off", {{11, 0, 0, 0, 0}}, 1, kShiftX, {-1, -1, -1}},
      // Once, 3 to 1, four updates each, then stopped (the picture's pattern is left at 1).
      {"animation once", {{8, 3, 1, 0, 4}}, 1, kPattern, {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, -1}},
      {"animation loop", {{9, 1, 3, 0, 1}}, 1, kPattern, {1, 2, 3, 1, 2, 3}},
      {"animation back and forth", {{10, 1, 3, 0, 1}}, 1, kPattern, {1, 2, 3, 2, 1, 2, 3}},
      {"animation backwards", {{10, 3, 1, 0, 1}}, 1, kPattern, {3, 2, 1, 2, 3}},
      {"animation of one pattern", {{9, 2, 2, 0, 1}}, 1, kPattern, {2, 2, 2}},
      {"animation, frame step 2", {{9, 1, 3, 0, 4}}, 2, kPattern, {1, 1, 2, 2, 3}},
      {"frames 1 are not divided", {{0, 200, 0, 0, 1}}, 2, kRed, {510, 0}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before any effect starts, because the frame step shortens the run: 8 frames at step 2
    // are over after 4 updates, just like 4 frames at step 1.
    FramesPerTick = c.frameStep;
    Game_Picture p = Shown();
    // All steps are given before the first update, so a later one starts from what the earlier one
    // left. A tint of 200 over 0 frames is reached at once, and the next tint to -200 over 2
    // frames then runs 510, 0, -510.
    for (const Step& s : c.steps) p.StepEffect(s.kind, s.p1, s.p2, s.p3, s.frames);
    std::vector<double> seen;
    for (size_t i = 0; i < c.values.size(); ++i) {
      // The first value is read before any update, so it shows what starting the effect does by
      // itself.
      if (i > 0) AdvancePictureEffects(p);
      seen.push_back(c.read(p.EffectContributions()));
    }
    EXPECT_EQ(seen, c.values);
  }
}

TEST_F(EffectTest, ZoomAboutAPointMovesItsCentreOnlyWhileZoomed) {
  Game_Picture p = Shown();
  // From rest the centre goes straight to (100, 50); only the rate takes the one frame to reach
  // 200.
  p.StepEffect(4, 100, 50, 200, 1);
  // This update has to finish the first zoom. Without it the rate would still be 100 and the next
  // start would move the centre at once instead of gradually.
  AdvancePictureEffects(p);
  p.StepEffect(4, 0, 10, 300, 2);  // zoomed at 200: the centre moves from (100, 50)
  // Centre and rate run side by side over 2 frames, so the middle entry lies halfway: 100 to 0
  // gives 50, 50 to 10 gives 30, and 200 to 300 gives 250.
  const int32_t xs[] = {100, 50, 0}, ys[] = {50, 30, 10}, rates[] = {200, 250, 300};
  for (int i = 0; i < 3; ++i) {
    const PictureEffectContribution e = p.EffectContributions();
    EXPECT_EQ(e.zoomCentreX, xs[i]) << i;
    EXPECT_EQ(e.zoomCentreY, ys[i]) << i;
    EXPECT_EQ(e.zoomRate, rates[i]) << i;
    AdvancePictureEffects(p);
  }
  // Back to 100: once it is reached the effect rests at centre (0, 0).
  p.StepEffect(4, 70, 70, 100, 1);
  AdvancePictureEffects(p);
  const PictureEffectContribution e = p.EffectContributions();
  EXPECT_EQ(std::make_tuple(e.zoomCentreX, e.zoomCentreY, e.zoomRate), std::make_tuple(0, 0, 100));
}

// The halving cuts toward 0 before 100 is added, so 1 and -1 both give 100, while 3 gives 101 and
// -3 gives 99. The result is then held within 0 to 200: 250 would give 225 and becomes 200.
TEST_F(EffectTest, ColourValuesArePackedAsHalfPlusOneHundredClamped) {
  const std::pair<int32_t, int32_t> cases[] = {{200, 200}, {-200, 0}, {250, 200}, {-250, 0}, {1, 100},
                                               {-1, 100}, {3, 101},   {-3, 99},   {0, 100},  {INT32_MIN, 0}};
  for (const auto& [value, component] : cases) {
    EXPECT_EQ(PictureEffectComponent(value), component) << value;
    Game_Picture p = Shown();
    p.StepEffect(0, value, 0, 0, 1);
    // Red sits above bit 16, green above bit 8 and blue at the bottom. The two colours passed as 0
    // are stored as 100, the neutral middle, not as 0.
    EXPECT_EQ(p.effect[PEFFECT_FADE_COLOUR], (component << 16) | (100 << 8) | 100) << value;
  }
}

TEST_F(EffectTest, TheShakeSwingsByCountParityAndAnEndlessOneNeverStops) {
  // Count 3, halves of 5 frames: swings +, -, + over 30 updates, then still.
  Game_Picture p = Shown();
  p.StepEffect(3, 8, 2, 3, 5);
  std::vector<int> signs;
  for (int i = 1; i <= 30; ++i) {
    AdvancePictureEffects(p);
    const double x = p.EffectContributions().offsetX;
    // A swing is 5 updates out and 5 back, so updates 5, 15 and 25 fall on the three peaks, where
    // the sign is clearest.
    if (i % 10 == 5) signs.push_back(x > 0 ? 1 : x < 0 ? -1 : 0);
  }
  EXPECT_EQ(signs, (std::vector<int>{1, -1, 1}));
  EXPECT_EQ(p.effect[PEFFECT_SHAKE_COUNT], 0);
  EXPECT_EQ(p.EffectContributions().offsetX, 0.0);

  Game_Picture endless = Shown();
  endless.StepEffect(3, 8, 2, PICTURE_ENDLESS_SHAKE, 1);
  int positive = 0, negative = 0;
  for (int i = 0; i < 1000; ++i) {
    AdvancePictureEffects(endless);
    const double x = endless.EffectContributions().offsetX;
    positive += x > 0;
    negative += x < 0;
  }
  // The count of an endless shake never drops below the constant that marks it as endless; below
  // that it would become an ordinary shake and run out.
  EXPECT_GE(endless.effect[PEFFECT_SHAKE_COUNT], PICTURE_ENDLESS_SHAKE);
  // With halves of 1 frame the offset repeats every 4 updates: out one way, 0, out the other way,
  // 0. In 1000 updates each side is therefore met 250 times.
  EXPECT_EQ(positive, 250);
  EXPECT_EQ(negative, 250);
}

TEST_F(EffectTest, OnlyTheOnceAnimationWritesThePatternTarget) {
  struct Case {
    int32_t kind;
    int32_t patternAfter;
  };
  // After two updates at one frame per pattern all three kinds show pattern 3, yet for the loop
  // and the back and forth the picture's own pattern is still 1. The once kind writes it while
  // still running, not just at its end.
  for (const Case& c : {Case{8, 3}, Case{9, 1}, Case{10, 1}}) {
    SCOPED_TRACE(c.kind);
    Game_Picture p = Shown();
    p.StepEffect(c.kind, 1, 3, 0, 1);
    for (int i = 0; i < 2; ++i) AdvancePictureEffects(p);
    EXPECT_EQ(p.patternTarget, c.patternAfter);
  }
}

TEST_F(EffectTest, ResetReturnsEveryEffectToRestButKeepsFiltersAndMovie) {
  Game_Picture p = Shown();
  // The range includes 15 and 16, which start nothing. The other kinds leave state behind for the
  // reset to clear.
  for (int kind = 0; kind <= 17; ++kind) p.StepEffect(kind, 150, -30, 7, 9);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  p.StepEffect(PEFFECT_MOVIE_VOLUME, 40, 0, 0, 0);
  AdvancePictureEffects(p);
  // These two asserts make sure there is something to reset; otherwise the checks after it would
  // pass without proving anything.
  ASSERT_NE(p.effect, Game_Picture().effect);
  ASSERT_EQ(p.effectPasses, (std::array<bool, 3>{true, true, true}));
  // Taken after the filter has been applied, so the later comparison shows that the reset leaves
  // the filtered image in place.
  const int32_t filtered = p.handle;
  p.StepEffect(PEFFECT_RESET, 0, 0, 0, 0);
  EXPECT_EQ(p.effect, Game_Picture().effect);
  EXPECT_EQ(p.effectPasses, (std::array<bool, 3>{false, false, false}));
  EXPECT_EQ(p.filterRows.size(), 1u);
  EXPECT_EQ(p.handle, filtered);
  EXPECT_EQ(p.movieVolume, 40);
  const PictureEffectContribution rest = p.EffectContributions();
  // At rest the zoom rate is 100, not 0, since it is a percentage.
  EXPECT_EQ(std::make_tuple(rest.colourR, rest.colourG, rest.colourB, rest.offsetX, rest.zoomRate, rest.pulseActive,
                            rest.animationActive),
            std::make_tuple(0, 0, 0, 0.0, 100, false, false));
}

TEST_F(EffectTest, MovieKindsKeepTheirFields) {
  struct Case {
    int32_t kind, p1;
    int32_t speed, state, position, volume;
  };
  // A field the kind does not touch reads 100 for speed and volume and -1 for state and position.
  // Kind 18 sets speed and state together: a speed above 0 gives state 1, while 0 or less is
  // stored as 0 with state 0.
  const Case cases[] = {
      {18, 150, 150, 1, -1, 100}, {18, 0, 0, 0, -1, 100}, {18, -5, 0, 0, -1, 100},
      {19, 2500, 100, -1, 2500, 100}, {20, 30, 100, -1, -1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.p1);
    Game_Picture p = Shown();
    p.StepEffect(c.kind, c.p1, 0, 0, 0);
    EXPECT_EQ(std::make_tuple(p.movieSpeed, p.movieState, p.moviePosition, p.movieVolume),
              std::make_tuple(c.speed, c.state, c.position, c.volume));
  }
}

TEST_F(EffectTest, UnknownKindsChangeNothing) {
  // The gap between the known kinds, the first number after them, and values far outside on both
  // sides.
  for (int32_t kind : {15, 16, 28, -1, INT32_MAX}) {
    Game_Picture p = Shown();
    const Game_Picture before = p;
    p.StepEffect(kind, 1, 2, 3, 4);
    EXPECT_EQ(p.effect, before.effect) << kind;
    EXPECT_EQ(p.filterRows, before.filterRows) << kind;
  }
}

TEST_F(EffectTest, ThePictureUpdateStepsItsEffects) {
  Game_Picture p = Shown();
  p.StepEffect(0, 200, 0, 0, 3);
  p.StepEffect(2, 0, 30, 0, 3);
  // Goes through the whole picture update, not the effect step alone: one of 3 frames is used up,
  // so 2 are left and the offset is a third of 30.
  p.Update();
  EXPECT_EQ(p.effect[PEFFECT_FADE_LEFT], 2);
  EXPECT_EQ(p.EffectContributions().offsetY, 10.0);
}

// Command values and damaged saves can hold any int32: nothing wraps, nothing
// divides by 0, and the values stay between their start and target.
TEST_F(EffectTest, ExtremeValuesSaturate) {
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 2, INT32_MAX - 1, INT32_MAX};
  for (int32_t kind = 0; kind <= 27; ++kind) {
    if (kind >= 21) continue;  // filters are tested with images
    for (int32_t v : extremes) {
      SCOPED_TRACE(testing::Message() << kind << " " << v);
      Game_Picture p = Shown();
      // INT32_MIN has no positive counterpart in int32, so negating it would overflow; INT32_MAX
      // stands in for it.
      p.StepEffect(kind, v, v == INT32_MIN ? INT32_MAX : -v, v, v);
      // The second start begins from whatever extreme state the first one left, so start and
      // target can lie a whole int32 range apart.
      p.StepEffect(kind, INT32_MAX, INT32_MIN, v, 3);
      for (int i = 0; i < 4; ++i) {
        AdvancePictureEffects(p);
        const PictureEffectContribution e = p.EffectContributions();
        // Fade, flash, tint and blink add into the same colour, each by at most 510. Widening
        // before std::abs keeps the lowest int32 from overflowing there.
        EXPECT_LE(std::abs(static_cast<int64_t>(e.colourR)), 510 * 4);
        EXPECT_FALSE(std::isnan(e.offsetX) || std::isnan(e.shiftX) || std::isnan(e.pulseX));
      }
    }
  }
  // A damaged save: lengths of 0, left counts beyond them, negative halves.
  Game_Picture p = Shown();
  for (int32_t& v : p.effect) v = INT32_MIN;
  // A count above 0 with a length of 0 makes the fade and flash compute their share of a run that
  // has no length.
  p.effect[PEFFECT_FADE_LEFT] = p.effect[PEFFECT_FLASH_LEFT] = 5;
  p.effect[PEFFECT_FADE_TOTAL] = p.effect[PEFFECT_FLASH_TOTAL] = 0;
  p.effect[PEFFECT_SHAKE_COUNT] = 3;
  p.effect[PEFFECT_BLINK_PERIOD] = INT32_MAX;
  p.effect[PEFFECT_BLINK_MODE] = 0;
  p.effect[PEFFECT_BLINK_PHASE] = INT32_MAX;
  p.effectPasses = {true, true, true};
  // Nothing is compared here: the loop passes if stepping and reading this state simply complete.
  for (int i = 0; i < 3; ++i) {
    AdvancePictureEffects(p);
    (void)p.EffectContributions();
  }
  // The arguments are target, start, frames left and length. All frames left gives the start, none
  // left gives the target.
  EXPECT_EQ(PictureEffectValue(10, 0, 50, 5), 0);   // left above the length counts as the whole length
  EXPECT_EQ(PictureEffectValue(10, 0, -50, 5), 10);  // below 0 as 0
  // Halfway between the two ends is -0.5, cut to 0. The distance between them does not fit in
  // int32, so the result is right only if the sum is done in a wider type.
  EXPECT_EQ(PictureEffectValue(INT32_MAX, INT32_MIN, 1, 2), 0);
}

}  // namespace
}  // namespace picture_test
