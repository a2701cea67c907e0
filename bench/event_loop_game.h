// What the interpreter benchmarks share: a headless game whose common event
// 0 runs an add / add / compare / branch loop of about 1,000,000 commands a
// frame (six commands a pass), plain, compiled, or compiled with its sum kept
// in a variable-database cell (the database command instead of the first add).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "commands/command_registry.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "shell/game_reset.h"
#include "shell/game_wiring.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"

namespace eventloop {

constexpr int32_t V = VARID_NORMAL_BASE;
constexpr int kCommandsPerIteration = 6;
constexpr int kIterationsPerFrame = 1000000 / kCommandsPerIteration;
constexpr int kFrames = 10;
constexpr int32_t kAdd = 1 << 8;  // set-variable's assignment +=

enum Form { kPlain = 0, kCompiled = 1, kCompiledDatabase = 2 };

inline Data_EventCommand Cmd(int32_t code, std::initializer_list<int32_t> args, int indent) {
  Data_EventCommand c;
  c.args.assign(1, code);
  for (int32_t a : args) c.args.push_back(a);
  c.indent = static_cast<uint8_t>(indent);
  return c;
}

// Variable database type 0: one row of one number item, which takes the sum.
inline void SetUpVariableDatabase() {
  VariableDatabase.kind = DB_KIND_VARIABLE;
  VariableDatabase.EnsureTypeCount(1);
  VariableDatabase.types[0].itemCodes = {1000};
  VariableDatabase.ResizeType(0, 1);
}

inline void SetUpGame(Form form) {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
  InitKit();
  RegisterAllCommandHandlers();
  SystemDatabase.kind = DB_KIND_SYSTEM;
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(14, 100);
  CommonEventList = Data_CommonEventList();
  // (v0 = 0 before each frame) loop { v1 += v0; v0 += 1; if v0 >= N { break } }
  CommonEventList[0].commands = {
      Cmd(CMD_LOOP, {}, 0),
      Cmd(CMD_SET_VARIABLE, {V + 1, V + 0, 0, kAdd}, 1),
      Cmd(CMD_SET_VARIABLE, {V + 0, 1, 0, kAdd}, 1),
      Cmd(CMD_CONDITION_NUMBER, {1, V + 0, kIterationsPerFrame, 0x10 | 1}, 1),
      Cmd(CMD_CASE, {1}, 1),
      Cmd(CMD_BREAK_LOOP, {}, 2),
      Cmd(CMD_BRANCH_END, {}, 1),
      Cmd(CMD_LOOP_END, {}, 0),
      Cmd(CMD_END_OF_LIST, {}, 0),
  };
  if (form == kCompiledDatabase) {
    SetUpVariableDatabase();
    CommonEventList[0].commands[1] = Cmd(CMD_DATABASE, {0, 0, 0, 1 << 4, V + 0}, 1);
  }
  GameVariables = Game_Variables();
  TestPlayMode = 0;
  if (form != kPlain) CompileCommonEvents();
  MainInterpreter().Start(true);
  GameSystem.gameState = 1;
  FramesPerTick = 1;
}

// Runs the loop for kFrames frames from v0 = 0; returns the commands run.
inline int64_t RunLoopFrames() {
  int64_t commands = 0;
  for (int f = 0; f < kFrames; ++f) {
    GameVariables.SetNumber(V + 0, 0);
    GameSystem.reservedCommonEvent = 0;
    GameSystem.frame.commandCount = 0;
    MainInterpreter().Update();
    commands += GameSystem.frame.commandCount;
  }
  return commands;
}

}  // namespace eventloop
