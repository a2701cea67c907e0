// Compiled common events after the variable store and the databases are
// replaced: a live load makes every record afresh, and the compiled cells
// must reach the new ones (stale ones would write into freed memory).
#include "compile/compile_fixture.h"

#include "savedata/save_store.h"
#include "support/game_harness.h"

namespace compile_test {
namespace {

using nlohmann::json;

TEST(CompiledCells, ReachTheNewRecordsAfterALiveLoad) {
  // Parallel, always: V0 += 1, V1 = V0, and variable-database type 0 row 0
  // item 0 += 1, every frame.
  const json counter{
      {"name", "counter"},
      {"trigger", 3},
      {"commands", json::array({script::SetVariable(V, 1, 0, 1), script::SetVariable(V + 1, V),
                                script::Command(CMD_DATABASE, {0, 0, 0, 1 << 4, 1}),
                                script::Command(CMD_DATABASE, {0, 0, 0, 1 << 12, V + 2})})}};
  json game = script::Game({counter});
  game["files"].push_back(json{
      {"path", "Data/BasicData/CDataBase"},
      {"format", "database"},
      {"types", json::array({json{{"name", "Count"},
                                  {"items", json::array({json{{"name", "n"}, {"kind", "number"}}})},
                                  {"row_count", 1}}})}});
  HeadlessGame run(game);
  ASSERT_TRUE(run.Start());
  run.RunFrames(3);
  ASSERT_NE(CommonEventList[0].commands[0].Code(), CMD_SET_VARIABLE);  // compiled
  ASSERT_NE(CommonEventList[0].commands[2].Code(), CMD_DATABASE);
  ASSERT_TRUE(SaveGameToFile(1, SAVE_DEFAULT_NAME));
  const int32_t saved = run.Number(V);
  run.RunFrames(3);
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Live, SAVE_DEFAULT_NAME));
  run.RunFrames(1);
  // The load read the common events again and compiled them against the new records.
  EXPECT_NE(CommonEventList[0].commands[0].Code(), CMD_SET_VARIABLE);
  EXPECT_NE(CommonEventList[0].commands[2].Code(), CMD_DATABASE);
  const int32_t loaded = run.Number(V);
  EXPECT_LE(loaded, saved + 1);  // the saved count, not the one before the load
  run.RunFrames(4);
  EXPECT_EQ(run.Number(V), loaded + 4);
  EXPECT_EQ(run.Number(V + 1), run.Number(V));
  EXPECT_EQ(run.Number(V + 2), run.Number(V));  // the database cell counted with it
}

}  // namespace
}  // namespace compile_test
