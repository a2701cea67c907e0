// A headless interpreter over common events built in memory: fresh globals,
// a system database that gives 100 normal variables, and a stand-in for the
// set-variable command so that scripts can count.
#pragma once

#include "shell/game_reset.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/game_files.h"
#include "interpreter/common_event_names.h"
#include "interpreter/common_event_runner.h"
#include "mapworld/game_map.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/screen_record_handle.h"
#include "shell/error_overlay.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"
#include "shell/startup.h"
#include "support/temp_folder.h"

namespace interp_test {

constexpr int32_t V = VARID_NORMAL_BASE;  // normal variable 0
constexpr int32_t S = VARID_STRING_BASE;  // string variable 0
constexpr int32_t kSelf = VARID_THIS_COMMON_SELF;  // this common event's self cell 0
inline int32_t kThisCommon(int cell) { return VARID_THIS_COMMON_SELF + cell; }

// A catalogue text formatted as the program formats its reports.
inline std::string Format(const char* key, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, key);
  std::vsnprintf(buffer, sizeof buffer, TranslateText(key), args);
  va_end(args);
  return buffer;
}

inline Data_EventCommand Cmd(int32_t code, std::initializer_list<int32_t> args = {}, int indent = 0,
                             std::vector<std::string> strings = {}) {
  Data_EventCommand c;
  c.args.assign(1, code);
  for (int32_t a : args) c.args.push_back(a);
  c.indent = static_cast<uint8_t>(static_cast<int8_t>(indent));
  for (std::string& s : strings) c.MutableStrings().push_back(std::move(s));
  return c;
}

// The stand-in set-variable command: [121, target, operand, op]; op 0 assigns,
// 1 adds, 2 subtracts; the operand is resolved (a variable ID reads the variable).
inline bool FakeSetVariable(Game_Interpreter& it) {
  const int32_t target = it.Arg(1);
  const int32_t value = it.ResolvedArg(2);
  const int32_t now = it.GetNumber(target);
  switch (it.Arg(3)) {
    case 1: it.SetNumber(target, static_cast<int32_t>(static_cast<int64_t>(now) + value)); break;
    case 2: it.SetNumber(target, static_cast<int32_t>(static_cast<int64_t>(now) - value)); break;
    default: it.SetNumber(target, value); break;
  }
  return true;
}
inline Data_EventCommand Set(int32_t target, int32_t value, int indent = 0) { return Cmd(121, {target, value, 0}, indent); }
inline Data_EventCommand Add(int32_t target, int32_t value, int indent = 0) { return Cmd(121, {target, value, 1}, indent); }
// A one-comparison number condition: left op right (right literal).
inline Data_EventCommand If(int32_t left, int op, int32_t right, int indent = 0) {
  return Cmd(CMD_CONDITION_NUMBER, {1, left, right, 0x10 | op}, indent);
}

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(24);
    for (int t = 14; t <= 23; ++t) SystemDatabase.ResizeType(t, 0);
    SystemDatabase.ResizeType(14, 100);
    RegisterCommandHandler(CMD_SET_VARIABLE, &FakeSetVariable);
    GameSystem.gameState = 1;
    FramesPerTick = 1;
  }
  void TearDown() override { ResetProgramState(); }

  // Common event `n` runs `commands` (an end-of-list command is appended).
  void Common(int n, EventCommandList commands, uint8_t trigger = 0x20, const std::string& name = "") {
    if (CommonEventList.Count() <= n) CommonEventList.Resize(n + 1);
    commands.push_back(Cmd(CMD_END_OF_LIST));
    CommonEventList[static_cast<size_t>(n)].commands = std::move(commands);
    CommonEventList[static_cast<size_t>(n)].trigger = trigger;
    CommonEventList[static_cast<size_t>(n)].name = name;
  }
  // Fresh variables sized for the common events, the name index, the main interpreter started.
  void Begin() {
    GameVariables = Game_Variables();
    GameVariables.systemRecord = ScreenRecordHandle(GameScreen);  // system variables live in the screen record
    BuildCommonEventNameIndex();
    MainInterpreter().Start(true);
    BuildCommonEventRunners(GameMap.runners);
  }
  // Begin, then common event `n` reserved on the main interpreter.
  void Start(int n) {
    Begin();
    GameSystem.reservedCommonEvent = n;
  }
  // One frame of the interpreters, as the frame routine runs them.
  void Frame() {
    GameSystem.frame.commandCount = 0;
    GameSystem.frame.commandsStopped = false;
    MainInterpreter().Update();
    UpdateCommonEventRunners(GameMap.runners);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames with standard error captured; returns what was written.
  std::string FramesReporting(int n) {
    testing::internal::CaptureStderr();
    Frames(n);
    return testing::internal::GetCapturedStderr();
  }
  static int32_t Var(int i) { return GameVariables.GetNumber(V + i); }
  static std::string Str(int i) { return GameVariables.GetString(S + i); }
  static bool Idle() { return !MainInterpreter().IsRunning(); }

  TempCurrentFolder here_;  // reports write the error log into the current folder
};

}  // namespace interp_test
