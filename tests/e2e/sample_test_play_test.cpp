// The sample game's window title fills the game's template with the title and
// its addition; in test play its scripts write debug texts into the log that
// F3's debug window shows while it is open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gamedata/error_report.h"
#include "platform/kit_core.h"
#include "shell/debug_window.h"
#include "shell/system_keys.h"
#include "shellstate/game_input.h"
#include "support/game_harness.h"

namespace {

nlohmann::json SampleDescription() {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  EXPECT_TRUE(in);
  return nlohmann::json::parse(in);
}

TEST(SampleTestPlay, TheWindowTitleFillsTheGamesTemplate) {
  HeadlessGame game(SampleDescription());
  ASSERT_TRUE(game.Start());
  game.RunFrames(2);
  EXPECT_EQ(KitWindowTitle(), "VESK sample game ver. 1.0 | F4: window size, F8: frame rate");
}

TEST(SampleTestPlay, WithTheDebugWindowOpenTheTitleScreenLogsItsDebugText) {
  HeadlessGame game(SampleDescription());
  ASSERT_TRUE(game.Start("Test_Of_Main"));
  GameInput.functionPressed[3] = GameInput.functionHeld[3] = 1;
  HandleSystemKeys();
  GameInput.functionPressed[3] = GameInput.functionHeld[3] = 0;
  ASSERT_TRUE(DebugWindowIsOpen());
  game.RunFrames(5);
  EXPECT_NE(GameErrorContext.debugLog.find("Title screen: waiting for Enter"), std::string::npos)
      << GameErrorContext.debugLog;
}

}  // namespace
