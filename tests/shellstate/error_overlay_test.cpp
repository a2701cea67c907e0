// The error overlay: which reports are kept, the error log, the debug log, the
// location text, and the wait for the player on scripted input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_interpreter.h"
#include "interpreter/game_interpreter.h"
#include "gamedata/text_codec.h"
#include "fresh_state.h"
#include "interpreter/debug_text.h"
#include "platform/kit_side_window.h"
#include "platform/kit_side_window_for_tests.h"
#include "shell/debug_window.h"
#include "shell/error_overlay_for_tests.h"
#include "shell/system_keys.h"
#include "support/temp_folder.h"

namespace {

class ErrorOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshShellState();
    ASSERT_EQ(InitKit(), 0);
    GameSystem.gameState = 1;
    ExeFolder = game_.str() + "/";
  }
  void TearDown() override { FreshShellState(); }

  std::string Log() const { return ReadFileText(game_.path() / "Game_ErrorLog.txt"); }
  bool LogExists() const { return std::filesystem::exists(game_.path() / "Game_ErrorLog.txt"); }

  // Runs a report with standard error captured.
  std::string Report(const std::string& l1, const std::string& l2 = "", const std::string& l3 = "") {
    ::testing::internal::CaptureStderr();
    ShowErrorOverlay(0, l1, l2, l3);
    return ::testing::internal::GetCapturedStderr();
  }

  TempFolder game_;
  ScopedCurrentFolder here_{game_.path()};
};

