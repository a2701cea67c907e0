// The system keys in the whole program: vesk-game run headless with scripted
// keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "debug_test_support.h"

namespace fs = std::filesystem;

namespace {

// Counts frames into 2,000,001 and copies the reset history (system
// variable 120) into 2,000,002, every frame from the title on.
nlohmann::json CountingGame() {
  const nlohmann::json counter = {
      {"name", "count"},
      {"trigger", 0x21},
      {"condition_variable", 2000099},
      {"condition_value", 0},
      {"commands",
       {script::SetVariable(2000001, 1, 0, 1), script::SetVariable(2000002, 9000120), script::Wait(1)}}};
  return script::Game({counter});
}

fs::path WriteInput(const fs::path& folder, const std::string& text) {
  const fs::path path = folder / "keys.input";
  std::ofstream(path) << text;
  return path;
}

int Count(const GameRunResult& r, int64_t id) {
  const auto it = r.variables.find(id);
  return it == r.variables.end() ? 0 : std::stoi(it->second);
}

TEST(GameBinary, F12ReturnsToTheTitleWithFreshVariables) {
  TempFolder game;
  BuildGameFolder(CountingGame(), game.path());
  const fs::path keys = WriteInput(game.path(), "100 press F12\n101 release F12\n");
  const GameRunResult r = RunGameBinary(game.path(), 130, {{"VESK_INPUT", keys.string()}});
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_GT(Count(r, 2000001), 0);
  EXPECT_LT(Count(r, 2000001), 40);  // counted again from 0 after the reset
  EXPECT_EQ(Count(r, 2000002), 1);   // the reset history says F12
}

TEST(GameBinary, ScreenshotKeyWritesOneFilePerShot) {
  TempFolder game;
  BuildGameFolder(CountingGame(), game.path());
  // Two shots in quick succession, each notice dismissed with decide.
  const fs::path keys = WriteInput(game.path(),
                                   "20 press Pause\n21 release Pause\n23 press Z\n24 release Z\n"
                                   "26 press ScrollLock\n27 release ScrollLock\n29 press Z\n30 release Z\n");
  // The run's fixed wall clock names the shots, the second one of the same second after the first.
  const GameRunResult r = RunGameBinary(game.path(), 60,
                                        {{"VESK_INPUT", keys.string()}, {"VESK_CLOCK", "1700000000"}, {"TZ", "UTC"}});
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  std::set<std::string> shots;
  for (const auto& e : fs::directory_iterator(game.path()))
    if (e.path().filename().string().rfind("ScreenShot_", 0) == 0) shots.insert(e.path().filename().string());
  EXPECT_EQ(shots, (std::set<std::string>{"ScreenShot_2023_1114_22_13_20.png", "ScreenShot_2023_1114_22_13_20_2.png"}));
}

}  // namespace
