// The save-data commands in a running game: save, read and write variables
// inside save files, and a load that replaces the running game at the next frame.
#include "savedata/save_fixture.h"

#include "interpreter/commands/set_variable.h"
#include "shellstate/game_system.h"

namespace save_test {
namespace {

using script::Command;
using script::SetVariable;

constexpr int32_t V = VARID_NORMAL_BASE;
constexpr int32_t kDone = V + 99;

nlohmann::json OneScript(std::vector<nlohmann::json> commands) {
  commands.insert(commands.begin(), SetVariable(kDone, 1));
  return script::Game({script::AutoStartOnce(commands, kDone)});
}

TEST(SaveCommands, SaveReadWriteThenLoad) {
  HeadlessGame game(OneScript({
      SetVariable(V, 11),
      Command(220, {0, 1}),           // save into slot 1
      SetVariable(V, 22),
      Command(221, {V + 1, 1, V}),    // V1 = slot 1's V0
      Command(222, {55, 2, V + 2}),   // slot 2's V2 = 55
      Command(221, {V + 3, 2, V + 2}),
      SetVariable(V + 4, V + 2, 0, 0, 0, SETVAR_LITERAL_1),
      Command(221, {V + 5, 2, V + 4, 1}),  // indirect: the ID is V4's value
      Command(220, {0, 3}),           // save the results into slot 3
      Command(220, {1, 1}),           // load slot 1
      SetVariable(V + 6, 1),          // never runs: the load stops the script
  }));
  ASSERT_TRUE(game.Start());
  game.RunFrames(4);
  EXPECT_EQ(game.Number(V), 11);
  EXPECT_EQ(game.Number(V + 6), 0);
  EXPECT_EQ(GameScreen.currentSaveNumber, 1);
  const std::string saves = game.folder() / "Save";
  EXPECT_TRUE(std::filesystem::exists(saves + "/SaveData02.sav"));
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, V + 1, SAVE_DEFAULT_NAME), 11);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, V + 3, SAVE_DEFAULT_NAME), 55);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, V + 5, SAVE_DEFAULT_NAME), 55);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(2, V + 2, SAVE_DEFAULT_NAME), 55);
}

TEST(SaveCommands, FailedLoadNeitherStopsNorTransitions) {
  HeadlessGame game(OneScript({Command(220, {1, 9}), SetVariable(V, 5)}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(2);
  EXPECT_EQ(game.Number(V), 5);
  EXPECT_EQ(GameSystem.transitionRunning, 0);
}

}  // namespace
}  // namespace save_test
