// The effects of system-variable writes outside the screen record: the
// frame-rate mode, the mouse pointer and the screen mode with its window.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "platform/kit_window.h"
#include "platform/kit_window_for_tests.h"
#include "presentation/game_screen.h"
#include "shell/game_reset.h"
#include "shell/game_scene.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

class SystemVariableEffects : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    WindowScale = 2;
  }
  void TearDown() override { ResetProgramState(); }
  static int32_t Read(int32_t index) { return GameVariables.GetNumber(VARID_SYSTEM_BASE + index); }
  static void Write(int32_t index, int32_t v) { GameVariables.SetNumber(VARID_SYSTEM_BASE + index, v); }

  TempCurrentFolder here;
};

TEST_F(SystemVariableEffects, FrameSkipLevelSetsTheFrameRateMode) {
  for (const auto& [written, mode] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{0, 0}, std::pair{7, 2},
                                      std::pair{-3, 0}, std::pair{INT_MIN, 0}, std::pair{INT_MAX, 2}}) {
    Write(33, written);
    EXPECT_EQ(Read(33), written) << written;  // stored as written
    EXPECT_EQ(FrameRateMode, mode) << written;
  }
}

// The pointer moves in screen pixels (game pixels times the base scale); the
// next input sample finds it there, and the game's copies hold the value.
TEST_F(SystemVariableEffects, MouseWritesMoveThePointer) {
  struct Case {
    int32_t index, written;
    int pointerX, pointerY;
  };
  const Case cases[] = {
      {71, 50, 100, 0}, {72, 30, 100, 60}, {71, 0, 0, 60}, {72, -4, 0, -8},
      {71, INT_MAX, INT_MAX, -8}, {71, INT_MIN, INT_MIN, -8},
  };
  for (const Case& c : cases) {
    Write(c.index, c.written);
    EXPECT_EQ(Read(c.index), c.written) << c.index << " " << c.written;
    SampleKitInput();
    EXPECT_EQ(KitInput().mouse.x, c.pointerX) << c.index << " " << c.written;
    EXPECT_EQ(KitInput().mouse.y, c.pointerY) << c.index << " " << c.written;
  }
}

TEST_F(SystemVariableEffects, ScreenModesMoveTheWindow) {
  struct Case {
    int32_t written;
    int readBack;
    int windowModeFlag;
    bool maximised;
  };
  // From a window: maximised (virtual full screen), full screen, back to a window, and nonsense.
  const Case cases[] = {
      {1, 1, 1, true}, {2, 2, 0, true}, {0, 0, 1, false}, {7, 0, 1, false}, {1, 1, 1, true}, {0, 0, 1, false},
  };
  for (const Case& c : cases) {
    Write(138, c.written);
    EXPECT_EQ(Read(138), c.readBack) << c.written;
    EXPECT_EQ(GameIniSettings.WindowModeFlag, c.windowModeFlag) << c.written;
    EXPECT_EQ(IsMainWindowMaximised(), c.maximised) << c.written;
  }
}

// A window scale is set on a window: a virtual full screen is left for it.
TEST_F(SystemVariableEffects, WindowScaleRestoresAVirtualFullScreen) {
  Write(138, 1);
  ASSERT_TRUE(IsMainWindowMaximised());
  Write(137, 100);
  EXPECT_EQ(Read(138), 0);
  EXPECT_FALSE(IsMainWindowMaximised());
  EXPECT_EQ(Read(137), 100);
}

TEST_F(SystemVariableEffects, BackToAWindowAtScaleOneKeepsItsTopOnTheDesktop) {
  SetWindowScale(1.5, -1);
  Write(138, 2);
  MoveMainWindow(40, -120);
  Write(138, 0);
  EXPECT_DOUBLE_EQ(GetWindowScale(), 1.0);  // coming from the full screen
  int x = 0, y = 0;
  GetMainWindowPos(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 0);
  // A window already in a window keeps its scale and its place.
  SetWindowScale(1.5, -1);
  MoveMainWindow(40, 30);
  Write(138, 0);
  EXPECT_DOUBLE_EQ(GetWindowScale(), 1.5);
  GetMainWindowPos(&x, &y);
  EXPECT_EQ(y, 30);
}

}  // namespace
