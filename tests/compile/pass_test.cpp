// The compilation pass: command lists in, codes and jump lists out.
#include "compile/compile_fixture.h"
#include "platform/kit_core_for_tests.h"

namespace compile_test {
namespace {

struct PassCase {
  const char* name;
  std::vector<Data_EventCommand> script;
  std::vector<int32_t> codes;  // after the pass, the end-of-list command left out
  // Only the lines named here have their lists compared; an empty list states that the pass
  // resolved nothing on that line, while a line left out is not checked for jumps.
  std::vector<std::pair<size_t, std::vector<int32_t>>> jumps;  // line, its jump list
};

const int32_t X = V + 1;

std::vector<PassCase> PassCases() {
  return {
      {"comment run folds into one skip", {Comment(), Comment(), Comment(), Set(V, 1)},
       {CMD_X_SKIP, CMD_COMMENT, CMD_COMMENT, CMD_SET_VARIABLE}, {{0, {2}}}},
      {"a lone comment stays", {Comment(), Set(V, 1)}, {CMD_COMMENT, CMD_SET_VARIABLE}, {{0, {}}}},
      {"message box beside a comment is folded", {Comment(), Debug("MessageBox:hi")}, {CMD_X_SKIP, CMD_DEBUG_TEXT}, {{0, {1}}}},
      {"a lone message box stays; other debug texts become comments",
       {Debug("MessageBox:hi"), Set(V, 1), Debug("x=1")}, {CMD_DEBUG_TEXT, CMD_SET_VARIABLE, CMD_COMMENT}, {}},
      {"endless loop with continue and break",
       {Loop(), Continue(1), Break(1), LoopEnd()},
       {CMD_LOOP, CMD_X_CONTINUE_LOOP, CMD_X_BREAK_LOOP, CMD_X_LOOP_BACK},
       {{1, {0, 3}}, {2, {3}}, {3, {0}}}},
      {"counted loop of literal 0 skips its body", {LoopCount(0), Set(V, 1, 1), LoopEnd()},
       {CMD_X_SKIP_LOOP, CMD_SET_VARIABLE, CMD_X_COUNT_LOOP_END}, {{0, {2}}, {2, {0}}}},
      {"counted loop by a variable keeps its code", {LoopCount(V), LoopEnd()},
       {CMD_LOOP_COUNT, CMD_X_COUNT_LOOP_END}, {{0, {}}, {1, {0}}}},
      {"loop commands without partners stay plain",
       {LoopEnd(), Continue(), Break(), LoopCount(0), Set(V, 1, 1)},
       {CMD_LOOP_END, CMD_CONTINUE_LOOP, CMD_BREAK_LOOP, CMD_LOOP_COUNT, CMD_SET_VARIABLE}, {{0, {}}, {3, {}}}},
      {"nested loops pair inside out",
       {Loop(), LoopCount(3, 1), Break(2), LoopEnd(1), Break(1), LoopEnd()},
       {CMD_LOOP, CMD_LOOP_COUNT, CMD_X_BREAK_LOOP, CMD_X_COUNT_LOOP_END, CMD_X_BREAK_LOOP, CMD_X_LOOP_BACK},
       {{2, {3}}, {3, {1}}, {4, {5}}, {5, {0}}}},
      {"one comparison jumps straight to its markers",
       {Cond({{X, 5, 0x10}}), Case(1), Set(V, 1, 1), Else(), Set(V, 2, 1), End()},
       {CMD_X_COMPARE + 0, CMD_CASE, CMD_SET_VARIABLE, CMD_CASE_ALT, CMD_SET_VARIABLE, CMD_BRANCH_END},
       {{0, {1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0}}, {1, {2, 5}}, {3, {2, 5}}}},
      {"two comparisons keep the code",
       {Cond({{X, 5, 0x12}, {X, V, 4}}), Case(1), Case(2), End()},
       {CMD_CONDITION_NUMBER, CMD_CASE, CMD_CASE, CMD_BRANCH_END},
       {{0, {1, 2, 2, 4, 0, 0, 1, 2, 0, 0, 3, 0}}, {1, {2, 3}}, {2, {2, 3}}}},
      {"five comparisons stay plain",
       {Cond({{X, 1, 0x10}, {X, 2, 0x10}, {X, 3, 0x10}, {X, 4, 0x10}, {X, 5, 0x10}}), Case(1), End()},
       {CMD_CONDITION_NUMBER, CMD_CASE, CMD_BRANCH_END}, {{0, {}}, {1, {1, 2}}}},
      {"a database cell on the left stays plain",
       {Cond({{1100000000, 5, 0x10}}), Case(1), End()}, {CMD_CONDITION_NUMBER, CMD_CASE, CMD_BRANCH_END}, {{0, {}}}},
      {"a branch without its case marker stays plain",
       {Cond({{X, 5, 0x10}}), Else(), End()}, {CMD_CONDITION_NUMBER, CMD_X_CASE, CMD_BRANCH_END}, {{0, {}}, {1, {1, 2}}}},
      {"a branch without its end stays plain", {Cond({{X, 5, 0x10}}), Case(1)}, {CMD_CONDITION_NUMBER, CMD_CASE}, {{0, {}}}},
      {"an operator no data writes stays plain", {Cond({{X, 5, 0x17}}), Case(1), End()},
       {CMD_CONDITION_NUMBER, CMD_CASE, CMD_BRANCH_END}, {{0, {}}}},
      {"calculation forms", {Calc(V, 1, X, 2, 3), Calc(V, 0, 7, 0, 0), Calc(V, 3, X, 1, X)},
       {CMD_X_CALC + 12, CMD_X_CALC, CMD_X_CALC + 31},
       {{0, {1, 1, 2, 0, 0, 0, 0, 0}}, {1, {2, 0, 0, 0, 0, 0, 0, 0}}, {2, {1, 3, 1, 0, 0, 0, 0, 0}}}},
      {"division by literals compiles, by a variable not",
       {Calc(V, 4, 3, 0, 0), Calc(V, 4, X, 0, 0), Calc(V, 4, 3, 1, 3)},
       {CMD_X_CALC + 40, CMD_SET_VARIABLE, CMD_SET_VARIABLE}, {{1, {2, 4, 0, 0, 0, 0, 0, 0}}}},
      {"other set-variable forms stay plain",
       {Calc(V, 5, X, 0, 0), Cmd(CMD_SET_VARIABLE, {V, 3, 0, SETVAR_LITERAL_1}), Calc(SETVAR_DATABASE_TARGET, 0, 1, 0, 0),
        Calc(V, 0, 1000000100, 0, 0), Calc(V, 0, S, 0, 0)},
       {CMD_SET_VARIABLE, CMD_SET_VARIABLE, CMD_SET_VARIABLE, CMD_SET_VARIABLE, CMD_SET_VARIABLE},
       {{0, {2, 5, 0, 0, 0, 0, 0, 0}}, {1, {}}, {2, {}}, {3, {}}, {4, {}}}},
      {"a label jump learns its line and loop operations",
       {Loop(), Cmd(CMD_JUMP_TO_LABEL, {}, 1, {"out"}), LoopEnd(), Cmd(CMD_LABEL, {}, 0, {"out"}),
        Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"none"}), Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"\\v[1]"})},
       {CMD_LOOP, CMD_JUMP_TO_LABEL, CMD_X_LOOP_BACK, CMD_LABEL, CMD_JUMP_TO_LABEL, CMD_JUMP_TO_LABEL},
       {{1, {1, 3, 1, -1, -1}}, {4, {}}, {5, {}}}},
      {"case markers of other branches learn the next marker",
       {Cmd(CMD_CONDITION_STRING, {1}), Case(1), Set(V, 1, 1), Else(), End()},
       {CMD_CONDITION_STRING, CMD_CASE, CMD_SET_VARIABLE, CMD_X_CASE, CMD_BRANCH_END}, {{1, {1, 3}}, {3, {1, 4}}}},
  };
}

