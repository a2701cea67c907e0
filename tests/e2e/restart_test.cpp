// A game that restarts itself: the built vesk-game starts again in place of
// its own process, with its arguments, until the game's own count says stop.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/game_harness.h"

namespace {

using script::Command;
using script::SetVariable;

using script::kVariable0;
constexpr int32_t kDone = kVariable0 + 99;

TEST(Restart, AGameCountsItsStartsInASaveFileAndRestartsTwice) {
  // Each start: V0 = the count saved in slot 1, plus one, saved back; below
  // three starts the game restarts itself (the count is written before the
  // restart), at three it ends.
  TempFolder game;
  BuildGameFolder(script::Game({script::AutoStartOnce(
                      {
                          SetVariable(kDone, 1),
                          Command(221, {kVariable0, 1, kVariable0}),
                          SetVariable(kVariable0, 1, 0, 1),
                          Command(222, {kVariable0, 1, kVariable0}),
                          Command(111, {1, kVariable0, 3, 0x10 | 4}),  // V0 < 3
                          Command(401, {1}, 0),
                          Command(1001, {}, 1),
                          Command(499, {}, 0),
                          script::EndGame(),
                      },
                      kDone)}),
                  game.path());
  const GameRunResult r = RunGameBinary(game.path());
  ASSERT_TRUE(r.process.started);
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables.at(kVariable0), "3");
}

}  // namespace
