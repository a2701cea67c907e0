// One game run by vesk-game twice, with its common events compiled and with
// VESK_COMPILE=0: loops, conditions, calculations, database cells by a moving
// row, row inserts and a CSV export read back leave the same variables.
#include "compile/compile_fixture.h"

#include <algorithm>

#include "dbcommands/db_command_fixture.h"
#include "support/game_harness.h"

namespace compile_test {
namespace {

using nlohmann::json;
using script::Command;
using script::SetVariable;

constexpr int32_t kReadFlag = 1 << 12;
constexpr int32_t kCsvImport = 0 << 12, kCsvExport = 1 << 12;
constexpr int32_t kGreaterThan = 0x10, kAddAssign = 1, kAddCalc = 0;

json CommonEvents() {
  const int32_t count = V, over = V + 1, row = V + 2, sum = V + 3, rows = V + 4, copy = V + 5, i = V + 6;
  const json body = json::array({
      Command(CMD_LOOP_COUNT, {40}),
      SetVariable(count, 3, 0, kAddAssign, kAddCalc, 0, 1),
      Command(CMD_CONDITION_NUMBER, {1, count, 60, kGreaterThan}, 1),
      Command(CMD_CASE, {1}, 1),
      SetVariable(over, 1, 0, kAddAssign, kAddCalc, 0, 2),
      Command(CMD_BRANCH_END, {}, 1),
      // Bag row `row`, item Count += count: rows past the end are made.
      Command(CMD_DATABASE, {0, row, 0, 1 << 4, count}, 1),
      SetVariable(row, 1, 0, kAddAssign, kAddCalc, 0, 1),
      Command(CMD_LOOP_END, {}),
      // Two rows inserted in front move every row written above.
      Command(CMD_DATABASE_INSERT_REMOVE, {0, 0, 0, 0, 2}),
      Command(CMD_DATABASE, {0, -1, 0, kReadFlag, rows}),
      SetVariable(i, 0),
      Command(CMD_LOOP_COUNT, {42}),
      Command(CMD_DATABASE, {0, i, 0, kReadFlag | (1 << 4), sum}, 1),
      SetVariable(i, 1, 0, kAddAssign, kAddCalc, 0, 1),
      Command(CMD_LOOP_END, {}),
      Command(CMD_DATABASE_CSV, {0, 0, 0, kCsvExport, 50}, 0, {"Save/bag.csv"}),
      Command(CMD_DATABASE_CSV, {1, 0, 0, kCsvImport, 50}, 0, {"Save/bag.csv"}),
      Command(CMD_DATABASE, {1, 7, 0, kReadFlag, copy}),
  });
  std::vector<json> commands(body.begin(), body.end());
  return script::AutoStartOnce(commands);
}

json CompareGame() {
  json game = dbcmd_test::DatabaseGame();
  // The builder's own system database: it holds the start map and position.
  json& files = game["files"];
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const json& f) { return f["path"] == "Data/BasicData/SysDataBase"; }),
              files.end());
  for (json& f : game["files"])
    if (f["path"] == "Data/BasicData/CommonEvent.dat") f["events"] = json::array({CommonEvents()});
  // The Log type gets the Bag's items so that the CSV reads back into it.
  for (json& f : game["files"])
    if (f["path"] == "Data/BasicData/CDataBase")
      f["types"][1]["items"] = f["types"][0]["items"];
  return game;
}

TEST(CompiledRun, SameVariablesWithAndWithoutCompilation) {
  TempFolder folder;
  BuildGameFolder(CompareGame(), folder.path());
  const GameRunResult compiled = RunGameBinary(folder.path(), 8, {{"VESK_COMPILE", std::nullopt}});
  ASSERT_EQ(compiled.process.exitCode, 0) << compiled.process.output;
  ASSERT_TRUE(compiled.dumpRead) << compiled.process.output;
  const GameRunResult plain = RunGameBinary(folder.path(), 8, {{"VESK_COMPILE", "0"}});
  ASSERT_EQ(plain.process.exitCode, 0) << plain.process.output;
  ASSERT_TRUE(plain.dumpRead) << plain.process.output;
  EXPECT_EQ(compiled.variables, plain.variables);
  ASSERT_EQ(compiled.variables.count(V + 5), 1u) << compiled.process.output;
  // The run did its work: 40 additions of 3, 20 of them past 60, 42 rows, the copy read back.
  EXPECT_EQ(compiled.variables.at(V), "120");
  EXPECT_EQ(compiled.variables.at(V + 1), "20");
  EXPECT_EQ(compiled.variables.at(V + 4), "42");
  EXPECT_GT(std::stoll(compiled.variables.at(V + 3)), 3 * (40 * 41 / 2));
  EXPECT_NE(compiled.variables.at(V + 5), "0");
}

}  // namespace
}  // namespace compile_test
