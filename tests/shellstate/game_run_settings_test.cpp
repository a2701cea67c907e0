// vesk-game run headless in a game folder: "Game.ini" read at start-up and
// rewritten at exit, the failed-start notice, the old error log removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gamebuild.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

// The builder's default game with the settings a missing "Game.dat" leaves.
void BuildDefaultGame(const TempFolder& game) { BuildGameWithSettings(game.path(), SettingsOfAMissingGameDat()); }

// Starts the built game executable with the game folder's run options; the frame count travels as
// text. The callers then judge the run by its exit code, its captured output and the files it left
// in the folder.
ProcessResult RunHeadless(const TempFolder& game, int frames) {
  return RunProcess({VESK_GAME_EXE}, HeadlessRunOptions(game.path(), std::to_string(frames)));
}

TEST(GameRunSettings, GameIniIsReadAndRewrittenAtExit) {
  TempFolder game;
  BuildDefaultGame(game);
  // The bare line feeds and the spaces around one equals sign differ on purpose from the form
  // expected after the run (CRLF, "SEandBGM=2"), so an untouched file cannot pass.
  game.Write("Game.ini",
             "[DEFAULT]\nStart=0\nSoftModeFlag=0\nWindowModeFlag=1\nSEandBGM = 2\nFrameSkip=2\nProxy=NO\n"
             "ProxyPort=8080\nScreenShotFlag=0\nF12_Reset=0\nClipBoard_Use=0\n");
  // Planted so that its absence after the run proves a deletion, not merely that no error was
  // logged.
  game.Write("Game_ErrorLog.txt", "an old report\r\n");
  const ProcessResult r = RunHeadless(game, 10);
  ASSERT_TRUE(r.started);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // No failed-start notice: the start flag was 0.
  EXPECT_EQ(r.output.find("A failed start-up was detected"), std::string::npos) << r.output;

  const std::string ini = ReadFileText(game.path() / "Game.ini");
  // rfind with position 0 can match only at the very start, so this pins the first lines and their
  // order. The text stops at "# " because a remark follows the value.
  EXPECT_EQ(ini.rfind("[DEFAULT]\r\nStart=0\r\nSoftModeFlag=0\r\nWindowModeFlag=1\r\nSEandBGM=2  # ", 0), 0u) << ini;
  // The frame-rate mode of the settings was in force and is written back.
  EXPECT_NE(ini.find("\r\nFrameSkip=2\r\nProxy=NO\r\nProxyPort=8080\r\nScreenShotFlag=0\r\nF12_Reset=0\r\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("\r\nClipBoard_Use=0\r\n"), std::string::npos) << ini;
  // A doubled carriage return would mean that line ends were converted twice.
  EXPECT_EQ(ini.find("\r\r"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "Game.ini.tmp"));
  EXPECT_FALSE(std::filesystem::exists(game.path() / "Game_ErrorLog.txt"));
}

TEST(GameRunSettings, AStartThatDidNotFinishIsReported) {
  TempFolder game;
  BuildDefaultGame(game);
  // The next test starts from the same two lines and keeps window mode 0, so the 1 expected below
  // comes from the failed-start handling, not from the lines being ignored.
  game.Write("Game.ini", "Start=1\r\nWindowModeFlag=0\r\n");
  const ProcessResult r = RunHeadless(game, 3);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("A failed start-up was detected last time."), std::string::npos) << r.output;
  // The start finished this time; the window mode was forced to windowed.
  const std::string ini = ReadFileText(game.path() / "Game.ini");
  EXPECT_NE(ini.find("Start=0\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("WindowModeFlag=1\r\n"), std::string::npos) << ini;
}

// Two copies started on one game folder at once: the flag of the copy that
// is starting (it holds the game folder's lock meanwhile) is no failed start,
// and the player's window mode stays as it was.
TEST(GameRunSettings, TheStartFlagOfACopyStartingNowIsNoFailedStart) {
  TempFolder game;
  BuildDefaultGame(game);
  game.Write("Game.ini", "Start=1\r\nWindowModeFlag=0\r\n");
  // flock works on an open descriptor, here that of the directory itself. O_CLOEXEC keeps the
  // child from inheriting it across exec; the child has to open the folder itself and so meets the
  // lock as a stranger.
  const int folder = ::open(game.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // LOCK_NB makes a lock that is already taken fail the test at once instead of hanging it.
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  // The lock is held until the child has ended, so the exit code 0 also shows that the game does
  // not wait for it endlessly.
  const ProcessResult r = RunHeadless(game, 3);
  ::close(folder);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("A failed start-up was detected"), std::string::npos) << r.output;
  const std::string ini = ReadFileText(game.path() / "Game.ini");
  EXPECT_NE(ini.find("WindowModeFlag=0\r\n"), std::string::npos) << ini;
}

TEST(GameRunSettings, WithoutGameIniTheDefaultsAreWritten) {
  TempFolder game;
  BuildDefaultGame(game);
  const ProcessResult r = RunHeadless(game, 3);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string ini = ReadFileText(game.path() / "Game.ini");
  // The leading line break ties the key to the start of a line. Settings without a value are still
  // written, as a bare "Proxy=".
  EXPECT_NE(ini.find("\r\nWindowModeFlag=1\r\nSEandBGM=3  # "), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nFrameSkip=0\r\nProxy=\r\nProxyPort=\r\nScreenShotFlag=1\r\nF12_Reset=1\r\n"),
            std::string::npos)
      << ini;
}

TEST(GameRunSettings, GameDatSetsTheScreenMode) {
  TempFolder game;
  // The screenshot is measured in scaled pixels: 500 x 2 = 1000 wide and 400 x 2 = 800 high.
  BuildGameWithSettings(game.path(), {{"custom_screen_size", 1},
                                      {"screen_width", 500},
                                      {"screen_height", 400},
                                      {"window_scale", 2},
                                      {"use_midi", 0}});
  ProcessOptions o = HeadlessRunOptions(game.path(), "60");
  // The relative name ends up in the game folder, where the size is read from below.
  o.environment["VESK_SCREENSHOT"] = "shot.png";
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngSize(game.path() / "shot.png", &w, &h)) << r.output;
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 800);
  // The basic data was found: no message box about it.
  EXPECT_EQ(r.output.find("[message box]"), std::string::npos) << r.output;
}

TEST(GameRunSettings, ADamagedGameDatIsLoggedShownAndTheRunGoesOn) {
  TempFolder game;
  game.Write("Game_ErrorLog.txt", "from the previous run\r\n");
  // The closing byte of 0 is what damages this "Game.dat"; the rest is left to the builder.
  gamebuild::BuildGame({{"files", {{{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"}, {"closing_byte", 0}}}}},
                       game.str());
  const ProcessResult r = RunHeadless(game, 3);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Only the file name is looked for, so the wording of the report may change.
  const std::string message = "Game.dat";
  EXPECT_NE(r.output.find("error: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[message box]"), std::string::npos) << r.output;
  const std::string log = ReadFileText(game.path() / "Game_ErrorLog.txt");
  // The old text must be gone although a new log exists: the log is started afresh, not appended
  // to.
  EXPECT_EQ(log.find("from the previous run"), std::string::npos) << log;
  EXPECT_NE(log.find(message), std::string::npos) << log;
  EXPECT_NE(log.find("\r\n--------------------\r\n"), std::string::npos) << log;
}

TEST(GameRunSettings, AMissingGameDatIsReportedAndTheDefaultsStand) {
  TempFolder game;
  gamebuild::BuildGame(nlohmann::json::object(), game.str());
  // remove returns false without throwing when there is no such file, so the folder lacks
  // "Game.dat" either way.
  std::filesystem::remove(game.path() / "Data/BasicData/Game.dat");
  ProcessOptions o = HeadlessRunOptions(game.path(), "3");
  o.environment["VESK_SCREENSHOT"] = "shot.png";
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Game.dat"), std::string::npos) << r.output;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngSize(game.path() / "shot.png", &w, &h)) << r.output;
  // Without settings the screen is 640 x 480, unscaled.
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

}  // namespace
