// Common events built in memory, compiled or not, run on the headless
// interpreter with the real set-variable and condition commands.
#pragma once

#include "interpreter/interpreter_fixture.h"

#include <vector>

#include "commands/set_variable.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/common_event_compile.h"

namespace compile_test {

using namespace interp_test;

// The set-variable command: target (a)= first (c) second, operands below
// 1,000,000 literal, others variables.
inline Data_EventCommand Calc(int32_t target, int a, int32_t first, int c, int32_t second, int indent = 0) {
  return Cmd(CMD_SET_VARIABLE, {target, first, second, (a << SETVAR_ASSIGN_SHIFT) | (c << SETVAR_CALC_SHIFT)}, indent);
}
// A number condition of up to four comparisons {left, right, flags}.
inline Data_EventCommand Cond(std::vector<std::array<int32_t, 3>> tests, int indent = 0) {
  Data_EventCommand c = Cmd(CMD_CONDITION_NUMBER, {static_cast<int32_t>(tests.size())}, indent);
  for (const auto& t : tests)
    for (int32_t a : t) c.args.push_back(a);
  return c;
}
inline Data_EventCommand Case(int k, int indent = 0) { return Cmd(CMD_CASE, {k}, indent); }
inline Data_EventCommand Else(int indent = 0) { return Cmd(CMD_CASE_ALT, {}, indent); }
inline Data_EventCommand End(int indent = 0) { return Cmd(CMD_BRANCH_END, {}, indent); }
inline Data_EventCommand Comment() { return Cmd(CMD_COMMENT, {}, 0, {"note"}); }
inline Data_EventCommand Debug(const std::string& text) { return Cmd(CMD_DEBUG_TEXT, {}, 0, {text}); }
inline Data_EventCommand Loop(int indent = 0) { return Cmd(CMD_LOOP, {}, indent); }
inline Data_EventCommand LoopCount(int32_t n, int indent = 0) { return Cmd(CMD_LOOP_COUNT, {n}, indent); }
inline Data_EventCommand LoopEnd(int indent = 0) { return Cmd(CMD_LOOP_END, {}, indent); }
inline Data_EventCommand Break(int indent = 0) { return Cmd(CMD_BREAK_LOOP, {}, indent); }
inline Data_EventCommand Continue(int indent = 0) { return Cmd(CMD_CONTINUE_LOOP, {}, indent); }

inline EventCommandList ToList(const std::vector<Data_EventCommand>& script) {
  EventCommandList list;
  list.assign(script.begin(), script.end());
  return list;
}
inline std::vector<int32_t> Codes(const EventCommandList& list) {
  std::vector<int32_t> out;
  for (const Data_EventCommand& c : list) out.push_back(c.Code());
  return out;
}
inline std::vector<int32_t> Jumps(const Data_EventCommand& c) {
  return std::vector<int32_t>(c.JumpTargets().begin(), c.JumpTargets().end());
}

class CompileTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    RegisterCommandHandler(CMD_SET_VARIABLE, &ExecSetVariable);
    TestPlayMode = 0;
  }
  // Runs common event 0 as given, compiled or not, for a few frames; the
  // first `count` normal variables afterwards.
  std::vector<int32_t> RunScript(const EventCommandList& script, bool compiled, int count = 4) {
    Common(0, script);
    Start(0);
    if (compiled) CompileCommonEvents();
    Frames(3);
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(Var(i));
    return out;
  }
  EventCommandList& List0() { return CommonEventList[0].commands; }
};

}  // namespace compile_test
