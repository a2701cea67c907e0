// The built vesk-game run as a player or CI runs it: in the builder's default
// game, headless or under Xvfb, through its environment variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamebuild.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

// The default game as a missing "Game.dat" leaves it, and the variables of a
// plain headless run there; the test adds its own.
ProcessOptions Headless(const TempFolder& game) {
  BuildGameWithSettings(game.path(), SettingsOfAMissingGameDat());
  return HeadlessRunOptions(game.path());
}

// Whether Xvfb starts here; the window tests skip themselves when it does not.
bool XvfbStarts(std::string* why) {
  ProcessOptions p;
  p.timeoutSeconds = 30;
  const ProcessResult xvfb = RunProcess({"xvfb-run", "-a", "true"}, p);
  if (xvfb.started && xvfb.exitCode == 0) return true;
  *why = xvfb.output;
  return false;
}

// A run in a real SDL window under Xvfb. In a sanitizer build the libraries
// SDL loads for X11 (the desktop bus among them) keep buffers until the
// process ends, which the leak checker would report; the headless runs check
// our own code for leaks. A real message box would wait for a click.
ProcessOptions Windowed(const TempFolder& game, const char* audioDriver) {
  ProcessOptions o = Headless(game);
  o.environment["VESK_HEADLESS"] = std::nullopt;
  o.environment["SDL_VIDEODRIVER"] = std::nullopt;
  o.environment["SDL_AUDIODRIVER"] = audioDriver;
  o.environment["VESK_MSGBOX"] = "ok";
  o.environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
  return o;
}

TEST(GameRun, HeadlessInTheDefaultGameFor120Frames) {
  TempFolder game;
  ProcessOptions o = Headless(game);
  o.environment["VESK_FRAMES"] = "120";
  o.environment["VESK_SCREENSHOT"] = "shot.png";  // relative to the game folder
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  ASSERT_TRUE(r.started);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngSize(game.path() / "shot.png", &w, &h)) << r.output;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(GameRun, BadCommandLineTokensAreIgnored) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--no-such-option", "42"}, std::vector<std::string>{"-f"},
        std::vector<std::string>{"Test_Of_Main", "-f"}}) {
    TempFolder game;
    ProcessOptions o = Headless(game);
    o.environment["VESK_FRAMES"] = "5";
    std::vector<std::string> argv{VESK_GAME_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv, o);
    EXPECT_EQ(r.exitCode, 0) << args.back() << "\n" << r.output;
  }
}

TEST(GameRun, ScriptedInputAndMessageBoxAnswersAreAccepted) {
  TempFolder game;
  game.Write("input.txt", "# confirm, then walk\n2 press Return\n3 release Return\n4 press Up\n");
  ProcessOptions o = Headless(game);
  // The map the game starts on is missing: its OK/Cancel box.
  for (const auto& map : std::filesystem::directory_iterator(game.path() / "Data" / "MapData"))
    std::filesystem::remove(map.path());
  o.environment["VESK_FRAMES"] = "10";
  o.environment["VESK_INPUT"] = "input.txt";
  o.environment["VESK_MSGBOX"] = "cancel";
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  // The box was answered from VESK_MSGBOX (the run then ends: no map to play on).
  EXPECT_TRUE(r.started && !r.timedOut) << r.output;
  EXPECT_NE(r.output.find("[answered: cancel]"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("VESK_INPUT"), std::string::npos) << r.output;
}

TEST(GameRun, UnusableSettingsStopTheRunWithAClearError) {
  const struct {
    const char* name;
    const char* value;
    const char* mention;
  } cases[] = {
      {"VESK_SCREENSHOT", "no/such/folder/shot.png", "no/such/folder/shot.png"},
      {"VESK_FRAMES", "ten", "VESK_FRAMES"},
      {"VESK_FRAMES", "-1", "VESK_FRAMES"},
      {"VESK_MSGBOX", "maybe", "VESK_MSGBOX"},
      {"VESK_INPUT", "missing-input.txt", "missing-input.txt"},
      {"VESK_INPUT", "bad-input.txt", "line 1"},
  };
  for (const auto& c : cases) {
    TempFolder game;
    game.Write("bad-input.txt", "1 jump Z\n");
    ProcessOptions o = Headless(game);
    o.environment["VESK_FRAMES"] = "3";
    o.environment[c.name] = c.value;
    const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
    ASSERT_TRUE(r.started);
    EXPECT_NE(r.exitCode, 0) << c.name << "=" << c.value << "\n" << r.output;
    EXPECT_NE(r.output.find(c.mention), std::string::npos) << c.name << "=" << c.value << "\n" << r.output;
  }
}

TEST(GameRun, FailedPlatformStartEndsWithAnErrorCode) {
  // No video driver can start: the start-up reports it in a message box
  // (answered unattended) and the process ends with a non-zero code.
  TempFolder game;
  ProcessOptions o = Windowed(game, "dummy");
  o.environment["VESK_FRAMES"] = "3";
  o.environment["SDL_VIDEODRIVER"] = "no-such-driver";
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("[message box]"), std::string::npos) << r.output;
}

