// F4 keeps the window's top on the display after changing its size, and the
// exit (which both relaunches run before starting the game again) closes the
// debug window first.
#include <gtest/gtest.h>

#include <memory>

#include "debug_test_support.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/kit_side_window.h"
#include "platform/kit_side_window_for_tests.h"
#include "platform/kit_window.h"
#include "shell/startup.h"
#include "shell/system_keys.h"
#include "shellstate/game_ini.h"

namespace {

void Press(int key) {
  debugtest::PressFunctionKey(key);
  HandleSystemKeys();
  GameInput.functionPressed[key] = 0;
}

enum class Before { FullScreen, Scale1, Scale2, Maximised };

struct TopCase {
  const char* what;
  Before before;
  int startY;
  int wantY;
};

// The headless display is 1920 x 1080 with its usable area from the top: a
// 640 x 480 game fits at scale 2, not at 3, so F4 at scale 2 maximises.
const TopCase kTopCases[] = {
    {"full screen back to scale 1 from above", Before::FullScreen, -40, 0},
    {"growing to scale 2 from above", Before::Scale1, -40, 0},
    {"restoring from maximised, from above", Before::Maximised, -300, 0},
    {"maximising leaves the place alone", Before::Scale2, -40, -40},
    {"a window on the screen stays put", Before::Scale1, 120, 120},
};

class WindowTop : public ::testing::TestWithParam<TopCase> {};

TEST_P(WindowTop, F4MovesTheTopOntoTheScreen) {
  const TopCase& c = GetParam();
  HeadlessGame game(debugtest::QuietGame());
  ASSERT_TRUE(game.Start());
  switch (c.before) {
    case Before::FullScreen: GameIniSettings.WindowModeFlag = 0; break;
    case Before::Scale1: break;
    case Before::Scale2: Press(4); break;
    case Before::Maximised:
      Press(4);
      Press(4);
      ASSERT_EQ(MainWindowMaximised, 1);
      break;
  }
  MoveMainWindow(250, c.startY);
  Press(4);
  int x = 0, y = 0;
  GetMainWindowPos(&x, &y);
  EXPECT_EQ(x, 250);
  EXPECT_EQ(y, c.wantY);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowTop, ::testing::ValuesIn(kTopCases),
                         [](const ::testing::TestParamInfo<TopCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

TEST(ExitRoutine, ClosesTheOpenDebugWindow) {
  HeadlessGame game(debugtest::QuietGame());
  ASSERT_TRUE(game.Start({"Test_Of_Main"}));
  Press(3);
  ASSERT_TRUE(KitSideWindowOpen());
  EXPECT_EQ(RunExitRoutine(0), 0);
  EXPECT_FALSE(KitSideWindowOpen());
}

}  // namespace