TEST_F(ErrorOverlay, WhichReportsAreKept) {
  const struct {
    int gameState;
    int resetInProgress;
    bool loaderPhase;
    bool logged;
    bool messageBox;
  } cases[] = {
      {1, 0, false, true, false},
      {1, 1, false, false, false},  // while the title point resets the game
      {0, 0, false, false, false},  // before the first title point
      {-1, 0, false, false, false},
      {0, 0, true, true, true},     // start-up's loaders: kept and shown in a box
      {0, 1, true, true, true},
      {1, 0, true, true, true},
      {-1, 0, true, false, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(game_.path() / "Game_ErrorLog.txt");
    GameSystem.gameState = c.gameState;
    GameSystem.resetInProgress = static_cast<uint8_t>(c.resetInProgress);
    SetLoaderReportPhase(c.loaderPhase);
    const std::string err = Report("line one", "line two", "line three");
    SCOPED_TRACE(::testing::Message() << c.gameState << "/" << c.resetInProgress << "/" << c.loaderPhase);
    EXPECT_EQ(LogExists(), c.logged);
    EXPECT_NE(err.find("line one"), std::string::npos) << err;  // headless: always on standard error
    EXPECT_EQ(err.find("[message box]") != std::string::npos, c.messageBox) << err;
    if (!c.logged) {
      EXPECT_EQ(GameErrorContext.debugLog, "");
    }
    GameErrorContext = Game_ErrorContext{};
  }
}

TEST_F(ErrorOverlay, LogLinesEndInCrLfAndTheGameFolderIsRemoved) {
  Report("cannot read " + ExeFolder + "Data/a.png now", ExeFolder + "Data/b.png", "see " + ExeFolder);
  Report("second", "", "3");
  EXPECT_EQ(Log(),
            "Data/a.png now\r\nData/b.png\r\nsee " + ExeFolder +
                "\r\n--------------------\r\nsecond\r\n\r\n3\r\n--------------------\r\n");
  EXPECT_EQ(GameSystem.errorText, "second\n\n3");
  EXPECT_EQ(GameErrorContext.lastErrorText, "second\n\n3");
}

TEST_F(ErrorOverlay, LogThatCannotBeOpenedIsRecreatedOnce) {
  // A link into a folder that does not exist cannot be opened; removing it
  // and creating the log again works.
  std::filesystem::create_symlink("no/such/folder/log.txt", game_.path() / "Game_ErrorLog.txt");
  Report("after recreation");
  ASSERT_FALSE(std::filesystem::is_symlink(game_.path() / "Game_ErrorLog.txt"));
  EXPECT_EQ(Log(), "after recreation\r\n\r\n\r\n--------------------\r\n");

  // A folder in its place cannot be removed: the lines are lost, nothing breaks.
  std::filesystem::remove(game_.path() / "Game_ErrorLog.txt");
  std::filesystem::create_directory(game_.path() / "Game_ErrorLog.txt");
  const std::string err = Report("lost");
  EXPECT_NE(err.find("lost"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(game_.path() / "Game_ErrorLog.txt"));
}

TEST_F(ErrorOverlay, DebugLogAndLocationSuffix) {
  GameErrorContext.mapEventId = 5;
  GameErrorContext.commonEventId = -1;
  GameErrorContext.line = 12;
  Report("a", "b", "c");
  EXPECT_EQ(GameErrorContext.debugLog, "a\r\nb\r\nc -->[MapEv5/12line]\r\n");
  MessageLanguage = 0;
  GameErrorContext.mapEventId = -1;
  GameErrorContext.commonEventId = 3;
  GameErrorContext.line = 4;
  Report("d", "e", "f");
  // The debug log is in the game's code page (language index 1: code page 932).
  EXPECT_EQ(GameErrorContext.debugLog,
            "a\r\nb\r\nc -->[MapEv5/12line]\r\nd\r\ne\r\nf -->[" + ConvertUtf8ToLocale("jpn_jpn.932", "ｺﾓﾝ3/4行") +
                "]\r\n");
  EXPECT_EQ(ConvertUtf8ToLocale("jpn_jpn.932", "行"), "\x8D\x73");
}

// The report is in the open debug window while the overlay waits, not only
// from the next frame on.
TEST_F(ErrorOverlay, TheOpenDebugWindowShowsTheReportAtOnce) {
  OpenDebugWindow();
  ASSERT_TRUE(DebugWindowIsOpen());
  RefreshDebugWindow();
  auto inkOfFirstLine = [] {
    const KitSurface& picture = KitSideWindowPicture();
    int ink = 0;
    for (int y = 4; y < 17; ++y)
      for (int x = 4; x < 120; ++x) ink += (picture.Row(y)[x] & 0xFFu) < 100 ? 1 : 0;
    return ink;
  };
  ASSERT_EQ(inkOfFirstLine(), 0);
  Report("MMMMMMMMMMMMMMMM", "where", "what");
  EXPECT_GT(inkOfFirstLine(), 20);
  EXPECT_FALSE(DebugLogChanged);
}

TEST_F(ErrorOverlay, HeadlessReportsAreDrawnOnceAndAcknowledged) {
  KeepPresentedFrame(true);
  const int64_t samples = KitFramesSampled();
  const std::string err = Report("shown", "where", "what");
  EXPECT_EQ(KitFramesSampled(), samples);  // no wait
  EXPECT_NE(err.find("error: shown\nwhere\nwhat\n--------------------\n"), std::string::npos) << err;
  EXPECT_EQ(GameSystem.gameState, 1);
  // The box: alpha 240 of (0, 50, 0) over black, from y 192 to 287.
  const KitSurface& frame = KitPresentedFrame();
  ASSERT_FALSE(frame.Empty());
  const uint32_t box = frame.Row(250)[600];
  EXPECT_NEAR(static_cast<int>((box >> 8) & 0xFF), 47, 1);
  EXPECT_EQ((box >> 16) & 0xFF, 0u);
  EXPECT_EQ(frame.Row(191)[5] & 0xFFFFFFu, 0u);
  // The first line in white at (10, 200), the third at (10, 260).
  auto brightIn = [&](int top) {
    int bright = 0;
    for (int y = top; y < top + 12; ++y)
      for (int x = 10; x < 60; ++x) bright += ((frame.Row(y)[x] >> 16) & 0xFF) > 128;
    return bright;
  };
  EXPECT_GT(brightIn(200), 5);
  EXPECT_GT(brightIn(260), 5);
  EXPECT_EQ(brightIn(215), 0);  // the first line was not split
  EXPECT_EQ(frame.Row(288)[5] & 0xFFFFFFu, 0u);
}

TEST_F(ErrorOverlay, ALineWiderThanTheScreenIsSplitInTwo) {
  KeepPresentedFrame(true);
  Report(std::string(300, 'W'), "x", "");
  const KitSurface& frame = KitPresentedFrame();
  int secondRow = 0;
  for (int y = 211; y < 220; ++y)
    for (int x = 10; x < 200; ++x) secondRow += ((frame.Row(y)[x] >> 16) & 0xFF) > 128;
  EXPECT_GT(secondRow, 5);
}

class ErrorOverlayWait : public ErrorOverlay {
 protected:
  void SetUp() override {
    ErrorOverlay::SetUp();
    SetErrorOverlayAutoAcknowledge(0);
  }
  int64_t SamplesOfReport(const std::string& script, int samplesBefore) {
    std::string why;
    EXPECT_TRUE(LoadKitInputScriptText(script, &why)) << why;
    for (int i = 0; i < samplesBefore; ++i) GameInput.Sample();
    const int64_t before = KitFramesSampled();
    Report("wait");
    return KitFramesSampled() - before;
  }
};

TEST_F(ErrorOverlayWait, HeldDecideLeavesAfterElevenFrames) {
  EXPECT_EQ(SamplesOfReport("1 press Return\n", 1), 11);
  EXPECT_EQ(GameSystem.gameState, 1);
}

TEST_F(ErrorOverlayWait, NewlyPressedDecideOrFunctionKeyLeaves) {
  EXPECT_EQ(SamplesOfReport("4 press Space\n", 1), 3);
  FreshShellState();
  ASSERT_EQ(InitKit(), 0);
  GameSystem.gameState = 1;
  SetErrorOverlayAutoAcknowledge(0);
  EXPECT_EQ(SamplesOfReport("3 press F12\n", 0), 3);
  // Decide released in between: the held count starts again.
  FreshShellState();
  ASSERT_EQ(InitKit(), 0);
  GameSystem.gameState = 1;
  SetErrorOverlayAutoAcknowledge(0);
  EXPECT_EQ(SamplesOfReport("1 press Z\n6 release Z\n8 press Z\n", 1), 7);
}

TEST_F(ErrorOverlayWait, ClosingTheWindowEndsTheProgram) {
  SetKitFrameLimit(4);
  Report("closing");
  EXPECT_EQ(GameSystem.gameState, -1);
  EXPECT_EQ(GameSystem.frame.commandCount, FRAME_STEP_CAP);
  EXPECT_EQ(GameSystem.frame.commandsStopped, 1);
  // After the window has gone, reports are only logged.
  GameSystem.gameState = 1;
  Report("after");
  EXPECT_EQ(GameSystem.gameState, -1);
  EXPECT_NE(Log().find("after\r\n"), std::string::npos);
}

// The report draws with its own font size; the game's default font size is in
// force again however the report is left.
TEST_F(ErrorOverlay, TheGamesDefaultFontSizeIsBackOnEveryWayOut) {
  const struct {
    const char* way;
    int autoAcknowledge;
    const char* input;
    int frameLimit;  // 0: none
    bool windowClosedBefore;
    bool loaderPhase;
    int gameStateAfter;
  } cases[] = {
      {"acknowledged at once by a headless run", -1, "", 0, false, false, 1},
      {"decide pressed", 0, "2 press Space\n", 0, false, false, 1},
      {"window closed while waiting", 0, "", 4, false, false, -1},
      {"window closed before the report", -1, "", 1, true, false, -1},
      {"a loader's report in a message box", -1, "", 0, false, true, 1},
  };
  auto width = [] { return MeasureTextDefaultFont("WWWWWWWW", 8); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    FreshShellState();
    ASSERT_EQ(InitKit(), 0);
    GameSystem.gameState = 1;
    // The report's face and style, so that only the size tells the fonts apart.
    SetErrorFont();
    const int reportWidth = width();
    GameScreen.baseFontSize = 24;
    SetDefaultFontSize(24);
    const int gameWidth = width();
    ASSERT_GT(gameWidth, reportWidth);

    SetErrorOverlayAutoAcknowledge(c.autoAcknowledge);
    std::string why;
    ASSERT_TRUE(LoadKitInputScriptText(c.input, &why)) << why;
    if (c.frameLimit > 0) SetKitFrameLimit(c.frameLimit);
    if (c.windowClosedBefore) {
      while (PumpWindowMessages() == 0) GameInput.Sample();
      ASSERT_TRUE(WasClosedByKit());
    }
    SetLoaderReportPhase(c.loaderPhase);
    Report("font");
    EXPECT_EQ(GameSystem.gameState, c.gameStateAfter);
    EXPECT_EQ(width(), gameWidth);
  }
}

TEST_F(ErrorOverlay, LocationFromTheContext) {
  std::string out;
  GameErrorContext.mapEventId = 3;
  GameErrorContext.commonEventId = 7;
  GameErrorContext.line = 12;
  FormatErrorLocation(out);
  EXPECT_EQ(out, "Location: [Map Ev 3 Common Ev 7 Line 12 ]");
  MessageLanguage = 0;
  FormatErrorLocation(out);
  EXPECT_EQ(out, "処理地点:【マップEv 3 コモンEv 7 行 12 】");
  GameErrorContext.mapEventId = -1;
  GameErrorContext.commonEventId = -1;
  GameErrorContext.line = 4;
  FormatErrorLocation(out);
  EXPECT_EQ(out, "処理地点:【行 4 】");
}

TEST_F(ErrorOverlay, LocationAndCallChainOfTheRunningInterpreter) {
  InstalledInterpreterHooks = FakeInterpreterHooks();
  FakeInterpreter outer, middle, inner;
  outer.place = {2, -1, 10, true};
  middle.place = {-1, 5, 3, true};
  inner.place = {-1, 8, 1, false};
  middle.caller = &outer;
  inner.caller = &middle;
  outer.lastCalled = &middle;
  middle.lastCalled = &inner;
  GameSystem.runningInterpreter = inner.ref;
  std::string out;
  FormatErrorLocation(out);
  EXPECT_EQ(out, "Location: [Common Ev 8 Line 1 ]       <=[ Common8 line1 <- Common5 line2 <- Ev2  line9 ]");
  FormatCallChain(out, middle.ref, false);
  EXPECT_EQ(out, "Ev2  line9 -> \r\nCommon5 line2 -> \r\nCommon8 line1");
  FormatCallChain(out, inner.ref, true);
  EXPECT_EQ(out, "Common8 line1 <- \r\nCommon5 line2 <- \r\nEv2  line9");

  // Without a caller there is no chain; a chain that loops ends.
  GameSystem.runningInterpreter = outer.ref;
  FormatErrorLocation(out);
  EXPECT_EQ(out, "Location: [Map Ev 2 Line 10 ]");
  outer.caller = &inner;
  FormatCallChain(out, inner.ref, true);
  EXPECT_LT(out.size(), 1000000u);

  // A running interpreter that is gone: the context speaks.
  GameSystem.runningInterpreter = InterpreterRef{};
  GameErrorContext.line = 6;
  FormatErrorLocation(out);
  EXPECT_EQ(out, "Location: [Line 6 ]");
}

}  // namespace
