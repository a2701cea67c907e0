// A started game with three small databases, and database commands (250,
// 251, 252) run one at a time on its main interpreter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamedata/database.h"
#include "gamedata/event_command.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "shell/error_overlay.h"
#include "support/game_harness.h"

namespace dbcmd_test {

using nlohmann::json;

constexpr int32_t V10 = 2000010;  // a numeric variable
constexpr int32_t V11 = 2000011;
constexpr int32_t S0 = 3000000;  // string variables
constexpr int32_t S1 = 3000001;
constexpr int32_t CDB = 1100000000, SDB = 1300000000, UDB = 1000000000;

// Flags of args[4].
constexpr int32_t Dir(int32_t d) { return d; }
constexpr int32_t Op(int32_t o) { return o << 4; }
constexpr int32_t Db(int32_t d) { return d << 8; }
constexpr int32_t Mode(int32_t m) { return m << 12; }
// The CSV command's two directions.
constexpr int32_t IMPORT = Mode(0), EXPORT = Mode(1);
constexpr int32_t TYPE_BY_NAME = 1 << 16, DATA_BY_NAME = 1 << 17, ITEM_BY_NAME = 1 << 18;
constexpr int32_t READ = 1 << 12;

inline json Item(const std::string& name, const std::string& kind, int32_t def = 0) {
  json item{{"name", name}, {"kind", kind}};
  if (kind == "number") item["default"] = def;
  return item;
}

inline json Database(const std::string& path, json types) {
  return json{{"path", path}, {"format", "database"}, {"types", std::move(types)}};
}

// Variable database: "Bag" (Count 5 by default, Label, Slot\d[10]) with rows
// Apple, Bread, Cheese; "Log" (one string item) with two rows.
// System database: type 2 holds 15 rows. User database: "Shop" with Potion and Ether.
inline json DatabaseGame() {
  json game = script::Game({json{{"name", "idle"}, {"commands", json::array()}}});
  game["files"].push_back(Database(
      "Data/BasicData/CDataBase",
      json::array({json{{"name", "Bag"},
                        {"items", json::array({Item("Count", "number", 5), Item("Label", "string"),
                                               Item("Slot\\d[10]", "number")})},
                        {"rows", json::array({json{{"name", "Apple"}}, json{{"name", "Bread"}},
                                              json{{"name", "Cheese"}}})}},
                   json{{"name", "Log"}, {"items", json::array({Item("Line", "string")})}, {"row_count", 2}}})));
  json systemTypes =
      json::array({json{{"name", "S0"}, {"items", json::array({Item("A", "number")})}, {"row_count", 1}},
                   json{{"name", "S1"}, {"items", json::array({Item("A", "number")})}, {"row_count", 12}},
                   json{{"name", "Sounds"}, {"items", json::array({Item("A", "number")})}, {"row_count", 15}}});
  // Types 14 to 23 size the variable arrays.
  for (int t = 3; t < 24; ++t)
    systemTypes.push_back(json{{"name", "T" + std::to_string(t)}, {"items", json::array({Item("A", "number")})}, {"row_count", 20}});
  game["files"].push_back(Database("Data/BasicData/SysDataBase", systemTypes));
  game["files"].push_back(
      Database("Data/BasicData/DataBase",
               json::array({json{{"name", "Shop"},
                                 {"items", json::array({Item("Name", "string"), Item("Price", "number")})},
                                 {"rows", json::array({json{{"name", "Potion"}, {"values", {"Potion", 10}}},
                                                       json{{"name", "Ether"}, {"values", {"Ether", 30}}}})}}})));
  return game;
}

class DbCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(DatabaseGame());
    ASSERT_TRUE(game_->Start());
    ASSERT_EQ(game_->RunFrames(1), 1);
  }
  void TearDown() override { game_.reset(); }

  // Runs one command on the main interpreter, as the dispatcher would; the
  // last report is cleared first.
  void Run(int32_t code, std::vector<int32_t> args, std::vector<std::string> strings = {}) {
    command_ = Data_EventCommand();
    command_.args = {code};
    for (int32_t a : args) command_.args.push_back(a);
    for (auto& s : strings) command_.MutableStrings().push_back(s);
    GameErrorContext.lastErrorText.clear();
    GameSystem.gameState = 1;  // reports are shown only while the game runs
    Game_Interpreter& in = MainInterpreter();
    in.currentCommand = &command_;
    GetCommandHandler(code)(in);
  }
  int32_t Get(int32_t id) { return GameVariables.GetNumber(id); }
  std::string Str(int32_t id) { return GameVariables.GetString(id); }
  void Put(int32_t id, int32_t v) { GameVariables.SetNumber(id, v); }
  void PutStr(int32_t id, const std::string& s) { GameVariables.SetString(id, s); }
  std::string LastError() { return GameErrorContext.lastErrorText; }

  std::unique_ptr<HeadlessGame> game_;
  Data_EventCommand command_;
};

}  // namespace dbcmd_test
