// Variable dumps at chosen frames of one run (VESK_VARDUMP_FRAMES), so long
// scripted walks are checked at several moments without replaying them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/game_harness.h"

namespace {

using script::Command;
using script::SetVariable;

using script::kVariable0;

// Adds one to V0 and waits a frame, over and over from the title on.
nlohmann::json CountingGame() {
  const nlohmann::json counter = {{"name", "count"},
                                  {"trigger", 0x21},
                                  {"condition_variable", kVariable0 + 99},
                                  {"condition_value", 0},
                                  {"commands", {SetVariable(kVariable0, 1, 0, 1), script::Wait(1)}}};
  return script::Game({counter});
}

// A frame's dump holds what a run stopped by the frame limit at that frame
// dumps at its end.
TEST(VariableDumpFrames, EachDumpMatchesARunThatEndsAtItsFrame) {
  TempFolder game;
  BuildGameFolder(CountingGame(), game.path());
  GameRunOptions options;
  options.dumpFrames = {5, 12};
  const GameRunResult whole = RunGameBinary(game.path(), 20, {}, options);
  ASSERT_EQ(whole.process.exitCode, 0) << whole.process.output;
  ASSERT_TRUE(whole.dumpRead) << whole.process.output;
  for (int frame : options.dumpFrames) {
    const GameRunResult cut = RunGameBinary(game.path(), frame);
    ASSERT_TRUE(cut.dumpRead) << cut.process.output;
    ASSERT_EQ(whole.frameDumps.count(frame), 1u) << frame;
    EXPECT_EQ(whole.frameDumps.at(frame), cut.variables) << frame;
  }
  // The counter moved on between the dumps: they are not copies of one moment.
  EXPECT_LT(std::stoi(whole.frameDumps.at(5).at(kVariable0)), std::stoi(whole.frameDumps.at(12).at(kVariable0)));
  EXPECT_LT(std::stoi(whole.frameDumps.at(12).at(kVariable0)), std::stoi(whole.variables.at(kVariable0)));
}

// A game that starts itself again counts frames from its new start: the new
// process must leave the first one's frame dumps alone.
TEST(VariableDumpFrames, ARestartedGameKeepsTheFirstRunsDumps) {
  // Each start: V0 = the count saved in slot 1, plus one, saved back; after a
  // few frames, below three starts the game restarts itself, at three it ends.
  TempFolder game;
  BuildGameFolder(script::Game({script::AutoStartOnce(
                      {
                          SetVariable(kVariable0 + 99, 1),
                          Command(221, {kVariable0, 1, kVariable0}),
                          SetVariable(kVariable0, 1, 0, 1),
                          Command(222, {kVariable0, 1, kVariable0}),
                          script::Wait(5),
                          Command(111, {1, kVariable0, 3, 0x10 | 4}),  // V0 < 3
                          Command(401, {1}, 0),
                          Command(1001, {}, 1),
                          Command(499, {}, 0),
                          script::EndGame(),
                      },
                      kVariable0 + 99)}),
                  game.path());
  GameRunOptions options;
  options.dumpFrames = {3};
  const GameRunResult r = RunGameBinary(game.path(), 0, {}, options);
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables.at(kVariable0), "3");
  ASSERT_EQ(r.frameDumps.count(3), 1u) << r.process.output;
  EXPECT_EQ(r.frameDumps.at(3).at(kVariable0), "1");
}

TEST(VariableDumpFrames, UnusableListsAndUnwritableDumpsFailTheRun) {
  TempFolder game;
  BuildGameFolder(CountingGame(), game.path());
  const struct {
    const char* frames;
    bool dump;
  } unusable[] = {{"0", true}, {"5,,6", true}, {"5,", true}, {"five", true}, {"-3", true}, {"5", false}};
  for (const auto& c : unusable) {
    std::map<std::string, std::optional<std::string>> environment = {{"VESK_VARDUMP_FRAMES", c.frames}};
    if (!c.dump) environment["VESK_VARDUMP"] = std::nullopt;
    const GameRunResult r = RunGameBinary(game.path(), 10, environment);
    EXPECT_NE(r.process.exitCode, 0) << c.frames << "\n" << r.process.output;
    EXPECT_NE(r.process.output.find("VESK_VARDUMP_FRAMES"), std::string::npos) << c.frames << "\n" << r.process.output;
  }
  // A folder in the way of frame 3's dump: the run goes on to its end and
  // writes its final dump, but does not pass for a clean one.
  game.Write("vardump.txt.3/in_the_way", "");
  GameRunOptions options;
  options.dumpFrames = {3, 6};
  const GameRunResult r = RunGameBinary(game.path(), 10, {}, options);
  EXPECT_NE(r.process.exitCode, 0) << r.process.output;
  EXPECT_NE(r.process.output.find("vardump.txt.3"), std::string::npos) << r.process.output;
  EXPECT_TRUE(r.dumpRead);
  EXPECT_EQ(r.frameDumps.count(6), 1u);
}

}  // namespace
