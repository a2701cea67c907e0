// The sample game's window title fills the game's template with the title and
// its addition; in test play its scripts write debug texts into the log that
// F3's debug window shows while it is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gamedata/error_report.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "platform/kit_core_for_tests.h"
#include "shell/debug_window.h"
#include "shell/system_keys.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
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
  ASSERT_TRUE(game.Start({"Test_Of_Main"}));
  GameInput.functionPressed[3] = GameInput.functionHeld[3] = 1;
  HandleSystemKeys();
  GameInput.functionPressed[3] = GameInput.functionHeld[3] = 0;
  ASSERT_TRUE(DebugWindowIsOpen());
  game.RunFrames(5);
  EXPECT_NE(GameErrorContext.debugLog.find("Title screen: waiting for Enter"), std::string::npos)
      << GameErrorContext.debugLog;
}

// No kana or kanji (lead bytes E3 to E9), no half-width katakana (EF BD, EF BE);
// the load bar's marks (E2 ...) may stand in either language.
bool HasJapanese(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xE3 && static_cast<unsigned char>(c) <= 0xE9; }) ||
         text.find("\xEF\xBD") != std::string::npos || text.find("\xEF\xBE") != std::string::npos;
}

// The sample's data selects English messages: on a Japanese desktop too, the
// runtime's own texts (the loading title, the frame-rate title of F8) are English.
TEST(SampleTestPlay, TheRuntimesOwnTextsFollowTheGamesLanguage) {
  const char* before = std::getenv("LC_ALL");
  const std::string saved = before ? before : "";
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  HeadlessGame game(SampleDescription());
  const bool started = game.Start({"Test_Of_Main"});
  if (before) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
  ASSERT_TRUE(started);
  EXPECT_EQ(MessageLanguage.load(), 1);
  const std::string loading = KitWindowTitle();
  EXPECT_NE(loading.find("Starting up"), std::string::npos) << loading;
  EXPECT_FALSE(HasJapanese(loading)) << loading;
  GameSystem.debugInfoMode = 1;  // as F8 leaves it
  game.RunFrames(70);
  const std::string frameRate = KitWindowTitle();
  EXPECT_NE(frameRate.find("FPS"), std::string::npos) << frameRate;
  EXPECT_FALSE(HasJapanese(frameRate)) << frameRate;
}

}  // namespace
