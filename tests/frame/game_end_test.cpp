// vesk-game run headless to its end: the variable dump, the sample game, the
// end-of-game command and a run whose common events cannot be read.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "interpreter/variables.h"
#include "shell/test_interface.h"
#include "support/address_space.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;
using script::SetVariable;

TEST(VariableDump, ListsNonZeroNumbersAndNonEmptyStringsInIdOrderEscaped) {
  Game_Variables store(false);
  store.arrays.assign(10, std::vector<int32_t>(5, 0));
  store.arrays[0][4] = -7;
  store.arrays[0][0] = 12;
  store.arrays[1][2] = 3;  // a reserve array: 2,100,002
  store.strings = {"", "a\\b\r\nc", "", "plain=text"};
  EXPECT_EQ(FormatVariableDump(store),
            "2000000=12\n2000004=-7\n2100002=3\n3000001=a\\\\b\\r\\nc\n3000003=plain=text\n");
  EXPECT_EQ(FormatVariableDump(Game_Variables(false)), "");
}

// In the child of a death test: strings larger than the address space left,
// then the dump at the end of the run; exits with 0 when the dump was
// reported as not written for want of memory.
void DumpUnderAMemoryLimit(const std::string& path) {
  GameVariables.strings.assign(3, std::string(size_t{96} << 20, 'a'));
  ::setenv("VESK_VARDUMP", path.c_str(), 1);
  std::string why;
  if (!ApplyTestInterface(&why)) _exit(2);
  const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse()) + (size_t{64} << 20);
  const rlimit limit{most, most};
  setrlimit(RLIMIT_AS, &limit);
  const bool written = WriteRequestedVariableDump(&why);
  _exit(!written && why.find("VESK_VARDUMP") != std::string::npos ? 0 : 1);
}

TEST(VariableDump, ADumpLargerThanTheMemoryLeftIsReportedNotAborted) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  TempFolder folder;
  EXPECT_EXIT(DumpUnderAMemoryLimit((folder.path() / "vars.txt").string()), ::testing::ExitedWithCode(0), "");
}

TEST(VariableDump, TheSampleGameCountsBranchesAndLoopsThenGoesOn) {
  TempFolder game;
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  ASSERT_TRUE(in);
  BuildGameFolder(json::parse(in), game.path());
  // The sample's script no longer ends the game: the player walks on.
  // The title screen and then the greeting wait for a key before the counting
  // script runs.
  std::ofstream(game.path() / "keys.input")
      << "78 press Return\n79 release Return\n120 press Return\n121 release Return\n";
  const GameRunResult r = RunGameBinary(game.path(), 300, {{"VESK_INPUT", (game.path() / "keys.input").string()}});
  ASSERT_TRUE(r.process.started);
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  // Counted to 11 (the loop breaks above 10), summed the even numbers, counted
  // the odd ones, and a counted loop added 2 three times.
  // (The parity of the last counted number, 10, is 0 and so not listed.)
  const std::map<int64_t, std::string> expected = {
      {2000000, "11"}, {2000001, "30"}, {2000002, "5"}, {2000004, "6"}, {2000099, "1"}};
  for (const auto& [id, value] : expected) {
    ASSERT_EQ(r.variables.count(id), 1u) << id << "\n" << ReadFileText(game.path() / "vardump.txt");
    EXPECT_EQ(r.variables.at(id), value) << id;
  }
  EXPECT_EQ(r.variables.count(2000003), 0u);
  // The build made the same game for scripts/play.sh.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VESK_BINARY_DIR) / "samples/game/Data/BasicData/Game.dat"));
}

TEST(VariableDump, WrittenWhenTheFrameLimitEndsTheRunWithStringsEscaped) {
  TempFolder game;
  json script = script::AutoStartOnce({
      SetVariable(2000005, 123),
      SetVariable(2000006, -4),
      script::Wait(100000),
  });
  BuildGameFolder(script::Game({script}), game.path());
  const GameRunResult r = RunGameBinary(game.path(), 10);
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables, (std::map<int64_t, std::string>{{2000005, "123"}, {2000006, "-4"}}));
}

TEST(VariableDump, AnUnwritableDumpFailsTheRun) {
  TempFolder game;
  BuildGameFolder(script::Game({json{{"name", "idle"}, {"commands", json::array()}}}), game.path());
  const GameRunResult r = RunGameBinary(game.path(), 3, {{"VESK_VARDUMP", "no/such/folder/dump.txt"}});
  EXPECT_NE(r.process.exitCode, 0);
  EXPECT_NE(r.process.output.find("VESK_VARDUMP"), std::string::npos) << r.process.output;
}

// Runners of parallel common events own interpreters that unregister when
// the process ends; the run must still end with exit code 0 (under the
// sanitizers too). The script also reads back a system variable it wrote,
// which only works when the real start-up links the system variables.
TEST(GameEnd, AutoStartParallelAndCalledCommonEventsEndCleanly) {
  TempFolder game;
  const int32_t kLiterals = (1 << 2) | (1 << 3);
  json autoStart = script::AutoStartOnce({
      script::Command(210, {500002, 0, 0}),      // call common event 2
      SetVariable(9000050, 7, 0, 0, 0, kLiterals),  // system variable 50 = 7
      SetVariable(2000003, 9000050, 0, 0, 0, 1 << 3),  // V3 = system variable 50
      script::Wait(3),
      script::EndGame(),
  }, 2000099);
  json parallel = {{"name", "counter"}, {"trigger", 3}, {"commands", {SetVariable(2000001, 2000001, 1, 0, 0, 1 << 3)}}};
  json called = {{"name", "called"}, {"commands", {SetVariable(2000002, 5, 0, 0, 0, kLiterals)}}};
  BuildGameFolder(script::Game({autoStart, parallel, called}), game.path());
  const GameRunResult r = RunGameBinary(game.path());
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables.at(2000002), "5");
  EXPECT_EQ(r.variables.at(2000003), "7");
  EXPECT_GE(std::stoi(r.variables.at(2000001)), 3);
}

TEST(GameEnd, UnreadableCommonEventsEndTheRunWithAFailure) {
  TempFolder game;
  json description = script::Game({});
  description["files"][1] = json{{"path", "Data/BasicData/CommonEvent.dat"},
                                 {"format", "envelope"},
                                 {"kind", "common_event"},
                                 {"body", json::array({1, 2, 3})}};
  BuildGameFolder(description, game.path());
  const GameRunResult r = RunGameBinary(game.path(), 5);
  ASSERT_FALSE(r.process.timedOut);
  EXPECT_EQ(r.process.exitCode, 1) << r.process.output;
  EXPECT_NE(r.process.output.find("CommonEvent.dat cannot be read"), std::string::npos) << r.process.output;

  // A missing file: the loader's own message box comes first, shown although
  // the game is not running yet.
  TempFolder missing;
  BuildGameFolder(script::Game({}), missing.path());
  std::filesystem::remove(missing.path() / "Data/BasicData/CommonEvent.dat");
  const GameRunResult m = RunGameBinary(missing.path(), 5);
  EXPECT_EQ(m.process.exitCode, 1) << m.process.output;
  EXPECT_NE(m.process.output.find("[message box]"), std::string::npos) << m.process.output;
}

}  // namespace
