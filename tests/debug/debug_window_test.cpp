// The test-play debug window: F3 opens it beside the game, it shows the end
// of the debug log, its save button writes "DebugLog.txt", and the log keeps
// only its newest part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "debug_test_support.h"
#include "gamedata/error_report.h"
#include "interpreter/debug_text.h"
#include "platform/kit.h"
#include "platform/kit_side_window.h"
#include "platform/kit_side_window_for_tests.h"
#include "shell/debug_window.h"
#include "shell/system_keys.h"

namespace {

class DebugWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(debugtest::QuietGame());
    ASSERT_TRUE(game_->Start({"Test_Of_Main"}));
  }
  void PressF3() {
    debugtest::PressFunctionKey(3);
    HandleSystemKeys();
    GameInput.functionPressed[3] = 0;
  }
  static uint32_t WindowPixel(int x, int y) { return KitSideWindowPicture().Row(y)[x] & 0xFFFFFFu; }
  std::unique_ptr<HeadlessGame> game_;
};

TEST_F(DebugWindow, F3OpensBesideTheGameAndClosesAgain) {
  PressF3();
  ASSERT_TRUE(DebugWindowIsOpen());
  KitRect at;
  ASSERT_TRUE(GetKitSideWindowRect(&at));
  EXPECT_EQ(at.left, 642);  // two pixels right of the 640-pixel game window
  EXPECT_EQ(at.top, 0);
  RefreshDebugWindow();
  const KitSurface& picture = KitSideWindowPicture();
  ASSERT_EQ(picture.width, DEBUG_WINDOW_WIDTH);
  // The text area is white and the save button grey with a dark outline.
  EXPECT_EQ(WindowPixel(240, 200), 0xFFFFFFu);
  EXPECT_EQ(WindowPixel(DEBUG_WINDOW_BUTTON_LEFT + 2, DEBUG_WINDOW_BUTTON_BOTTOM - 3), 0xE1E1E1u);
  EXPECT_EQ(WindowPixel(DEBUG_WINDOW_BUTTON_LEFT, DEBUG_WINDOW_BUTTON_TOP), 0x787878u);
  PressF3();
  EXPECT_FALSE(DebugWindowIsOpen());
  EXPECT_FALSE(KitSideWindowOpen());
}

TEST_F(DebugWindow, ItsCloseButtonClosesItAndNewTextRedrawsIt) {
  PressF3();
  RefreshDebugWindow();
  GameErrorContext.debugLog.clear();
  AppendDebugLogEntry("MMMMMMMMMMMMMMMM");
  EXPECT_TRUE(DebugLogChanged);
  RefreshDebugWindow();
  EXPECT_FALSE(DebugLogChanged);
  // The line is drawn in dark ink at the top of the text area.
  int ink = 0;
  for (int y = 4; y < 17; ++y)
    for (int x = 4; x < 120; ++x) ink += (WindowPixel(x, y) & 0xFFu) < 100 ? 1 : 0;
  EXPECT_GT(ink, 20);
  PostKitSideWindowClose();
  RefreshDebugWindow();
  EXPECT_FALSE(DebugWindowIsOpen());
}

TEST_F(DebugWindow, ShowsTheLastTwoThousandCharacters) {
  std::string log;
  for (int i = 0; i < 1500; ++i) log += "あい";  // 3,000 characters
  GameErrorContext.debugLog.clear();
  AppendDebugLogEntry(log + "end");
  const std::string shown = DebugWindowText();
  EXPECT_EQ(shown.substr(shown.size() - 5), "end\r\n");
  // 2,000 characters: 1,995 of the kana, then "end" and CR LF.
  EXPECT_EQ(shown.size(), 1995u * 3 + 5);
  EXPECT_EQ(shown.substr(0, 3), "い");
}

TEST_F(DebugWindow, SaveButtonWritesTheLogWithPlainLineEnds) {
  PressF3();
  GameErrorContext.debugLog.clear();
  AppendDebugLogEntry("first");
  AppendDebugLogEntry("second");
  RefreshDebugWindow();
  PostKitSideWindowClick(DEBUG_WINDOW_BUTTON_LEFT + 5, DEBUG_WINDOW_BUTTON_TOP + 5);
  RefreshDebugWindow();
  std::ifstream in(game_->folder().path() / "DebugLog.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().substr(0, 15), "first\r\nsecond\r\n");
}

TEST(DebugLogTrim, KeepsTheNewestPartFromALineStart) {
  struct Case {
    size_t bytes;
    bool trimmed;
  } cases[] = {{DEBUG_LOG_MAX_BYTES, false}, {DEBUG_LOG_MAX_BYTES + 100, true}};
  for (const Case& c : cases) {
    std::string log;
    while (log.size() < c.bytes) log += "line of text\r\n";
    log.resize(c.bytes);
    const std::string before = log;
    TrimDebugLog(log);
    EXPECT_LE(log.size(), DEBUG_LOG_MAX_BYTES);
    EXPECT_EQ(log != before, c.trimmed);
    if (c.trimmed) {
      EXPECT_EQ(log.substr(0, 4), "line");
    }
    EXPECT_EQ(before.substr(before.size() - log.size()), log);
  }
}

}  // namespace
