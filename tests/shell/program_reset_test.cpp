// The reset after a real game run: every record the game changed is back at
// its program-load value, so a global missing from the reset shows here and
// not as a test that fails only after another one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gamedata/database.h"
#include "gamedata/save_data_buffer.h"
#include "interpreter/variables.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "platform/kit_input.h"
#include "presentation/game_screen.h"
#include "presentation/picture_list.h"
#include "savedata/picture_section.h"
#include "savedata/save_store.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"

namespace {

// The record as its save section writes it: the bytes stand in for an
// equality the records do not have.
template <class Write>
std::vector<uint8_t> SectionBytes(Write write) {
  SaveDataBuffer b;
  b.BeginMeasure();
  write(b);
  const int32_t size = b.position;
  b.BeginWrite(size);
  write(b);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + size);
}

// Each main record of a game, written out.
struct RecordBytes {
  std::vector<uint8_t> screen, map, player, variables, pictures, replay, database;
};

RecordBytes LiveRecords() {
  RecordBytes r;
  r.screen = SectionBytes([](SaveDataBuffer& b) { GameScreen.WriteSave(b); });
  r.map = SectionBytes([](SaveDataBuffer& b) { GameMap.WriteSave(b); });
  r.player = SectionBytes([](SaveDataBuffer& b) { GamePlayer.WriteSave(b); });
  r.variables = SectionBytes([](SaveDataBuffer& b) { GameVariables.WriteSave(b); });
  r.pictures = SectionBytes([](SaveDataBuffer& b) { WritePictureSection(GamePictureList, b); });
  r.replay = SectionBytes([](SaveDataBuffer& b) { GameReplay.WriteSave(b); });
  r.database = SectionBytes([](SaveDataBuffer& b) { VariableDatabase.WriteSave(b); });
  return r;
}

RecordBytes FreshRecords() {
  RecordBytes r;
  const Game_Screen screen;
  r.screen = SectionBytes([&](SaveDataBuffer& b) { screen.WriteSave(b); });
  const Game_Map map;
  r.map = SectionBytes([&](SaveDataBuffer& b) { map.WriteSave(b); });
  const Game_Player player;
  r.player = SectionBytes([&](SaveDataBuffer& b) { player.WriteSave(b); });
  Game_Variables variables(false);
  variables.screen = &GameScreen;
  r.variables = SectionBytes([&](SaveDataBuffer& b) { variables.WriteSave(b); });
  const Game_PictureList pictures;
  r.pictures = SectionBytes([&](SaveDataBuffer& b) { WritePictureSection(pictures, b); });
  const Game_Replay replay{Game_Replay::AtProgramLoad{}};
  r.replay = SectionBytes([&](SaveDataBuffer& b) { replay.WriteSave(b); });
  Data_Database database;
  database.kind = DB_KIND_VARIABLE;
  r.database = SectionBytes([&](SaveDataBuffer& b) { database.WriteSave(b); });
  return r;
}

TEST(ProgramReset, PutsEveryRecordAGameRunChangedBackToProgramLoad) {
  {
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
    ASSERT_TRUE(in);
    HeadlessGame game(nlohmann::json::parse(in));
    ASSERT_TRUE(game.Start());
    std::string error;
    ASSERT_TRUE(LoadKitInputScriptFile(std::string(VESK_SOURCE_DIR) + "/samples/walk.input", &error)) << error;
    game.RunFrames(400);
    // The walk got far enough to change the records compared below.
    ASSERT_NE(LiveRecords().variables, FreshRecords().variables);
    ASSERT_NE(LiveRecords().map, FreshRecords().map);
    ASSERT_FALSE(GameSystem == Game_System());
  }  // the game's end resets the program

  const RecordBytes live = LiveRecords();
  const RecordBytes fresh = FreshRecords();
  EXPECT_EQ(live.screen, fresh.screen);
  EXPECT_EQ(live.map, fresh.map);
  EXPECT_EQ(live.player, fresh.player);
  EXPECT_EQ(live.variables, fresh.variables);
  EXPECT_EQ(live.pictures, fresh.pictures);
  EXPECT_EQ(live.replay, fresh.replay);
  EXPECT_EQ(live.database, fresh.database);
  EXPECT_TRUE(GameSaveStore.snapshots.empty());
  EXPECT_TRUE(GameSaveStore.loaded.empty());
  EXPECT_TRUE(GameSaveStore.missing.empty());
  EXPECT_TRUE(GameSaveStore.pending.empty());
  EXPECT_EQ(GameSaveStore.currentFileName, "");

  // The system record has no save section: it is compared field by field, a
  // group at a time so that a failure names the group.
  const Game_System freshSystem;
  EXPECT_TRUE(GameSystem.message == freshSystem.message);
  EXPECT_TRUE(GameSystem.choice == freshSystem.choice);
  EXPECT_TRUE(GameSystem.transfer == freshSystem.transfer);
  EXPECT_TRUE(GameSystem.transition == freshSystem.transition);
  EXPECT_TRUE(GameSystem.frame == freshSystem.frame);
  EXPECT_TRUE(GameSystem.sound == freshSystem.sound);
  EXPECT_TRUE(GameSystem.mapView == freshSystem.mapView);
  EXPECT_TRUE(GameSystem.cursor == freshSystem.cursor);
  EXPECT_TRUE(GameSystem.clock == freshSystem.clock);
  EXPECT_TRUE(GameSystem == freshSystem);  // and the fields of no group
}

}  // namespace
