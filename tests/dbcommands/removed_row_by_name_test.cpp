// An inventory kept as rows of a variable-database type, its items looked up
// by name after one of them was taken out: the name of a removed row still
// resolves (to row -1) instead of counting as unknown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "support/game_harness.h"
#include "support/recorded_reports.h"

namespace {

using nlohmann::json;
using script::Command;

constexpr int32_t kInvV = VARID_NORMAL_BASE;
constexpr int32_t kInvRead = 1 << 12, kInvRemove = 1 << 12;
constexpr int32_t kInvTypeByName = 1 << 16, kInvRowByName = 1 << 17;
constexpr int32_t kInvNameLiteral = -3;

// "Bag" with rows Apple, Bread, Cheese (one number item, Count).
json InventoryGame(std::vector<json> commands) {
  json game = script::Game({script::AutoStartOnce(std::move(commands))});
  game["files"].push_back(
      {{"path", "Data/BasicData/CDataBase"},
       {"format", "database"},
       {"types", json::array({{{"name", "Bag"},
                               {"items", json::array({json{{"name", "Count"}, {"kind", "number"}, {"default", 4}}})},
                               {"rows", json::array({json{{"name", "Apple"}}, json{{"name", "Bread"}},
                                                     json{{"name", "Cheese"}}})}}})}});
  return game;
}

// The row number of the named item, into a variable.
json RowOf(const std::string& item, int32_t variable) {
  return Command(250, {0, 0, kInvNameLiteral, kInvRead | kInvTypeByName | kInvRowByName, variable}, 0,
                 {"", "Bag", item, ""});
}

// Run once compiled and once with the compilation switched off.
class RemovedRowByName : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) setenv("VESK_COMPILE", "0", 1);
  }
  void TearDown() override { unsetenv("VESK_COMPILE"); }
};

TEST_P(RemovedRowByName, RemovedItemReadsAsRowMinusOneWithoutReport) {
  HeadlessGame game(InventoryGame({
      // Bread eaten: its row taken out by name.
      Command(252, {0, 0, 0, kInvRemove | kInvTypeByName | kInvRowByName, 1}, 0, {"", "Bag", "Bread", ""}),
      RowOf("Bread", kInvV + 1),
      RowOf("Cheese", kInvV + 2),
      // A cell of the removed row: its row is negative, reported, the variable kept.
      Command(250, {0, 0, 0, kInvRead | kInvTypeByName | kInvRowByName, kInvV + 3}, 0, {"", "Bag", "Bread", ""}),
      // A name the bag never held: reported, the variable kept.
      RowOf("Durian", kInvV + 4),
  }));
  ASSERT_TRUE(game.Start());
  for (int32_t v : {1, 2, 3, 4}) GameVariables.SetNumber(kInvV + v, 99);
  RecordErrorReports();
  game.RunFrames(2);
  EXPECT_EQ(game.Number(kInvV + 1), -1);
  EXPECT_EQ(game.Number(kInvV + 2), 1);
  EXPECT_EQ(game.Number(kInvV + 3), 99);
  EXPECT_EQ(game.Number(kInvV + 4), 99);
  std::vector<std::string> firstLines;
  for (const RecordedReport& r : RecordedReports()) firstLines.push_back(r.line1);
  ASSERT_EQ(firstLines.size(), 2u);
  EXPECT_NE(firstLines[0].find("-1"), std::string::npos) << firstLines[0];   // the negative row
  EXPECT_EQ(RecordedReports()[1].line2, "Durian");                            // the unknown name
}

INSTANTIATE_TEST_SUITE_P(CompiledAndPlain, RemovedRowByName, ::testing::Bool());

}  // namespace
