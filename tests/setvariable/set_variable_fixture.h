// A started game that runs nothing, with commands of code 121 (set variable)
// and 124 (variable plus) run one at a time on its main interpreter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/set_variable.h"
#include "gamedata/event_command.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "shell/error_overlay.h"
#include "support/game_harness.h"

namespace setvar_test {

using nlohmann::json;

constexpr int32_t V10 = 2000010;  // the usual target
constexpr int32_t S0 = 3000000;

// Its variable database has one type of two number items (defaults 50 and 0)
// and three rows.
inline json QuietGame() {
  json game = script::Game({json{{"name", "idle"}, {"commands", json::array()}}});
  game["files"].push_back(
      json{{"path", "Data/BasicData/CDataBase"},
           {"format", "database"},
           {"types", json::array({json{{"name", "Stats"},
                                       {"items", json::array({json{{"name", "HP"}, {"kind", "number"}, {"default", 50}},
                                                              json{{"name", "MP"}, {"kind", "number"}}})},
                                       {"row_count", 3}}})}});
  return game;
}

// The quiet game with a user database of one type, of one item, of `rows` rows.
inline json QuietGameWithUserType(const char* type, const char* item, const char* kind, int rows) {
  json game = QuietGame();
  game["files"].push_back(
      json{{"path", "Data/BasicData/DataBase"},
           {"format", "database"},
           {"types", json::array({json{{"name", type},
                                       {"items", json::array({json{{"name", item}, {"kind", kind}}})},
                                       {"row_count", rows}}})}});
  return game;
}

class SetVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(QuietGame());
    ASSERT_TRUE(game_->Start());
    ASSERT_EQ(game_->RunFrames(1), 1);
  }
  void TearDown() override { game_.reset(); }

  // Runs one command on the main interpreter, as the dispatcher would.
  bool Run(int32_t code, std::vector<int32_t> args) {
    command_ = Data_EventCommand();
    command_.args = {code};
    for (int32_t a : args) command_.args.push_back(a);
    Game_Interpreter& in = MainInterpreter();
    in.currentCommand = &command_;
    return code == 121 ? ExecSetVariable(in) : ExecSetVariablePlus(in);
  }
  int32_t Get(int32_t id) { return GameVariables.GetNumber(id); }
  void Put(int32_t id, int32_t v) { GameVariables.SetNumber(id, v); }
  std::string LastError() { return GameErrorContext.lastErrorText; }

  std::unique_ptr<HeadlessGame> game_;
  Data_EventCommand command_;
};

}  // namespace setvar_test
