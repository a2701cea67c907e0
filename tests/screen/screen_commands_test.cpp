// The screen-colour command and the transition commands, run by the main
// interpreter over common events built in memory.
#include "interpreter/interpreter_fixture.h"

#include <climits>

#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

namespace screen_test {
namespace {

using namespace interp_test;

// Checks commands by the state they leave in GameScreen and GameSystem. Variable 0 tells whether
// the event got past them: while a command waits, the closing Set is not reached.
class ScreenCommands : public InterpreterTest {
 protected:
  // Common event 0 runs the commands, then sets variable 0 to 1; the main interpreter starts it.
  void Run(EventCommandList commands, int frames = 1) {
    commands.push_back(Set(V, 1));
    Common(0, std::move(commands));
    Start(0);
    Frames(frames);
  }
  // Red sits in the lowest byte, then green, then blue: Packed(50, 150, 100) is 0x649632. Parts
  // must be 0 to 255, or they spill into the next one; bit 24 stays free for the flash flag.
  static int Packed(int r, int g, int b) { return r | g << 8 | b << 16; }
};

TEST_F(ScreenCommands, ScreenToneTurnsPercentagesIntoOffsets) {
  struct Case {
    const char* what;
    Data_EventCommand command;
    bool flash;
    int16_t expected[3];  // the tone target, or the flash colour as stored (+ 255)
    int16_t counter;
  };
  // An offset is (percent - 100) * 255 / 100, cut toward zero: 50 gives -127 and 255 gives 395.
  // The upper limit of 32512 leaves room for the 255 a flash adds, since 32512 + 255 is INT16_MAX.
  // The counter is the duration plus one, up to SCREEN_MAX_FADE_FRAMES.
  const Case cases[] = {
      {"bytes: 50 %, 150 %, 100 %", Cmd(CMD_SCREEN_TONE, {Packed(50, 150, 100), 10}), false, {-127, 127, 0}, 11},
      {"bytes: 0 % and 200 %", Cmd(CMD_SCREEN_TONE, {Packed(0, 200, 255), 0}), false, {-255, 255, 395}, 1},
      {"values replace the bytes", Cmd(CMD_SCREEN_TONE, {Packed(1, 2, 3), 3, 0, 100, 200}), false, {-255, 0, 255}, 4},
      // Literals go up to 999,999 (larger numbers name variables).
      {"huge percentages saturate, never wrap", Cmd(CMD_SCREEN_TONE, {0, 1, 999999, INT_MIN, 1000}), false,
       {32512, INT16_MIN, 2295}, 2},
      {"the flash bit: white", Cmd(CMD_SCREEN_TONE, {Packed(100, 100, 100) | 1 << 24, 5}), true, {255, 255, 255}, 6},
      {"a black flash from values", Cmd(CMD_SCREEN_TONE, {1 << 24, 2, 0, 0, 0}), true, {0, 0, 0}, 3},
      {"a flash of huge percentages keeps its colour field whole",
       Cmd(CMD_SCREEN_TONE, {1 << 24, 2, 999999, 0, 0}), true, {INT16_MAX, 0, 0}, 3},
      {"a duration beyond the counter", Cmd(CMD_SCREEN_TONE, {Packed(100, 100, 100), 999999}), false, {0, 0, 0},
       SCREEN_MAX_FADE_FRAMES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each case, so a tone or flash left by the previous one cannot satisfy the
    // checks.
    GameScreen = Game_Screen();
    Run({c.command});
    EXPECT_EQ(Var(0), 1);
    const int16_t* got = c.flash ? GameScreen.flashColor : GameScreen.toneTarget;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], c.expected[i]) << i;
    EXPECT_EQ(c.flash ? GameScreen.flashCounter : GameScreen.toneCounter, c.counter);
  }
}

TEST_F(ScreenCommands, ScreenToneReadsItsDurationAsAValue) {
  // V + 2 names variable 2 instead of being a duration itself; its 7 is stored as 8, one more as
  // in the cases above.
  Run({Set(V + 2, 7), Cmd(CMD_SCREEN_TONE, {Packed(100, 100, 100), V + 2})});
  EXPECT_EQ(GameScreen.toneDuration, 8);
}

TEST_F(ScreenCommands, SetTransitionStoresItsSettingsAndLoadsTheMask) {
  SystemDatabase.EnsureTypeCount(24);
  // Three rows make row 2 valid. Only that row gets a file name, so loading a wrong row would show
  // in imageFile.
  SystemDatabase.ResizeType(11, 3);
  SystemDatabase.RebuildTypeItems(11, {2}, 1, {0});
  SystemDatabase.SetString(11, 2, 0, "masks/fade.png");
  struct Case {
    const char* what;
    Data_EventCommand command;
    int image, value, flag;      // the screen record's settings afterwards
    int kind, duration, wait;    // the system state's
    std::string file;
  };
  // The second argument carries the duration in its low bits and the wait flag in bit 16, so 12 |
  // 1 << 16 is 12 frames with waiting. A third argument replaces the duration but leaves the flag.
  // A row number gives kind 0 with a file; -1 and -5 give kind 1 without one.
  const Case cases[] = {
      {"a row of type 11", Cmd(CMD_SET_TRANSITION, {2, 30}), 2, 30, 0, 0, 30, 0, "masks/fade.png"},
      {"the wait bit", Cmd(CMD_SET_TRANSITION, {2, 12 | 1 << 16}), 2, 12, 1, 0, 12, 1, "masks/fade.png"},
      {"a plain fade", Cmd(CMD_SET_TRANSITION, {-1, 40}), -1, 40, 0, 1, 40, 0, ""},
      {"the duration from args[3]", Cmd(CMD_SET_TRANSITION, {-5, 40 | 1 << 16, V + 2}), -5, 9, 1, 1, 9, 1, ""},
      // The settings in force stay; the saved ones take the duration and the
      // wait flag but keep the mask's row.
      {"-2 reloads the mask", Cmd(CMD_SET_TRANSITION, {-2, 99 | 1 << 16}), 2, 99, 1, 0, 30, 0, "masks/fade.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each starts from the row set with 30 frames.
    GameScreen = Game_Screen();
    // The settings live in two places, the system state and the screen record, so both are set by
    // hand. The -2 case depends on it: it takes row 2 from the record and must leave the 30 frames
    // here alone.
    GameSystem.transition.LoadImage(2, 30, 0);
    GameScreen.transitionImage = 2;
    GameScreen.transitionValue = 30;
    Run({Set(V + 2, 9), c.command});
    EXPECT_EQ(Var(0), 1);
    EXPECT_EQ(GameScreen.transitionImage, c.image);
    EXPECT_EQ(GameScreen.transitionValue, c.value);
    EXPECT_EQ(GameScreen.transitionFlag, c.flag);
    EXPECT_EQ(GameSystem.transition.kind, c.kind);
    EXPECT_EQ(GameSystem.transition.duration, c.duration);
    EXPECT_EQ(GameSystem.transition.wait, c.wait);
    EXPECT_EQ(GameSystem.transition.imageFile, c.file);
  }
}

// Starts each test with transition screens made, a plain fade of 20 frames set and a white back
// screen, so a capture is easy to tell from what is painted later.
class TransitionCommands : public ScreenCommands {
 protected:
  void SetUp() override {
    ScreenCommands::SetUp();
    GameSystem.RecreateTransitionScreens();
    GameSystem.transition.LoadImage(-1, 20, 0);
    SetDrawTarget(KIT_BACK_SCREEN);
    PaintBack(0xFFFFFF);
  }
  static void PaintBack(uint32_t colour) {
    // Target and blend are chosen on every call because the tests draw elsewhere and run
    // transitions in between.
    SetDrawTarget(KIT_BACK_SCREEN);
    SetDrawBlend(0, 255);
    DrawRectangle(0, 0, ScreenPixelWidth, ScreenPixelHeight, colour, 1);
  }
  // One pixel stands for the whole capture, as the tests paint the screen in a single colour. The
  // capture must exist, since the surface is used without a null check.
  static uint32_t Captured() { return FindImageSurface(GameSystem.transition.capturedScreen)->Row(3)[3] & 0xFFFFFFu; }
};

TEST_F(TransitionCommands, PrepareWaitsWhileAWindowShowsOrATransitionRuns) {
  GameSystem.message.windowShowing = true;
  Run({Cmd(CMD_PREPARE_TRANSITION)}, 2);
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(GameSystem.transition.screenFrozen, 0);
  GameSystem.message.windowShowing = false;
  // Set before the next frame, so the command passes from one reason to wait straight to the other
  // and each is seen to hold it alone.
  GameSystem.transition.running = true;
  Frame();
  EXPECT_EQ(Var(0), 0);
  GameSystem.transition.running = false;
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(GameSystem.transition.screenFrozen, 1);
  EXPECT_EQ(Captured(), 0xFFFFFFu);
}

TEST_F(TransitionCommands, RunWaitsWhileATransitionRuns) {
  GameSystem.transition.running = true;
  // Stands in for an earlier prepare command, so the run command has only the running transition
  // to wait for.
  GameSystem.transition.screenFrozen = true;
  Run({Cmd(CMD_RUN_TRANSITION)}, 2);
  EXPECT_EQ(Var(0), 0);
  GameSystem.transition.running = false;
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(GameSystem.transition.running, 1);
  EXPECT_EQ(GameSystem.transition.screenFrozen, 0);
  // The length and kind come from the fade set in SetUp; starting also ends the frozen state.
  EXPECT_EQ(GameSystem.transition.countdown, 20);
  EXPECT_EQ(GameSystem.transition.countdownInForce, 20);
  EXPECT_EQ(GameSystem.transition.kindInForce, 1);
}

TEST_F(TransitionCommands, RunWithoutPrepareCapturesItselfUnlessAWindowShows) {
  Run({Cmd(CMD_RUN_TRANSITION)});
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Captured(), 0xFFFFFFu);
  EXPECT_EQ(GameSystem.transition.running, 1);

  // While a window shows, the previous capture serves.
  GameSystem.transition.Stop();
  PaintBack(0x0000FF);
  GameSystem.message.windowShowing = true;
  Run({Cmd(CMD_RUN_TRANSITION)});
  EXPECT_EQ(Var(0), 1);
  // Still white although the screen is now red: no new capture was made. Unlike the prepare
  // command, this one does not wait for the window.
  EXPECT_EQ(Captured(), 0xFFFFFFu);
  EXPECT_EQ(GameSystem.transition.running, 1);
}

TEST_F(TransitionCommands, TheFirstDrawnFrameShowsTheCaptureAtAlpha229) {
  Run({Cmd(CMD_PREPARE_TRANSITION), Cmd(CMD_RUN_TRANSITION)});
  ASSERT_EQ(GameSystem.transition.running, 1);
  GameSystem.Update();  // the frame's update after the interpreters
  PaintBack(0x000000);
  GameSystem.transition.Draw();
  const uint32_t p = FindImageSurface(KIT_BACK_SCREEN)->Row(5)[5] & 0xFF;
  // White over black makes the channel equal to the capture's alpha. 255 * 18 / 20 is 229.5, and
  // the margin of 1 allows for rounding.
  EXPECT_NEAR(static_cast<int>(p), 229, 1);
}

// Midway through a masked transition the capture still shows where the
// gradient is light and is gone where it is dark.
TEST_F(TransitionCommands, AMaskedTransitionMidwayFollowsTheGradient) {
  const int gradient = CreateRenderTarget(256, 4, 0);
  SetDrawTarget(gradient);
  // Each column's grey equals its x, so the mask runs from 0 at the left to 255 at the right.
  for (int x = 0; x < 256; ++x) DrawRectangle(x, 0, x + 1, 4, PackColor(x, x, x), 1);
  ASSERT_EQ(SaveRenderTargetPng(gradient, 0, 0, 256, 4, "gradient.png"), 0);
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(11, 1);
  SystemDatabase.RebuildTypeItems(11, {2}, 1, {0});
  SystemDatabase.SetString(11, 0, 0, "gradient.png");
  // Also takes drawing back from the gradient image to the back screen, whose white the prepare
  // command then captures.
  PaintBack(0xFFFFFF);
  Run({Cmd(CMD_SET_TRANSITION, {0, 20}), Cmd(CMD_PREPARE_TRANSITION), Cmd(CMD_RUN_TRANSITION)});
  ASSERT_EQ(GameSystem.transition.kindInForce, 0);
  // These nine updates bring the countdown in force from 20 to 10.
  for (int i = 0; i < 9; ++i) GameSystem.Update();
  ASSERT_EQ(GameSystem.transition.countdownInForce, 10);  // halfway
  PaintBack(0x000000);
  GameSystem.transition.Draw();
  const uint32_t* row = FindImageSurface(KIT_BACK_SCREEN)->Row(100);
  const int w = ScreenPixelWidth;
  EXPECT_EQ(row[5] & 0xFF, 0u);            // dark end: gone
  EXPECT_EQ(row[w - 5] & 0xFF, 255u);      // light end: still the capture
  // Brightness may only grow from left to right, as the gradient does; a falling step would mean
  // the mask was misread or misplaced.
  for (int x = 1; x < w; ++x) ASSERT_GE(row[x] & 0xFF, row[x - 1] & 0xFF) << x;
}

TEST_F(TransitionCommands, AMissingMaskGivesATransitionThatDrawsNothingThroughIt) {
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(11, 1);
  SystemDatabase.RebuildTypeItems(11, {2}, 1, {0});
  SystemDatabase.SetString(11, 0, 0, "../outside.png");
  Run({Cmd(CMD_SET_TRANSITION, {0, 10}), Cmd(CMD_RUN_TRANSITION)});
  EXPECT_EQ(Var(0), 1);
  // The kind stays masked, with no change to a plain fade. The white capture is then not drawn,
  // and the black screen below shows through unchanged.
  EXPECT_EQ(GameSystem.transition.kindInForce, 0);
  GameSystem.Update();
  PaintBack(0x000000);
  GameSystem.transition.Draw();
  EXPECT_EQ(FindImageSurface(KIT_BACK_SCREEN)->Row(5)[5] & 0xFFFFFFu, 0u);
}

TEST_F(TransitionCommands, AHostileDurationNeverWrapsTheCountdown) {
  // The third argument replaces the duration of 0, so INT_MIN itself reaches the transition.
  Run({Cmd(CMD_SET_TRANSITION, {-1, 0, INT_MIN}), Cmd(CMD_RUN_TRANSITION)});
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(GameSystem.transition.countdown, -10);
  GameSystem.Update();
  // The countdown rests at -10 instead of going lower, so further updates cannot run it past the
  // end of its type. The draw that follows leaves the transition stopped.
  EXPECT_EQ(GameSystem.transition.countdown, -10);
  GameSystem.transition.Draw();
  EXPECT_EQ(GameSystem.transition.running, 0);
}

}  // namespace
}  // namespace screen_test
