// A shop as a game builds it: wares and prices read from the user database by
// name, bought items inserted as rows of a variable-database type and
// exported as CSV; run in a common event compiled and uncompiled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/common_event.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;
using script::Command;

constexpr int32_t V = VARID_NORMAL_BASE;
constexpr int32_t S = VARID_STRING_BASE;
// Flags of the database commands' fifth argument.
constexpr int32_t kRead = 1 << 12, kUserDb = 2 << 8, kText = 2;
constexpr int32_t kTypeByName = 1 << 16, kRowByName = 1 << 17, kItemByName = 1 << 18;
constexpr int32_t kInsert = 0, kRemove = 1 << 12, kImport = 0, kExport = 1 << 12;

json Item(const std::string& name, const std::string& kind) { return json{{"name", name}, {"kind", kind}}; }

json Ware(const std::string& name, int price) {
  return json{{"name", name}, {"values", json::array({name, price})}};
}

// The user database holds the wares, the variable database a "Bought" type
// that starts with `boughtRows` unnamed rows.
json ShopGame(std::vector<json> commands, int boughtRows) {
  json game = script::Game({script::AutoStartOnce(std::move(commands))});
  game["files"].push_back(
      {{"path", "Data/BasicData/DataBase"},
       {"format", "database"},
       {"types", json::array({{{"name", "Wares"},
                               {"items", json::array({Item("Name", "string"), Item("Price", "number")})},
                               {"rows", json::array({Ware("Herb", 5), Ware("Rope", 12), Ware("Lamp", 30)})}}})}});
  game["files"].push_back({{"path", "Data/BasicData/CDataBase"},
                           {"format", "database"},
                           {"types", json::array({{{"name", "Bought"},
                                                   {"items", json::array({Item("Item", "string"), Item("Paid", "number")})},
                                                   {"row_count", boughtRows}}})}});
  return game;
}

// Runs the game once compiled and once with the compilation switched off.
class ShopByName : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) setenv("VESK_COMPILE", "0", 1);
  }
  void TearDown() override { unsetenv("VESK_COMPILE"); }
};

