// Compiled and plain runs of the same scripts, and compiled codes that come
// from data rather than from the pass.
#include "compile/compile_fixture.h"

namespace compile_test {
namespace {

const int32_t V1 = V + 1, V2 = V + 2, V3 = V + 3;

struct ScriptCase {
  const char* name;
  std::vector<Data_EventCommand> script;
  std::vector<int32_t> expected;  // variables 0 to 3 after the run
};

Data_EventCommand Inc(int32_t id, int indent) { return Calc(id, 1, 1, 0, 0, indent); }

std::vector<ScriptCase> ScriptCases() {
  return {
      {"counted loop sums",
       {LoopCount(10), Inc(V1, 1), Calc(V, 1, V1, 0, 0, 1), LoopEnd()}, {55, 10, 0, 0}},
      {"endless loop left by a break",
       {Loop(), Inc(V, 1), Cond({{V, 5, 0x11}}, 1), Case(1, 1), Break(2), End(1), LoopEnd(), Inc(V1, 0)},
       {5, 1, 0, 0}},
      {"continue skips the rest of the body",
       {LoopCount(6), Inc(V, 1), Cond({{V, 3, 0x10}}, 1), Case(1, 1), Continue(2), End(1), Inc(V1, 1), LoopEnd()},
       {6, 3, 0, 0}},
      {"a loop of count 0 never runs", {LoopCount(0), Calc(V, 0, 9, 0, 0, 1), LoopEnd(), Inc(V1, 0)}, {0, 1, 0, 0}},
      {"second of two comparisons",
       {Calc(V, 0, 7, 0, 0), Cond({{V, 10, 0x10}, {V, 5, 0x10}}), Case(1), Calc(V1, 0, 1, 0, 0, 1), Case(2),
        Calc(V1, 0, 2, 0, 0, 1), Else(), Calc(V1, 0, 3, 0, 0, 1), End(), Inc(V2, 0)},
       {7, 2, 1, 0}},
      {"no comparison holds: the else body",
       {Calc(V, 0, 1, 0, 0), Cond({{V, 10, 0x10}, {V, 5, 0x10}}), Case(1), Calc(V1, 0, 1, 0, 0, 1), Case(2),
        Calc(V1, 0, 2, 0, 0, 1), Else(), Calc(V1, 0, 3, 0, 0, 1), End(), Inc(V2, 0)},
       {1, 3, 1, 0}},
      {"one comparison against a variable, without else",
       {Calc(V1, 0, 4, 0, 0), Cond({{V, V1, 4}}), Case(1), Calc(V2, 0, 1, 0, 0, 1), End(), Cond({{V, V1, 2}}), Case(1),
        Calc(V3, 0, 1, 0, 0, 1), End()},
       {0, 4, 1, 0}},
      {"mask comparison", {Calc(V, 0, 6, 0, 0), Cond({{V, 4, 0x16}}), Case(1), Inc(V1, 1), End()}, {6, 1, 0, 0}},
      {"a label jump out of a loop keeps the stacks straight",
       {Loop(), Inc(V, 1), Cond({{V, 3, 0x11}}, 1), Case(1, 1), Cmd(CMD_JUMP_TO_LABEL, {}, 2, {"out"}), End(1), LoopEnd(),
        Cmd(CMD_LABEL, {}, 0, {"out"}), Calc(V1, 0, V, 0, 0), LoopCount(2), Inc(V2, 1), LoopEnd()},
       {3, 3, 2, 0}},
      {"comment runs are skipped", {Comment(), Comment(), Comment(), Inc(V, 0)}, {1, 0, 0, 0}},
      {"arithmetic", {Calc(V, 0, 6, 0, 0), Calc(V1, 0, V, 2, 7), Calc(V2, 2, V1, 1, 2), Calc(V3, 0, 100, 0, 0),
                      Calc(V3, 4, 7, 0, 0)},
       {6, 42, -40, 14}},
      // The step cap's report stops the script in its first frame.
      {"an endless loop stops at the frame's step cap", {Loop(), Inc(V, 1), LoopEnd()},
       {FRAME_STEP_CAP / 2 - 1, 0, 0, 0}},
  };
}

TEST_F(CompileTest, CompiledAndPlainRunsAgree) {
  for (const ScriptCase& c : ScriptCases()) {
    SCOPED_TRACE(c.name);
    const EventCommandList script = ToList(c.script);
    EXPECT_EQ(RunScript(script, false), c.expected);
    EXPECT_EQ(RunScript(script, true), c.expected);
  }
}

// The compiled calculation wraps at 32 bits where the set-variable command
// saturates.
TEST_F(CompileTest, CompiledCalculationWraps) {
  const EventCommandList script{Calc(V, 0, 999999, 0, 0), Calc(V, 3, 999999, 0, 0)};
  const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(int64_t{999999} * 999999));
  EXPECT_EQ(RunScript(script, true)[0], wrapped);
  EXPECT_NE(RunScript(script, false)[0], wrapped);
}

// Compiled codes stored in a file (a map-event page is never compiled, its
// data may hold them all the same) with missing or short jump and cell
// lists do nothing; loop stacks that a label jump left empty pop nothing.
TEST_F(CompileTest, CompiledCodesFromDataAreHarmless) {
  auto with = [](int32_t code, std::vector<int32_t> jumps) {
    Data_EventCommand c = Cmd(code);
    for (int32_t j : jumps) c.MutableJumpTargets().push_back(j);
    return c;
  };
  const EventCommandList script{
      Cmd(CMD_X_SKIP), Cmd(CMD_X_BREAK_LOOP), with(CMD_X_CONTINUE_LOOP, {0}), Cmd(CMD_X_COUNT_LOOP_END),
      with(CMD_X_COMPARE, std::vector<int32_t>(12, 0)), Cmd(CMD_X_CALC + 11), Cmd(CMD_X_ASSIGN), Cmd(CMD_X_CASE),
      Cmd(CMD_X_LOOP_BACK), with(CMD_X_COUNT_LOOP_END, {0}), with(CMD_X_CONTINUE_LOOP, {0, 10}), Inc(V, 0),
      with(CMD_X_BREAK_LOOP, {12}), Inc(V1, 0)};
  EXPECT_EQ(RunScript(script, false), (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_TRUE(MainInterpreter().loopCounts.empty());
}

}  // namespace
}  // namespace compile_test