TEST_F(CompileTest, PassWritesCodesAndJumps) {
  for (const PassCase& c : PassCases()) {
    SCOPED_TRACE(c.name);
    Common(0, ToList(c.script));
    Begin();
    CompileCommonEvents();
    std::vector<int32_t> codes = Codes(List0());
    codes.pop_back();
    EXPECT_EQ(codes, c.codes);
    for (const auto& [line, jumps] : c.jumps) EXPECT_EQ(Jumps(List0()[line]), jumps) << "line " << line;
  }
}

// A second pass meets its own output, so it has to accept compiled codes as input: a
// CMD_X_LOOP_BACK must still pair with its CMD_LOOP, and a folded comment run must keep its skip.
TEST_F(CompileTest, CompilingTwiceChangesNothing) {
  for (const PassCase& c : PassCases()) {
    SCOPED_TRACE(c.name);
    Common(0, ToList(c.script));
    Begin();
    CompileCommonEvents();
    // Taken by value, since the second pass works on List0() itself.
    const EventCommandList once = List0();
    CompileCommonEvents();
    // Equal codes also mean equal lengths, which the indexing below depends on; hence an assertion
    // that ends the test.
    ASSERT_EQ(Codes(List0()), Codes(once));
    for (size_t i = 0; i < once.size(); ++i) {
      EXPECT_EQ(Jumps(List0()[i]), Jumps(once[i])) << "line " << i;
      // Only the number of cells can be compared: a literal's cell points into its own command's
      // arguments, so its address differs between the two lists.
      EXPECT_EQ(List0()[i].ResolvedCells().size(), once[i].ResolvedCells().size());
    }
  }
}

