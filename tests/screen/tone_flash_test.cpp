// Tone changes and flashes: the values each update leaves, over frame steps
// 1 and 2, and what the passes draw.
#include "screen_fixture.h"

#include <climits>

namespace screen_test {
namespace {

// Follows tone changes and flashes through repeated UpdateTone calls, then draws with ApplyTone
// and DrawFlash and reads pixels of the back screen. The timing tests build a new local record for
// each row, so no counter carries over, while the drawing tests set the live GameScreen. In a tone
// row, reds and counters run in parallel, and the length of reds sets how many updates are made.
struct ToneCase {
  const char* what;
  int k;
  int from;                 // red of the tone before the change
  int target, frames;       // the change of red
  std::vector<int> reds;    // red after each update
  std::vector<int> counters;  // toneCounter after each update
};

// The reds fit a counter that starts at frames + 1 and is read before the update lowers it by k.
// With 10 frames and k 2 it starts at 11, so the first update has 11/11 still to go and leaves red
// 0; the second has 9/11 to go and gives 110 * 2 / 11 = 20. The update that finds the counter at 0
// lands on the target and leaves -1.
TEST_F(ScreenTest, ToneChangeReachesItsTargetAndEndsOneUpdateLater) {
  const ToneCase cases[] = {
      {"0 frames", 1, 0, 255, 0, {0, 255, 255}, {0, -1, -1}},
      {"10 frames, k 2: elevenths 11, 9, 7, 5, 3, 1", 2, 0, 110, 10,
       {0, 20, 40, 60, 80, 100, 110, 110}, {9, 7, 5, 3, 1, 0, -1, -1}},
      {"3 frames, k 1", 1, 100, -100, 3, {100, 50, 0, -50, -100, -100}, {3, 2, 1, 0, -1, -1}},
      {"-1 frames: the target in the next update", 1, 0, 80, -1, {80, 80}, {-1, -1}},
      {"-1 frames, k 2", 2, 0, 80, -1, {80, 80}, {-1, -1}},
      {"-2 frames: no change runs", 1, 40, 80, -2, {40, 40}, {-1, -1}},
      {"a longer change than the counter holds", 2, 0, 255, INT_MAX, {0}, {32765}},
      {"the shortest duration there is", 1, 0, 255, INT_MIN, {0}, {INT16_MIN}},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.what);
    FramesPerTick = c.k;
    Game_Screen s;
    s.tone[0] = static_cast<int16_t>(c.from);
    s.StartToneChange(c.target, 0, 0, c.frames);
    for (size_t i = 0; i < c.reds.size(); ++i) {
      s.UpdateTone();
      EXPECT_EQ(s.tone[0], c.reds[i]) << "update " << i + 1;
      EXPECT_EQ(s.toneCounter, c.counters[i]) << "update " << i + 1;
      EXPECT_EQ(s.tone[1], 0);
    }
  }
}

struct FlashCase {
  const char* what;
  int k;
  int colour, frames;
  std::vector<int> alphas;  // DrawFlash's alpha after each update; 0: nothing drawn
};

// The alpha DrawFlash would use now, or 0 when it draws nothing.
int FlashAlpha(const Game_Screen& s) { return s.flashCounter > 0 ? s.flashCounter * 255 / s.flashDuration : 0; }

// A flash of 4 frames starts at 5 of 5, so one update leaves 4 * 255 / 5 = 204 at k 1 and 3 * 255
// / 5 = 153 at k 2. The longest one is held at 32767, and 32766 * 255 / 32767 rounds down to 254.
TEST_F(ScreenTest, FlashFadesByTheFrameStep) {
  const FlashCase cases[] = {
      {"4 frames, k 1", 1, 0, 4, {204, 153, 102, 51, 0}},
      {"4 frames, k 2", 2, 0, 4, {153, 51, 0}},
      {"0 frames: used up by the update of the same frame", 1, 0, 0, {0}},
      {"-1 frames: never drawn", 1, 0, -1, {0}},
      {"a flash longer than the counter holds", 1, 0, INT_MAX, {254}},
  };
  for (const FlashCase& c : cases) {
    SCOPED_TRACE(c.what);
    FramesPerTick = c.k;
    Game_Screen s;
    s.StartFlash(c.colour, c.colour, c.colour, c.frames);
    for (size_t i = 0; i < c.alphas.size(); ++i) {
      s.UpdateTone();
      EXPECT_EQ(FlashAlpha(s), c.alphas[i]) << "update " << i + 1;
    }
  }
}

// INT_MAX + 255 fits neither int nor int16_t, so the stored colour is held at INT16_MAX. Tone
// targets take no offset and are held at both ends.
TEST_F(ScreenTest, FlashColoursAreStoredPlus255AndNeverWrap) {
  Game_Screen s;
  s.StartFlash(0, -255, INT_MAX, 3);
  EXPECT_EQ(s.flashColor[0], 255);
  EXPECT_EQ(s.flashColor[1], 0);
  EXPECT_EQ(s.flashColor[2], INT16_MAX);
  s.StartToneChange(INT_MIN, INT_MAX, 0, 3);
  EXPECT_EQ(s.toneTarget[0], INT16_MIN);
  EXPECT_EQ(s.toneTarget[1], INT16_MAX);
}

TEST_F(ScreenTest, TheDarkeningPassSetsBrightnessByTheNegativeComponents) {
  struct Case {
    int r, g, b;
    bool changes;
    int out[3];
  };
  const Case cases[] = {
      {-100, 0, 50, true, {155, 255, 255}},
      {10, 20, 30, false, {}},
      {0, 0, 0, true, {255, 255, 255}},
      {-255, -300, 255, true, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    GameScreen.tone[0] = static_cast<int16_t>(c.r);
    GameScreen.tone[1] = static_cast<int16_t>(c.g);
    GameScreen.tone[2] = static_cast<int16_t>(c.b);
    // Stays at -1 when the pass sets no brightness, which tells the all-positive row from the zero
    // tone, where 255 is reported. A negative component is added to 255 and held at 0: -100 gives
    // 155, -300 gives 0.
    int out[3] = {-1, -1, -1};
    SetDrawBrightness(1, 2, 3);
    GameScreen.ApplyTone(0, 0, out);
    SetDrawTarget(KIT_BACK_SCREEN);
    Paint(0xFFFFFF);
    // The brightness is the multiplier of every draw, Paint's rectangle included.
    SetDrawBrightness(255, 255, 255);
    if (!c.changes) {
      EXPECT_EQ(out[0], -1);
      continue;
    }
    EXPECT_EQ(out[0], c.out[0]);
    EXPECT_EQ(out[1], c.out[1]);
    EXPECT_EQ(out[2], c.out[2]);
  }
}

TEST_F(ScreenTest, TheAdditivePassAddsThePositiveComponentsOverTheScreen) {
  SetDrawTarget(KIT_BACK_SCREEN);
  Paint(0x102030);
  GameScreen.tone[0] = -100;
  GameScreen.tone[1] = 0;
  GameScreen.tone[2] = 50;
  GameScreen.ApplyTone(1, 0);
  // Blue is 0x30 + 50 = 0x62; the negative red and the zero green leave their channels as painted.
  EXPECT_EQ(BackPixel(0, 0), 0x102062u);
  EXPECT_EQ(BackPixel(ScreenPixelWidth - 1, ScreenPixelHeight - 1), 0x102062u);
  GameScreen.ApplyTone(0, 1);

  // Nothing positive: nothing drawn.
  Paint(0x102030);
  GameScreen.tone[2] = 0;
  GameScreen.ApplyTone(1, 0);
  EXPECT_EQ(BackPixel(5, 5), 0x102030u);
}

TEST_F(ScreenTest, TheNormalPassDarkensWhatIsDrawnAfterIt) {
  SetDrawTarget(KIT_BACK_SCREEN);
  GameScreen.tone[0] = -128;
  GameScreen.ApplyTone(0, 0);
  SetDrawBlend(0, 255);
  DrawRectangle(0, 0, 4, 4, 0xFFFFFF, 1);
  GameScreen.ApplyTone(0, 1);
  const uint32_t p = BackPixel(1, 1);
  EXPECT_EQ(p & 0xFFFF, 0xFFFFu);
  // Red is 255 - 128 = 127, with 1 allowed for rounding in the multiplication.
  EXPECT_NEAR(static_cast<int>(p >> 16), 127, 1);
}

TEST_F(ScreenTest, AFlashDrawsItsColourAtItsAlphaAndLeavesNoBlendBehind) {
  SetDrawTarget(KIT_BACK_SCREEN);
  Paint(0x000000);
  GameScreen.StartFlash(0, 0, 0, 1);  // white, counter 2 of 2
  GameScreen.DrawFlash();
  EXPECT_EQ(BackPixel(3, 3), 0xFFFFFFu);
  GameScreen.UpdateTone();  // counter 1 of 2: alpha 127
  // The full-alpha flash left the screen white, which would hide the weaker one.
  Paint(0x000000);
  GameScreen.DrawFlash();
  const uint32_t p = BackPixel(3, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
  // A leftover half alpha would mix this colour with the grey below it, so the exact match shows
  // the blend was reset.
  DrawRectangle(0, 0, 1, 1, 0x0000FF, 1);
  EXPECT_EQ(BackPixel(0, 0), 0x0000FFu);
}

}  // namespace
}  // namespace screen_test
