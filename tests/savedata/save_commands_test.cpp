// The save-data commands in a running game: save, read and write variables
// inside save files, and a load that replaces the running game at the next frame.
#include "presentation/font_table_for_tests.h"
#include "savedata/save_fixture.h"

#include "commands/set_variable.h"
#include "presentation/screen_record_handle.h"
#include "shellstate/game_system.h"

namespace save_test {
namespace {

using script::Command;
using script::SetVariable;

constexpr int32_t kDone = kVar0 + 99;

nlohmann::json OneScript(std::vector<nlohmann::json> commands) {
  commands.insert(commands.begin(), SetVariable(kDone, 1));
  return script::Game({script::AutoStartOnce(commands, kDone)});
}

TEST(SaveCommands, SaveReadWriteThenLoad) {
  HeadlessGame game(OneScript({
      SetVariable(kVar0, 11),
      Command(220, {0, 1}),           // save into slot 1
      SetVariable(kVar0, 22),
      Command(221, {kVar0 + 1, 1, kVar0}),    // V1 = slot 1's V0
      Command(222, {55, 2, kVar0 + 2}),   // slot 2's V2 = 55
      Command(221, {kVar0 + 3, 2, kVar0 + 2}),
      SetVariable(kVar0 + 4, kVar0 + 2, 0, 0, 0, SETVAR_LITERAL_1),
      Command(221, {kVar0 + 5, 2, kVar0 + 4, 1}),  // indirect: the ID is V4's value
      Command(220, {0, 3}),           // save the results into slot 3
      Command(220, {1, 1}),           // load slot 1
      SetVariable(kVar0 + 6, 1),          // never runs: the load stops the script
  }));
  ASSERT_TRUE(game.Start());
  game.RunFrames(4);
  EXPECT_EQ(game.Number(kVar0), 11);
  EXPECT_EQ(game.Number(kVar0 + 6), 0);
  EXPECT_EQ(GameScreen.currentSaveNumber, 1);
  const std::string saves = game.folder() / "Save";
  EXPECT_TRUE(std::filesystem::exists(saves + "/SaveData02.sav"));
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 1, SAVE_DEFAULT_NAME), 11);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 3, SAVE_DEFAULT_NAME), 55);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 5, SAVE_DEFAULT_NAME), 55);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(2, kVar0 + 2, SAVE_DEFAULT_NAME), 55);
}

TEST(SaveCommands, FailedLoadNeitherStopsNorTransitions) {
  HeadlessGame game(OneScript({Command(220, {1, 9}), SetVariable(kVar0, 5)}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(2);
  EXPECT_EQ(game.Number(kVar0), 5);
  EXPECT_EQ(GameSystem.transition.running, 0);
}

}  // namespace
}  // namespace save_test