TEST_F(CompileTest, CellsAreTheVariablesAndOwnArguments) {
  // The target is the event's own variable 2, so its cell depends on the event holding the
  // command, here 3. The literal 9 has no variable behind it and is read from the argument that
  // stores it.
  Common(3, {Calc(kThisCommon(2), 1, X, 0, 9)});
  Begin();
  CompileCommonEvents();
  const Data_EventCommand& c = CommonEventList[3].commands[0];
  ASSERT_EQ(c.ResolvedCells().size(), 3u);
  EXPECT_EQ(c.ResolvedCells()[0], &GameVariables.commonSelfNumbers[3][2]);
  EXPECT_EQ(c.ResolvedCells()[1], GameVariables.GetCellPointer(X, -1));
  EXPECT_EQ(c.ResolvedCells()[2], &c.args[3]);
  // A copy (a reserved common event runs one) reads its own arguments.
  const Data_EventCommand copy = c;
  // A pointer copied as it stands would still lead to the arguments of c, and would dangle once
  // that command was gone.
  EXPECT_EQ(copy.ResolvedCells()[2], &copy.args[3]);
  // The move starts from a second copy, so the command in the live list stays whole.
  Data_EventCommand source = c;
  Data_EventCommand moved(std::move(source));
  EXPECT_EQ(moved.ResolvedCells()[2], &moved.args[3]);
}

TEST_F(CompileTest, TestPlayKeepsDebugTextsAndWatchesStopThePass) {
  TestPlayMode = 1;
  Common(0, {Debug("x=1"), Comment(), Comment()});
  Common(1, {Comment(), Comment(), Calc(V, 0, 1, 0, 0)});
  Begin();
  CompileCommonEvents();
  EXPECT_EQ(Codes(List0()), (std::vector<int32_t>{CMD_DEBUG_TEXT, CMD_X_SKIP, CMD_COMMENT, CMD_END_OF_LIST}));

  Common(0, {Comment(), Comment()});
  Common(1, {Comment(), Comment(), Calc(V, 0, 1, 0, 0)});
  // The watch stands in the last event, yet events 0 and 1 must stay plain too, so it has to be
  // noticed before any list is rewritten.
  Common(2, {Debug("ValWatch:ON=1")});
  CompileCommonEvents();
  for (int e = 0; e < 3; ++e)
    for (const Data_EventCommand& c : CommonEventList[static_cast<size_t>(e)].commands) {
      // Any code from CMD_X_SKIP upwards counts as compiled here.
      EXPECT_LT(c.Code(), CMD_X_SKIP) << "common " << e;
      EXPECT_TRUE(c.JumpTargets().empty());
    }
  EXPECT_EQ(KitWindowTitle(), TranslateText("* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
}

TEST_F(CompileTest, SwitchedOffByTheEnvironment) {
  Common(0, {Comment(), Comment()});
  Begin();
  // The switch is read at each call: the first pass leaves the list alone, and once the variable
  // is removed the next pass folds the same two comments.
  setenv("VESK_COMPILE", "0", 1);
  CompileCommonEvents();
  unsetenv("VESK_COMPILE");
  EXPECT_EQ(List0()[0].Code(), CMD_COMMENT);
  CompileCommonEvents();
  EXPECT_EQ(List0()[0].Code(), CMD_X_SKIP);
}

}  // namespace
}  // namespace compile_test
