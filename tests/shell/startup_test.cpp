// The command line and start-up in one process, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "shell/frame_routine.h"
#include "shell/startup.h"
#include "shell/game_wiring.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

// The shell has split the player's command line already: each argument is
// one word or value whatever it holds, and the command line's text is them
// joined by single spaces.
TEST(CommandLine, EachArgumentIsTakenWhole) {
  auto many = [](int n) {
    std::vector<std::string> arguments;
    for (int i = 0; i < n; ++i) arguments.push_back("t" + std::to_string(i));
    return arguments;
  };
  auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    std::vector<std::string> arguments;
    int testPlay;
    std::string dataFolder;
    bool debugWindow = false;
  } cases[] = {
      {{}, 0, "Data/"},
      {{"Test_Of_Main"}, 1, "Data/"},
      {{"-f", "MyData"}, 0, "MyData/"},
      {{"Test_Of_Main", "-f", "My Data"}, 1, "My Data/"},        // a space stays in the folder
      {{"-f", " two  spaces\tand a tab "}, 0, " two  spaces\tand a tab /"},
      {{"-f", "\"Quoted\" 'Data'"}, 0, "\"Quoted\" 'Data'/"},  // quotes are the folder's own
      {{"-f", "-Data"}, 0, "-Data/"},                            // a leading dash too
      {{"-f", "D\xC3\xA4t\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC"}, 0, "D\xC3\xA4t\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC/"},
      {{"-f", "Test_Of_Main"}, 0, "Test_Of_Main/"},              // the argument after "-f" is the folder
      {{"-f", "Use_Debug_Window"}, 0, "Use_Debug_Window/"},
      {{"Test_Of_Main -f MyData"}, 0, "Data/"},                  // one argument is one word, spaces and all
      {{"-f"}, 0, "Data/"},                                      // "-f" without a folder is ignored
      {{"-f", ""}, 0, "Data/"},                                  // so is an empty folder
      {{"-f", "", "Test_Of_Main"}, 1, "Data/"},                  // which takes no other argument with it
      {{"", "Test_Of_Main", "", "-f", "Late"}, 1, "Late/"},      // empty arguments end nothing
      {{"--bogus", "Test_Of_Main", "other"}, 1, "Data/"},        // unknown arguments are ignored
      {{"-f", "A", "-f", "B"}, 0, "B/"},
      {{"test_of_main", "Test_Of_Main "}, 0, "Data/"},           // exact match only
      {{"Use_Debug_Window"}, 0, "Data/", true},
      {plus(many(39), {"-f", "Late"}), 0, "Late/"},              // "-f" as the 40th takes the 41st
      {plus(many(39), {"Test_Of_Main"}), 1, "Data/"},
      {plus(many(40), {"Test_Of_Main", "-f", "Late"}), 0, "Data/"},  // beyond the 40 examined
      {plus(plus(many(20), {"", ""}), plus(many(19), {"Test_Of_Main"})), 1, "Data/"},  // empties not counted
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    ResetStartupGlobals();
    ParseCommandLine(c.arguments);
    EXPECT_EQ(TestPlayMode, c.testPlay);
    EXPECT_EQ(DataFolder, c.dataFolder);
    EXPECT_EQ(ReadGameOptions(c.arguments).debugWindow, c.debugWindow);
    std::string joined;
    for (const std::string& a : c.arguments) joined += (&a == &c.arguments.front() ? "" : " ") + a;
    EXPECT_EQ(CommandLineText, joined);
  }
  ResetStartupGlobals();
}

class StartUp : public ::testing::Test {
 protected:
  // The program as loaded, with no hook installed: start-up itself wires it.
  void SetUp() override {
    FreshProgramForStartUp(3);
    // The default game asking for MIDI, in the default data folder and in "MyData".
    BuildGameWithSettings(game_.path(), SettingsOfAMissingGameDat());
    std::filesystem::copy(game_.path() / "Data", game_.path() / "MyData", std::filesystem::copy_options::recursive);
  }
  void TearDown() override { ResetProgramState(); }
  TempFolder game_;
};

TEST_F(StartUp, WiresEveryHookAndHandler) {
  ASSERT_FALSE(UnsetGameHooks().empty());  // the check sees unset hooks
  ScopedCurrentFolder here(game_.path());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunGame({}), 0);
  ::testing::internal::GetCapturedStderr();
  std::string unset;
  for (const std::string& name : UnsetGameHooks()) unset += name + "\n";
  EXPECT_TRUE(unset.empty()) << unset;
  EXPECT_EQ(RunExitRoutine(0), 0);
}