namespace save_test {
namespace {

// Every section saved, changed, and loaded back into the running game.
TEST(LiveLoad, RestoresEverySectionAtTheNextFrame) {
  HeadlessGame game(script::Game({}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(1);
  GameVariables.SetNumber(kVar0 + 7, 70);
  GameVariables.SetString(VARID_STRING_BASE + 1, "kept \"text\"");
  GameScreen.tone[0] = 50;
  GameScreen.messagePrefix = "pre";
  GameScreen.partyMembers = {"a", "b"};
  GameMap.displayX = 36;
  GamePlayer.x = 6;
  GamePlayer.y = 4;
  const int32_t types = VariableDatabase.GetTypeCount();
  ASSERT_TRUE(SaveGameToFile(1, SAVE_DEFAULT_NAME));

  GameVariables.SetNumber(kVar0 + 7, 1);
  GameVariables.SetString(VARID_STRING_BASE + 1, "changed");
  GameScreen.tone[0] = -9;
  GameScreen.messagePrefix.clear();
  GameScreen.partyMembers.clear();
  GamePlayer.x = 0;
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Live, SAVE_DEFAULT_NAME));
  EXPECT_TRUE(GameSaveStore.snapshots.empty());
  EXPECT_EQ(GameVariables.GetNumber(kVar0 + 7), 1);  // not before the next frame
  game.RunFrames(1);
  EXPECT_EQ(GameVariables.GetNumber(kVar0 + 7), 70);
  EXPECT_EQ(GameVariables.GetString(VARID_STRING_BASE + 1), "kept \"text\"");
  EXPECT_EQ(GameScreen.tone[0], 50);
  EXPECT_EQ(GameScreen.messagePrefix, "pre");
  EXPECT_EQ(GameScreen.partyMembers, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(GamePlayer.x, 6);
  EXPECT_EQ(GamePlayer.y, 4);
  EXPECT_EQ(VariableDatabase.GetTypeCount(), types);
  EXPECT_EQ(GameScreen.currentSaveNumber, 1);
  EXPECT_EQ(ScreenRecordOf(GameVariables), &GameScreen);
}

}  // namespace
}  // namespace save_test

#include "presentation/font_table.h"
#include "savedata/live_load.h"
#include "sound/game_sound.h"

namespace save_test {
namespace {

// Faces the fake kit has installed.
bool FaceInstalled(const char* face) { return std::string(face) == "Saved Face" || std::string(face) == "Entry Face"; }

// The font faces a save asked for come back with their states, the queued
// sound effects of the game that was running are dropped, and the window
// title is written afresh for the loaded game.
TEST(LiveLoad, RestoresFontFacesDropsQueuedEffectsAndRebuildsTheTitle) {
  HeadlessGame game(script::Game({}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(1);
  FontTableKitCalls calls = KitFontTableCalls();
  calls.faceExists = [](const char* face, int) { return FaceInstalled(face) ? 1 : 0; };
  SetFontTableKitCalls(calls);
  SetGameFontFace(0, "Saved Face");
  SetGameFontFace(2, "Missing Face");
  SetGameFontFace(4, "Entry Face");
  ASSERT_TRUE(SaveGameToFile(1, SAVE_DEFAULT_NAME));

  for (int slot = 0; slot < FONT_TABLE_FACE_SLOTS; ++slot) SetGameFontFace(slot, "");
  GameSound.seQueueHandles = {7};
  GameSound.seQueueDelays = {3};
  GameSound.seQueueIds = {0};
  GameSystem.debugInfoMode = 1;
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Live, SAVE_DEFAULT_NAME));
  ASSERT_TRUE(ApplyPendingLiveLoad());

  struct Row {
    int slot;
    const char* requested;
    int status;
  };
  for (const Row r : {Row{0, "Saved Face", 1}, Row{1, "", 0}, Row{2, "Missing Face", -1}, Row{3, "", 0},
                      Row{4, "Entry Face", 1}}) {
    SCOPED_TRACE(r.slot);
    EXPECT_EQ(GameScreen.fontFaces[static_cast<size_t>(r.slot)], r.requested);
    EXPECT_EQ(GameScreen.fontSlotStatus[static_cast<size_t>(r.slot)], r.status);
  }
  EXPECT_EQ(GameFontTable.gameFaces[0], "Saved Face");
  EXPECT_EQ(GameScreen.textEntryFace, "Entry Face");
  EXPECT_TRUE(GameSound.seQueueHandles.empty());
  EXPECT_TRUE(GameSound.seQueueDelays.empty());
  EXPECT_TRUE(GameSound.seQueueIds.empty());
  EXPECT_EQ(GameSystem.debugInfoMode, -10);
}

// The player's own shadow number is not in the player section: the loaded
// game gives it from the screen record's, before any frame runs.
TEST(LiveLoad, GivesThePlayerTheSavedShadowNumber) {
  HeadlessGame game(script::Game({}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(1);
  GameScreen.heroShadow = 7;
  ASSERT_TRUE(SaveGameToFile(1, SAVE_DEFAULT_NAME));
  GameScreen.heroShadow = 3;
  GamePlayer.contactRange[0] = 3;
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Live, SAVE_DEFAULT_NAME));
  ASSERT_TRUE(ApplyPendingLiveLoad());
  EXPECT_EQ(GameScreen.heroShadow, 7);
  EXPECT_EQ(GamePlayer.contactRange[0], 7);
}

}  // namespace
}  // namespace save_test