// With no display to reach, SDL would fall back by itself to a driver that
// shows nothing and the game would play unseen: the start fails as above.
// A driver named by the player is honoured (the dummy one plays).
TEST(GameRun, NoDisplayEndsTheStartUnlessAnUnseenDriverIsAskedFor) {
  if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "SDL may open a screen through /dev/dri here";
  TempFolder game;
  ProcessOptions o = Windowed(game, "dummy");
  o.environment["VESK_FRAMES"] = "3";
  o.environment["DISPLAY"] = std::nullopt;
  o.environment["WAYLAND_DISPLAY"] = std::nullopt;
  const ProcessResult unseen = RunProcess({VESK_GAME_EXE}, o);
  ASSERT_TRUE(unseen.started);
  EXPECT_NE(unseen.exitCode, 0) << unseen.output;
  EXPECT_NE(unseen.output.find("The game window could not be opened."), std::string::npos) << unseen.output;

  o.environment["SDL_VIDEODRIVER"] = "dummy";
  const ProcessResult asked = RunProcess({VESK_GAME_EXE}, o);
  EXPECT_EQ(asked.exitCode, 0) << asked.output;
}

TEST(GameRun, SdlWindowUnderXvfb) {
  std::string why;
  if (!XvfbStarts(&why)) GTEST_SKIP() << "Xvfb cannot start here: " << why;
  TempFolder game;
  ProcessOptions o = Windowed(game, "dummy");
  o.environment["VESK_FRAMES"] = "60";
  o.environment["VESK_SCREENSHOT"] = "shot.png";
  const ProcessResult r =
      RunProcess({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", VESK_GAME_EXE}, o);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngSize(game.path() / "shot.png", &w, &h)) << r.output;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

// Without a sound card the sound library's own error lines stay out of the
// way: the runtime says once that the game runs silent, and it does.
TEST(GameRun, WithoutASoundDeviceTheGameSaysOnceThatItRunsSilent) {
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
  std::string why;
  if (!XvfbStarts(&why)) GTEST_SKIP() << "Xvfb cannot start here: " << why;
  TempFolder game;
  ProcessOptions o = Windowed(game, "alsa");
  o.environment["VESK_FRAMES"] = "5";
  o.environment["VESK_SOUNDFONT"] = std::nullopt;
  const ProcessResult r = RunProcess({"xvfb-run", "-a", VESK_GAME_EXE}, o);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string said = "vesk-game: no audio device: the game runs silent";
  const size_t first = r.output.find(said);
  EXPECT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(said, first + 1), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
}


// No font installed and a real window: nothing waits for a click before the
// game plays (a box of the desktop would, and the run would never end); the
// player reads once which font packages to install.
TEST(GameRun, WithoutAnyFontAWindowedGamePlaysOnAndNamesThePackagesOnce) {
  std::string why;
  if (!XvfbStarts(&why)) GTEST_SKIP() << "Xvfb cannot start here: " << why;
  TempFolder game;
  ProcessOptions o = Windowed(game, "dummy");
  BuildGameFolder(script::Game({script::AutoStartOnce({script::Command(101, {0}, 0, {"Hello"})})}, 10000,
                                nlohmann::json{{"message_language", 1}}),
                  game.path());
  game.Write("fonts.conf",
             "<?xml version=\"1.0\"?><fontconfig><cachedir>" + game.str() + "/fontcache</cachedir></fontconfig>");
  o.environment["FONTCONFIG_FILE"] = game.str() + "/fonts.conf";
  o.environment["VESK_MSGBOX"] = std::nullopt;
  o.environment["VESK_FRAMES"] = "60";
  // Only a guard against a run that waits for ever; nothing is measured.
  o.timeoutSeconds = 60;
  const ProcessResult r = RunProcess({"xvfb-run", "-a", VESK_GAME_EXE}, o);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string said = "Install these font packages: fonts-dejavu-core";
  const size_t first = r.output.find(said);
  EXPECT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(said, first + 1), std::string::npos) << r.output;
}

}  // namespace
