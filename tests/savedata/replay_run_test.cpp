// A recorded run played again: the game draws random numbers and the player
// walks; the played run ends when its record has played out and leaves the
// same variables.
#include "savedata/save_fixture.h"

#include "commands/set_variable.h"

namespace save_test {
namespace {

using script::Command;
using script::SetVariable;

constexpr int32_t kRandomUpTo999 = VARID_RANDOM_BASE + 999;
constexpr int32_t kHeroX = VARID_PARTY_INFO_BASE;

TEST(ReplayRun, PlayedRecordLeavesTheSameVariables) {
  TempFolder game;
  const nlohmann::json loop = script::AutoStartOnce({
      Command(170, {}),
      SetVariable(kVar0, kVar0, kRandomUpTo999, 0, 0, 0, 1),
      SetVariable(kVar0 + 1, kHeroX, 0, 0, 0, 0, 1),
      SetVariable(kVar0 + 2, kVar0 + 2, 1, 0, 0, SETVAR_LITERAL_2, 1),  // counts frames
      script::Wait(1, 1),
      Command(498, {}),
  });
  BuildGameFolder(script::Game({loop}), game.path());
  game.Write("input.txt", "5 press Right\n30 release Right\n35 press Z\n36 release Z\n");
  const std::string record = game / "run.sav";

  const GameRunResult recorded =
      RunGameBinary(game.path(), 60, {{"VESK_INPUT", game / "input.txt"}, {"VESK_REPLAY_RECORD", record}});
  ASSERT_EQ(recorded.process.exitCode, 0) << recorded.process.output;
  ASSERT_TRUE(recorded.dumpRead);
  ASSERT_TRUE(std::filesystem::exists(record));

  const GameRunResult played = RunGameBinary(game.path(), 0, {{"VESK_REPLAY_PLAY", record}});
  ASSERT_EQ(played.process.exitCode, 0) << played.process.output;
  ASSERT_TRUE(played.dumpRead) << played.process.output;
  EXPECT_NE(recorded.variables.at(kVar0), "0");
  EXPECT_EQ(played.variables, recorded.variables);
}

}  // namespace
}  // namespace save_test