// How many commands of common event 0 run in the compiled database form.
int CompiledDatabaseCommands() {
  int n = 0;
  for (const Data_EventCommand& c : CommonEventList[0].commands)
    n += c.Code() == CMD_X_DATABASE || c.Code() == CMD_X_DATABASE + 1;
  return n;
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_P(ShopByName, PricesByNameInsertsAndExport) {
  HeadlessGame game(ShopGame(
      {
          // The price of the row named "Rope": four texts (the first unused), type, row and item by name.
          Command(250, {0, 0, 0, kRead | kUserDb | kTypeByName | kRowByName | kItemByName, V + 1}, 0,
                  {"", "Wares", "Rope", "Price"}),
          // The same with the item by number.
          Command(250, {0, 0, 1, kRead | kUserDb | kTypeByName | kRowByName, V + 2}, 0, {"", "Wares", "Lamp", ""}),
          // Fewer than four texts: no name is looked up, the literal numbers count (type 0, row 2).
          Command(250, {0, 2, 1, kRead | kUserDb | kTypeByName | kRowByName, V + 3}, 0, {"", "Wares", "Rope"}),
          // The row's name (-3) for a row by number.
          Command(250, {0, 1, -3, kRead | kUserDb, S + 1}),
          // Two purchases, each appended: the row count (-1), an insert there, its texts and price.
          Command(250, {0, -1, 0, kRead | kTypeByName, V + 10}, 0, {"", "Bought", "", ""}),
          Command(252, {0, V + 10, 0, kInsert | kTypeByName, 1}, 0, {"", "Bought", "", ""}),
          Command(250, {0, V + 10, 0, kText | kTypeByName | kItemByName, 0}, 0, {"Rope", "Bought", "", "Item"}),
          Command(250, {0, V + 10, 1, kTypeByName, V + 1}, 0, {"", "Bought", "", ""}),
          Command(250, {0, -1, 0, kRead | kTypeByName, V + 10}, 0, {"", "Bought", "", ""}),
          Command(252, {0, V + 10, 0, kInsert | kTypeByName, 1}, 0, {"", "Bought", "", ""}),
          Command(250, {0, V + 10, 0, kText | kTypeByName | kItemByName, 0}, 0, {"Lamp", "Bought", "", "Item"}),
          Command(250, {0, V + 10, 1, kTypeByName, V + 2}, 0, {"", "Bought", "", ""}),
          Command(250, {0, -1, 0, kRead | kTypeByName, V + 11}, 0, {"", "Bought", "", ""}),
          // Every row of the type, at most 100.
          Command(251, {0, 0, 0, kExport | kTypeByName, 100}, 0, {"Save/inventory.csv", "Bought", "", ""}),
          // Both rows removed, then read back from the file into the empty type, which grows for them.
          Command(252, {0, 0, 0, kRemove | kTypeByName, 100}, 0, {"", "Bought", "", ""}),
          Command(250, {0, -1, 0, kRead | kTypeByName, V + 12}, 0, {"", "Bought", "", ""}),
          Command(251, {0, 0, 0, kImport | kTypeByName, 100}, 0, {"Save/inventory.csv", "Bought", "", ""}),
          Command(250, {0, -1, 0, kRead | kTypeByName, V + 13}, 0, {"", "Bought", "", ""}),
          Command(250, {0, 1, 1, kRead, V + 14}),
          Command(250, {0, 0, 0, kRead, S + 3}),
      },
      0));
  ASSERT_TRUE(game.Start());
  // The reads and writes by number, and those whose names the compilation resolved, run compiled.
  EXPECT_EQ(CompiledDatabaseCommands() > 0, GetParam());
  game.RunFrames(3);
  EXPECT_EQ(game.Number(V + 1), 12);
  EXPECT_EQ(game.Number(V + 2), 30);
  EXPECT_EQ(game.Number(V + 3), 30);
  EXPECT_EQ(game.String(S + 1), "Rope");
  EXPECT_EQ(game.Number(V + 11), 2);
  const std::vector<std::string> lines = Lines(game.folder().path() / "Save/inventory.csv");
  ASSERT_EQ(lines.size(), 3u);  // the item names, then one line per row
  EXPECT_NE(lines[1].find("Rope"), std::string::npos);
  EXPECT_NE(lines[1].find("12"), std::string::npos);
  EXPECT_NE(lines[2].find("Lamp"), std::string::npos);
  EXPECT_NE(lines[2].find("30"), std::string::npos);
  EXPECT_EQ(game.Number(V + 12), 0);
  EXPECT_EQ(game.Number(V + 13), 2);
  EXPECT_EQ(game.Number(V + 14), 30);
  EXPECT_EQ(game.String(S + 3), "Rope");
}

TEST_P(ShopByName, ExportListsEveryRowTheTypeHolds) {
  // The export writes every row up to the count asked for, also rows the type
  // started with and rows an insert past the end makes first.
  struct Case {
    const char* what;
    int startRows;
    std::vector<int32_t> insertAt;
    size_t rows;
  };
  const Case cases[] = {
      {"an empty type, two inserts", 0, {0, 0}, 2},
      {"eight rows to start with, two inserts", 8, {0, 0}, 10},
      {"an insert at row 8 of an empty type grows it to 8 rows first", 0, {8, 9}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<json> commands;
    for (int32_t row : c.insertAt)
      commands.push_back(Command(252, {0, row, 0, kInsert | kTypeByName, 1}, 0, {"", "Bought", "", ""}));
    commands.push_back(
        Command(251, {0, 0, 0, kExport | kTypeByName, 100}, 0, {"Save/inventory.csv", "Bought", "", ""}));
    HeadlessGame game(ShopGame(commands, c.startRows));
    ASSERT_TRUE(game.Start());
    game.RunFrames(3);
    EXPECT_EQ(Lines(game.folder().path() / "Save/inventory.csv").size(), c.rows + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(CompiledAndPlain, ShopByName, ::testing::Bool());

}  // namespace
