// The screen record: defaults, the screen-dependent ones, the main
// interpreter it holds, and the capture images it owns.
#include "screen_fixture.h"

#include "gamedata/basic_data.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/interpreter_registry.h"
#include "shell/game_wiring.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"

namespace screen_test {
namespace {

TEST_F(ScreenTest, FreshRecordHasItsDefaults) {
  const Game_Screen s;
  EXPECT_EQ(s.currentBgm, -1);
  EXPECT_EQ(s.messageX, -1);
  EXPECT_EQ(s.choiceCancelSe, -1);
  EXPECT_EQ(s.toneCounter, -1);
  EXPECT_EQ(s.toneDuration, -1);
  EXPECT_EQ(s.flashCounter, -1);
  EXPECT_EQ(s.fogOpacity, 255);
  EXPECT_EQ(s.inputSettings.keyRepeatFirst, 16);
  EXPECT_EQ(s.inputSettings.keyRepeatNext, 5);
  EXPECT_EQ(s.inputSettings.decideKey, 144);
  EXPECT_EQ(s.inputSettings.subPadButton, 64);
  EXPECT_EQ(s.currentSaveNumber, -1);
  EXPECT_EQ(s.mapDrawingOn, 1);
  EXPECT_EQ(s.followerSpacing, 2);
  EXPECT_EQ(s.messageSpeed, 120);
  EXPECT_EQ(s.pictureTextSpeed, 1000000);
  EXPECT_EQ(s.transitionImage, -1);
  EXPECT_EQ(s.transitionValue, 20);
  EXPECT_EQ(s.followerShadows, std::vector<int32_t>(5, -1));
  EXPECT_EQ(s.keyboardInputAntialias, 1);
  EXPECT_EQ(s.zoomExpansion, 1);
  EXPECT_EQ(s.workScreen, -1);
  EXPECT_EQ(s.effectsOn, 0);
  EXPECT_EQ(s.mapCaptureSoft, -1);
  EXPECT_EQ(s.screenCaptureImage, -1);
  EXPECT_EQ(s.languageSetting, -1);
  EXPECT_EQ(s.fontSlotStatus, std::vector<int32_t>(5, 0));
  EXPECT_TRUE(s.fontFaces.empty());
}

TEST_F(ScreenTest, InitializeFollowsTheScreenMode) {
  struct Case {
    int width, scale, chip, frameSkip, version;
    int fontSize, rubySize, pauseX, pauseY, inputX, inputY, margin;
    float speed;
  };
  const Case cases[] = {
      {320, 1, 16, 0, 229, 12, 5, 160, 68, 75, 200, -999, 1.0f},
      {640, 1, 32, 1, 230, 22, 10, 320, 137, 150, 400, 14, 0.5f},
      {1600, 2, 32, 2, 300, 28, 10, 320, 137, 150, 400, 7, 0.25f},
      {640, 2, 16, 9, 231, 12, 5, 160, 68, 75, 200, 7, 0.25f},  // game width 320; mode clamped to 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 10 + c.scale);
    ScreenPixelWidth = c.width;
    WindowScale = c.scale;
    ChipSize = c.chip;
    GameIniSettings.FrameSkip = c.frameSkip;
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(c.version);
    Game_Screen s;
    s.elapsedFrames = 5;
    s.fontThickness = 9;
    s.SetEffect(1, 10, 0, 0, 0);
    s.Initialize();
    EXPECT_EQ(s.baseFontSize, c.fontSize);
    EXPECT_EQ(s.rubyFontSize, c.rubySize);
    EXPECT_EQ(s.pauseCursorX, c.pauseX);
    EXPECT_EQ(s.pauseCursorY, c.pauseY);
    EXPECT_EQ(s.keyboardInputX, c.inputX);
    EXPECT_EQ(s.keyboardInputY, c.inputY);
    EXPECT_EQ(s.choiceMarginX, c.margin);
    EXPECT_EQ(s.choiceMarginY, c.margin);
    EXPECT_EQ(s.speedFactor, c.speed);
    EXPECT_EQ(s.frameSkipLevel, std::clamp(c.frameSkip, 0, 2));
    EXPECT_EQ(s.elapsedFrames, 0);
    EXPECT_EQ(s.fontThickness, 5);
    EXPECT_EQ(s.effectsOn, 0);
    EXPECT_EQ(s.stage1ColorTarget[0], 0);
  }
}

TEST_F(ScreenTest, TheMainInterpreterIsTheLiveRecordsAndStartsAsMain) {
  EXPECT_EQ(&MainInterpreter(), &GameScreen.interpreter);
  EXPECT_TRUE(UnsetGameHooks().empty());
  EXPECT_EQ(GameScreen.interpreter.mainFlag, 1);

  // The title point's replacement brings a fresh main interpreter in the same place.
  GameScreen.interpreter.line = 7;
  const InterpreterRef before = GameScreen.interpreter.Ref();
  ReplaceGameStateRecords();
  EXPECT_EQ(&MainInterpreter(), &GameScreen.interpreter);
  EXPECT_EQ(GameScreen.interpreter.line, 0);
  EXPECT_EQ(GameScreen.interpreter.mainFlag, 1);
  EXPECT_EQ(ResolveInterpreter(before), nullptr);
  EXPECT_EQ(ResolveInterpreter(GameScreen.interpreter.Ref()), &GameScreen.interpreter);

  ResetMainInterpreter();
  EXPECT_EQ(GameScreen.interpreter.mainFlag, 1);
  EXPECT_EQ(ResolveInterpreter(GameScreen.interpreter.Ref()), &GameScreen.interpreter);

  // Without the wiring the core keeps an interpreter of its own.
  ResetProgramState();
  EXPECT_NE(&MainInterpreter(), &GameScreen.interpreter);
  EXPECT_NE(UnsetGameHooks().size(), 0u);
}

TEST_F(ScreenTest, ACopyOfTheRecordIsAnotherInterpreter) {
  const InterpreterRef live = GameScreen.interpreter.Ref();
  {
    const Game_Screen snapshot = GameScreen;
    EXPECT_NE(snapshot.interpreter.Ref(), live);
    EXPECT_EQ(ResolveInterpreter(snapshot.interpreter.Ref()), &snapshot.interpreter);
    EXPECT_EQ(ResolveInterpreter(live), &GameScreen.interpreter);
  }
  EXPECT_EQ(ResolveInterpreter(live), &GameScreen.interpreter);
}

// Soft images belong to the record that made them.
TEST_F(ScreenTest, CaptureSoftImagesBelongToTheRecordThatMadeThem) {
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  const int soft = GameScreen.mapCaptureSoft;
  ASSERT_NE(FindSoftImageSurface(soft), nullptr);

  // A snapshot destroyed: the live capture stays.
  { const Game_Screen snapshot = GameScreen; }
  EXPECT_NE(FindSoftImageSurface(soft), nullptr);

  // The snapshot loaded back over the live record: still the same, still alive.
  const Game_Screen snapshot = GameScreen;
  GameScreen = snapshot;
  EXPECT_EQ(GameScreen.mapCaptureSoft, soft);
  EXPECT_NE(FindSoftImageSurface(soft), nullptr);

  // A fresh record replaces the live one: its own soft image goes with it.
  GameScreen = Game_Screen();
  EXPECT_EQ(FindSoftImageSurface(soft), nullptr);
  EXPECT_EQ(GameScreen.mapCaptureSoft, -1);

  // A record naming a soft image that is gone captures into a new one.
  GameScreen = snapshot;
  GameScreen.UpdateTone();  // a new frame
  GameScreen.mapCaptureRequest = 1;
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  EXPECT_NE(GameScreen.mapCaptureSoft, soft);
  EXPECT_NE(FindSoftImageSurface(GameScreen.mapCaptureSoft), nullptr);
  EXPECT_NE(GameScreen.mapCaptureImage, -1);
}

}  // namespace
}  // namespace screen_test