TEST_F(StartUp, ThePositionWarningSwitchFileIsFoundWhateverItsLetterCase) {
  std::ofstream(game_.path() / "game_poserrorstop.TXT") << "";
  ScopedCurrentFolder here(game_.path());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunGame({"Test_Of_Main"}), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TestPlayDebugFlags & 1, 1);
  EXPECT_EQ(RunExitRoutine(0), 0);
}

TEST_F(StartUp, RunsInTheCurrentFolderUntilTheWindowCloses) {
  ScopedCurrentFolder here(game_.path());
  setenv("VESK_SOUNDFONT", "/nonexistent.sf2", 1);  // no soundfont
  ::testing::internal::CaptureStderr();
  const int result = RunGame({"Test_Of_Main", "-f", "MyData"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);

  const std::string folder = std::filesystem::canonical(game_.path()).string() + "/";
  EXPECT_EQ(ExeFolder, folder);
  EXPECT_EQ(DataFolder, "MyData/");
  EXPECT_EQ(BasePath, folder + "MyData/");
  EXPECT_EQ(TestPlayMode, 1);
  // The defaults of the basic data: 640 x 480 at scale 1, 60 frames per second.
  EXPECT_EQ(ScreenPixelWidth, 640);
  EXPECT_EQ(ScreenPixelHeight, 480);
  EXPECT_EQ(WindowScale, 1);
  EXPECT_EQ(ChipSize, 32);
  EXPECT_EQ(FramesPerTick, 1);
  EXPECT_EQ(KitBackScreen().width, 640);
  // The game asks for MIDI and has it, though no soundfont loads: that is
  // said when a song plays, not in a box at start-up.
  EXPECT_EQ(MidiAvailable, 1);
  EXPECT_EQ(err.find("[message box]"), std::string::npos) << err;
  unsetenv("VESK_SOUNDFONT");
  // Three frames ran; the game state is still "running" (the window closed).
  EXPECT_EQ(KitFramesSampled(), 3);
  EXPECT_EQ(GameSystem.gameState, 1);
  EXPECT_TRUE(WasClosedByKit());

  EXPECT_EQ(RunExitRoutine(0), 0);
  // Test play keeps the kit's log in the game folder.
  EXPECT_TRUE(std::filesystem::exists(game_.path() / "Log.txt"));
  EXPECT_GT(std::filesystem::file_size(game_.path() / "Log.txt"), 0u);
}

TEST_F(StartUp, NoLogOutsideTestPlayAndMessageLanguageFromTheLocale) {
  // Without "Game.dat" nothing overrides the locale's message language.
  std::filesystem::remove(game_.path() / "Data/BasicData/Game.dat");
  ScopedCurrentFolder here(game_.path());
  const char* oldLang = std::getenv("LANG");
  const std::string saved = oldLang ? oldLang : "";
  setenv("LANG", "ja_JP.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunGame({}), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(MessageLanguage, 0);
  EXPECT_EQ(DataFolder, "Data/");
  if (oldLang)
    setenv("LANG", saved.c_str(), 1);
  else
    unsetenv("LANG");
  EXPECT_EQ(RunExitRoutine(0), 0);
  EXPECT_FALSE(std::filesystem::exists(game_.path() / "Log.txt"));
}

// A start that ends before "Game.ini" was read has only the defaults in
// memory: the exit leaves the player's file as it was (and makes none).
TEST_F(StartUp, AStartEndedBeforeTheSettingsWereReadLeavesGameIniAlone) {
  const std::string ini = "[DEFAULT]\r\nStart=0\r\nWindowModeFlag=0\r\nSEandBGM=1\r\nFrameSkip=2\r\nF12_Reset=0\r\n";
  const struct {
    const char* what;
    const char* dataFolder;
    bool withIni;
  } cases[] = {
      {"no data folder", "Missing", true},
      {"an archive not recognised as game data", "Broken", true},
      {"no data folder and no Game.ini", "Missing", false},
  };
  game_.Write("Broken.vesk", "PK\x03\x04");
  ScopedCurrentFolder here(game_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(game_.path() / "Game.ini");
    if (c.withIni) game_.Write("Game.ini", ini);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame({"-f", c.dataFolder}), -1);
    EXPECT_EQ(RunExitRoutine(1), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[message box]"), std::string::npos) << err;
    if (c.withIni)
      EXPECT_EQ(ReadFileText(game_.path() / "Game.ini"), ini);
    else
      EXPECT_FALSE(std::filesystem::exists(game_.path() / "Game.ini"));
    ResetProgramState();
    FreshProgramForStartUp(3);
  }
  // A start that read the settings writes them back at exit.
  game_.Write("Game.ini", ini);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunGame({}), 0);
  EXPECT_EQ(RunExitRoutine(0), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(ReadFileText(game_.path() / "Game.ini"), ini);
  EXPECT_NE(ReadFileText(game_.path() / "Game.ini").find("\r\nFrameSkip=2\r\n"), std::string::npos);
}

// A start that fails after "Game.ini" was read, a start that dies half way
// (the file as start-up leaves it while the platform starts) and a run that
// ends in any way: the player's frame-rate setting stays in the file.
TEST_F(StartUp, GameIniKeepsThePlayersFrameRateModeWhateverWayTheStartGoes) {
  const std::string ini = "[DEFAULT]\r\nStart=0\r\nSoftModeFlag=0\r\nFrameSkip=2\r\n";
  auto frameSkipLine = [&] {
    const std::string text = ReadFileText(game_.path() / "Game.ini");
    const size_t at = text.find("\r\nFrameSkip=");
    return at == std::string::npos ? text : text.substr(at + 2, text.find('\r', at + 2) - at - 2);
  };
  ScopedCurrentFolder here(game_.path());

  {
    SCOPED_TRACE("the platform cannot start (a screen too large for it)");
    nlohmann::json settings = SettingsOfAMissingGameDat();
    settings["window_scale"] = 127;
    BuildGameWithSettings(game_.path(), settings);
    game_.Write("Game.ini", ini);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame({}), -1);
    EXPECT_EQ(frameSkipLine(), "FrameSkip=2");  // as the failed start left it
    EXPECT_EQ(RunExitRoutine(1), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(frameSkipLine(), "FrameSkip=2");
    EXPECT_NE(ReadFileText(game_.path() / "Game.ini").find("\r\nStart=0\r\n"), std::string::npos);
    ResetProgramState();
    FreshProgramForStartUp(3);
  }
  BuildGameWithSettings(game_.path(), SettingsOfAMissingGameDat());
  {
    SCOPED_TRACE("the first title point cannot read the common events");
    const auto commonEvents = game_.path() / "Data/BasicData/CommonEvent.dat";
    const auto keep = game_.path() / "CommonEvent.kept";
    std::filesystem::rename(commonEvents, keep);
    game_.Write("Game.ini", ini);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame({}), -1);
    EXPECT_EQ(RunExitRoutine(1), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(frameSkipLine(), "FrameSkip=2");
    std::filesystem::rename(keep, commonEvents);
    ResetProgramState();
    FreshProgramForStartUp(3);
  }
  {
    SCOPED_TRACE("while the game runs, and after it");
    game_.Write("Game.ini", ini);
    std::string whileRunning;
    SetFrameStepObserverForTests([&](FrameStep) {
      if (whileRunning.empty()) whileRunning = frameSkipLine();
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame({}), 0);
    SetFrameStepObserverForTests(nullptr);
    EXPECT_EQ(whileRunning, "FrameSkip=2");
    EXPECT_EQ(RunExitRoutine(0), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(frameSkipLine(), "FrameSkip=2");
  }
}

TEST_F(StartUp, MainLoopGoesBackToTheTitlePointOnStateZero) {
  ScopedCurrentFolder here(game_.path());
  SetKitFrameLimit(-1);
  ASSERT_EQ(InitKit(), 0);
  Game_Scene scene;
  int turns = 0;
  std::vector<int> stateSeen;
  scene.frameRoutineOverride = [&](Game_Scene&) {
    ++turns;
    stateSeen.push_back(GameSystem.gameState);
    if (turns == 2) GameSystem.gameState = 0;   // back to the title
    if (turns == 4) GameSystem.gameState = -1;  // quit
  };
  RunMainLoop(scene);
  EXPECT_EQ(turns, 4);
  EXPECT_EQ(stateSeen, (std::vector<int>{1, 1, 1, 1}));  // the title point set 1 again
  EXPECT_EQ(GameSystem.resetInProgress, 1);
  EXPECT_EQ(GameSystem.gameState, -1);
}

}  // namespace
