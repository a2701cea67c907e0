// The window title: the start-up gauge, the game title from its template, the
// frame-rate line of the information mode and the test-play timing bar.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "shell/game_reset.h"
#include "shell/window_title.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "platform/kit_core_for_tests.h"
#include "platform/surface.h"
#include "platform/kit_draw.h"
#include "support/game_harness.h"

namespace {

class WindowTitle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    MessageLanguage = 0;  // the texts as written, so the expectations read plainly
    GameInfo.strings[GISTR_Title] = "Quest";
    GameInfo.strings[GISTR_TitlePlus] = " II";
  }
  void TearDown() override { ResetProgramState(); }

  static std::string Title() { return KitWindowTitle(); }
};

TEST_F(WindowTitle, BuiltInStartupTextShowsTheGauge) {
  UpdateWindowTitle(2);
  EXPECT_EQ(Title(), "起動中です、初期化処理を行っています ■ ■ □ □   ");
  UpdateWindowTitle(4);
  EXPECT_EQ(Title(), "起動中です、初期化処理を行っています ■ ■ ■ ■   ");
}

TEST_F(WindowTitle, GaugeFlagIsSetOnceAndStays) {
  GameInfo.strings[GISTR_StartupTitleTemplate] = "<TITLE> loading";
  UpdateWindowTitle(1);
  EXPECT_EQ(Title(), "Quest loading");
  GameInfo.strings[GISTR_StartupTitleTemplate] = "<TITLE> <GUAGE>";
  UpdateWindowTitle(1);
  EXPECT_EQ(Title(), "Quest ■ □ □ □ ");
  GameInfo.strings[GISTR_StartupTitleTemplate] = "<TITLE><SOFT> [<GUAGE>]";
  GameIniSettings.SoftModeFlag = 1;
  UpdateWindowTitle(3);
  EXPECT_EQ(Title(), "Quest【ソフトウェアモード】 [■ ■ ■ □ ]");
}

TEST_F(WindowTitle, StartupGameTitleNeverShowsTheSoftwareMark) {
  GameIniSettings.SoftModeFlag = 1;
  UpdateWindowTitle(-1);
  EXPECT_EQ(Title(), "Quest II　 　 F4:画面変更 / F8:情報変更");
  GameSystem.debugInfoMode = -10;
  UpdateTitleAndFpsText();
  EXPECT_EQ(Title(), "Quest II　 【ソフトウェアモード】　 F4:画面変更 / F8:情報変更");
  EXPECT_EQ(GameSystem.debugInfoMode, 0);
}

TEST_F(WindowTitle, OverrideReplacesTheWholeTitle) {
  GameInfo.strings[GISTR_TitleTemplate] = "<TITLE>!";
  GameSystem.windowTitleOverride = "Chapter 3";
  GameSystem.debugInfoMode = -10;
  UpdateTitleAndFpsText();
  EXPECT_EQ(Title(), "Chapter 3");
}

TEST_F(WindowTitle, InformationModeShowsRatesThenTheTitleReturns) {
  GameInfo.strings[GISTR_TitleTemplate] = "<TITLE>";
  GameSystem.debugInfoMode = -10;
  UpdateTitleAndFpsText();
  EXPECT_EQ(Title(), "Quest");
  SetWindowTitle("untouched");
  UpdateTitleAndFpsText();  // nothing changed: the title is not written again
  EXPECT_EQ(Title(), "untouched");
  GameSystem.debugInfoMode = 1;
  UpdateTitleAndFpsText();
  EXPECT_EQ(Title(), "[描画FPS0/内部FPS0] [高スペック用/なめらか(F5で変更)]　 F8:情報変更");
  GameSystem.cursor.confinementAllowed = 1;
  GameSystem.debugInfoMode = -11;  // a new mode writes the line even with the same rates
  UpdateTitleAndFpsText();
  EXPECT_EQ(Title(), "[描画FPS0/内部FPS0] [高スペック用/なめらか(F5で変更)]　 F8:情報変更 / F9:カーソルロック[ON]");
  GameSystem.debugInfoMode = 0;
  UpdateTitleAndFpsText();
  EXPECT_EQ(Title(), "Quest");
}

TEST_F(WindowTitle, TestPlayTimingBar) {
  struct Case {
    int64_t slowestMicroseconds;
    int language;
    const char* tail;
  };
  const Case cases[] = {
      {40'000, 0, "=40.0ms||||||||||■■■■■★★"},
      {100'000, 0, "=100.0ms||||||||||■■■■■★★★★★★"},
      {1'250, 0, "=1.2ms|"},
      {40'000, 1, "=40.0ms||||||||||@@@@@**"},  // the block and star marks are the language's own
  };
  TestPlayMode = 1;
  for (const Case& c : cases) {
    ResetWindowTitleState();
    MessageLanguage = c.language;
    GameSystem.debugInfoMode = 1;
    GameSystem.frame.startRing[3] = c.slowestMicroseconds;
    for (int frame = 0; frame < 5; ++frame) UpdateTitleAndFpsText();  // the line is written every fifth frame
    const std::string title = Title();
    ASSERT_GE(title.size(), std::string(c.tail).size()) << title;
    EXPECT_EQ(title.substr(title.size() - std::string(c.tail).size()), c.tail) << title;
  }
}

TEST_F(WindowTitle, TestPlayOverlaysOnlyWhileF8IsHeldAndTheReplayClock) {
  KitSurface& back = KitBackScreen();
  auto whiteFrame = [&] { DrawRectangle(0, 0, back.width, back.height, PackColor(255, 255, 255), 1); };
  auto red = [&](int x, int y) { return (back.Row(y)[x] >> 16) & 0xFF; };
  TestPlayMode = 1;
  whiteFrame();
  UpdateTitleAndFpsText();
  EXPECT_EQ(red(630, 250), 255);  // F8 up: nothing drawn over the frame
  GameInput.functionHeld[8] = 1;
  UpdateTitleAndFpsText();
  EXPECT_LT(red(630, 250), 255);  // darkened by the overlay
  EXPECT_LT(red(630, 400), red(630, 250));  // the picture-ID band is darkened twice
  GameInput.functionHeld[8] = 0;
  TestPlayMode = 0;
  whiteFrame();
  GameReplay.playing = 1;
  GameReplay.framesPlayed = 216000;  // one hour
  UpdateTitleAndFpsText();
  int darkPixels = 0;
  for (int y = 460; y < 475; ++y)
    for (int x = 530; x < 620; ++x) darkPixels += red(x, y) < 255;
  EXPECT_GT(darkPixels, 20);  // the clock's digits
}

}  // namespace
