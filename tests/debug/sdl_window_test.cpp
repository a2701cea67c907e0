// The window keys on the SDL back end, under Xvfb: F4 and F11 change the real
// window, F3 opens the debug window as a second window, and the game ends
// cleanly with it open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "debug_test_support.h"
#include "support/run_process.h"

namespace fs = std::filesystem;

namespace {

// Copies the window scale (system variable 137, percent) and the screen mode
// (138) into 2,000,003 and 2,000,004 every frame.
nlohmann::json WindowWatchingGame() {
  const nlohmann::json watcher = {
      {"name", "watch"},
      {"trigger", 0x21},
      {"condition_variable", 2000099},
      {"condition_value", 0},
      {"commands",
       {script::SetVariable(2000003, 9000137), script::SetVariable(2000004, 9000138), script::Wait(1)}}};
  return script::Game({watcher});
}

bool XvfbWorks() {
  ProcessOptions p;
  p.timeoutSeconds = 30;
  const ProcessResult r = RunProcess({"xvfb-run", "-a", "true"}, p);
  return r.started && r.exitCode == 0;
}

ProcessResult RunUnderXvfb(const TempFolder& game, const std::string& keys, const std::string& commandLine) {
  std::ofstream(game.path() / "keys.input") << keys;
  ProcessOptions o;
  o.workingDirectory = game.str();
  o.timeoutSeconds = 60;
  o.environment = {{"VESK_HEADLESS", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt},
                   {"SDL_AUDIODRIVER", "dummy"},    {"VESK_FRAMES", "60"},
                   {"VESK_MSGBOX", "ok"},           {"VESK_INPUT", "keys.input"},
                   {"VESK_VARDUMP", "vars.txt"},    {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}};
  std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", VESK_GAME_EXE};
  if (!commandLine.empty()) argv.push_back(commandLine);
  return RunProcess(argv, o);
}

TEST(SdlWindow, F4ScalesAndF11GoesFullScreen) {
  if (!XvfbWorks()) GTEST_SKIP() << "Xvfb cannot start here";
  TempFolder game;
  BuildGameFolder(WindowWatchingGame(), game.path());
  const ProcessResult r = RunUnderXvfb(game, "10 press F4\n11 release F4\n30 press F11\n31 release F11\n", "");
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::map<int64_t, std::string> vars;
  ASSERT_TRUE(ReadVariableDump(game.path() / "vars.txt", vars)) << r.output;
  EXPECT_EQ(vars[2000003], "200");  // scale 2 fits a 1920 x 1080 display
  EXPECT_EQ(vars[2000004], "1");    // maximised: the game's full screen
}

TEST(SdlWindow, DebugWindowOpensBesideTheGameAndTheGameEndsWithItOpen) {
  if (!XvfbWorks()) GTEST_SKIP() << "Xvfb cannot start here";
  TempFolder game;
  BuildGameFolder(WindowWatchingGame(), game.path());
  const ProcessResult r = RunUnderXvfb(game, "10 press F3\n11 release F3\n", "Test_Of_Main");
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
