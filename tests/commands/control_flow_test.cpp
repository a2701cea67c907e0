// Loops, branches, labels, waits and the choice of the next script, run
// headless over common events built in memory.
#include "interpreter/interpreter_fixture.h"

#include "shellstate/program_exit.h"

namespace interp_test {
namespace {

using ControlFlow = InterpreterTest;

TEST_F(ControlFlow, EndlessLoopWithBreakAndContinue) {
  // v0 counts passes; odd passes add v0 to v1 and count in v2; even passes continue; v0 > 10 breaks.
  Common(0, {
                Cmd(CMD_LOOP, {}, 0),
                Add(V + 0, 1, 1),
                If(V + 0, 0, 10, 1),
                Cmd(CMD_CASE, {1}, 1),
                Cmd(CMD_BREAK_LOOP, {}, 2),
                Cmd(CMD_BRANCH_END, {}, 1),
                Cmd(CMD_CONDITION_NUMBER, {1, V + 0, 1, 0x10 | 6}, 1),
                Cmd(CMD_CASE, {1}, 1),
                Add(V + 1, V + 0, 2),
                Cmd(CMD_CASE_ALT, {0}, 1),
                Cmd(CMD_CONTINUE_LOOP, {}, 2),
                Cmd(CMD_BRANCH_END, {}, 1),
                Add(V + 2, 1, 1),
                Cmd(CMD_LOOP_END, {}, 0),
                Set(V + 3, 99),
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 11);
  EXPECT_EQ(Var(1), 1 + 3 + 5 + 7 + 9);
  EXPECT_EQ(Var(2), 5);
  EXPECT_EQ(Var(3), 99);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(MainInterpreter().loopCounts.empty());
}

TEST_F(ControlFlow, CountedLoops) {
  const struct {
    int32_t count;
    int32_t passes;
  } cases[] = {{3, 3}, {1, 1}, {0, 0}, {-4, 0}, {INT32_MIN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // v5 holds the count, so the loop count is read through a variable.
    Common(0, {
                  Cmd(CMD_LOOP_COUNT, {V + 5}, 0),
                  Add(V + 0, 1, 1),
                  Cmd(CMD_LOOP_END, {}, 0),
                  Set(V + 1, 7),
              });
    Start(0);
    GameVariables.SetNumber(V + 5, c.count);
    Frame();
    EXPECT_EQ(Var(0), c.passes);
    EXPECT_EQ(Var(1), 7);
    EXPECT_TRUE(Idle());
  }
}

TEST_F(ControlFlow, ContinueOnTheLastPassLeavesACountedLoopAndNestedBreakLeavesOnlyTheInnerLoop) {
  Common(0, {
                Cmd(CMD_LOOP_COUNT, {3}, 0),
                Add(V + 0, 1, 1),
                Cmd(CMD_CONTINUE_LOOP, {}, 1),
                Add(V + 1, 1, 1),
                Cmd(CMD_LOOP_END, {}, 0),
                // Outer loop twice, inner endless loop broken after one pass each time.
                Cmd(CMD_LOOP_COUNT, {2}, 0),
                Cmd(CMD_LOOP, {}, 1),
                Add(V + 2, 1, 2),
                Cmd(CMD_BREAK_LOOP, {}, 2),
                Cmd(CMD_LOOP_END, {}, 1),
                Add(V + 3, 1, 1),
                Cmd(CMD_LOOP_END, {}, 0),
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 3);
  EXPECT_EQ(Var(1), 0);
  EXPECT_EQ(Var(2), 2);
  EXPECT_EQ(Var(3), 2);
}

TEST_F(ControlFlow, NumberComparisons) {
  const struct {
    int32_t left;
    int op;
    int32_t right;
    bool holds;
  } cases[] = {
      {5, 0, 4, true},    {4, 0, 4, false},  {4, 1, 4, true},     {3, 1, 4, false},  {4, 2, 4, true},
      {5, 2, 4, false},   {4, 3, 4, true},   {5, 3, 4, false},    {3, 4, 4, true},   {4, 4, 4, false},
      {3, 5, 4, true},    {4, 5, 4, false},  {12, 6, 12, true},   {13, 6, 12, true}, {15, 6, 12, true},
      {28, 6, 12, true},  {8, 6, 12, false}, {4, 7, 4, false},    {4, 15, 4, false}, {INT32_MIN, 4, INT32_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << " op" << c.op << " " << c.right);
    Common(0, {
                  If(V + 0, c.op, c.right),
                  Cmd(CMD_CASE, {1}, 0),
                  Set(V + 1, 1, 1),
                  Cmd(CMD_CASE_ALT, {0}, 0),
                  Set(V + 1, 2, 1),
                  Cmd(CMD_BRANCH_END, {}, 0),
              });
    Start(0);
    GameVariables.SetNumber(V + 0, c.left);
    Frame();
    EXPECT_EQ(Var(1), c.holds ? 1 : 2);
  }
}

TEST_F(ControlFlow, ConditionPicksTheFirstHoldingComparisonAndOnlyTheFirstMatchingCase) {
  // Three comparisons: v0 > 100 (case 1), v0 = 5 (case 2), v0 >= 0 (case 3);
  // a second marker for case 2 must not be entered.
  Common(0, {
                Cmd(CMD_CONDITION_NUMBER, {3, V + 0, 100, 0x10 | 0, V + 0, 5, 0x10 | 2, V + 0, 0, 0x10 | 1}, 0),
                Cmd(CMD_CASE, {1}, 0),
                Add(V + 1, 1, 1),
                Cmd(CMD_CASE, {2}, 0),
                Add(V + 1, 20, 1),
                Cmd(CMD_CASE, {2}, 0),
                Add(V + 1, 300, 1),
                Cmd(CMD_CASE, {3}, 0),
                Add(V + 1, 4000, 1),
                Cmd(CMD_BRANCH_END, {}, 0),
            });
  Start(0);
  GameVariables.SetNumber(V + 0, 5);
  Frame();
  EXPECT_EQ(Var(1), 20);
  // The right side read through a variable (flag bit 4 clear).
  Common(0, {Cmd(CMD_CONDITION_NUMBER, {1, V + 0, V + 2, 2}, 0), Cmd(CMD_CASE, {1}, 0), Set(V + 3, 1, 1),
             Cmd(CMD_BRANCH_END, {}, 0)});
  Start(0);
  GameVariables.SetNumber(V + 0, 9);
  GameVariables.SetNumber(V + 2, 9);
  Frame();
  EXPECT_EQ(Var(3), 1);
}

int32_t StringComparison(int32_t leftId, int op, bool rightIsVariable) {
  return (leftId & 0xFFFFFF) | ((rightIsVariable ? 1 : 0) << 24) | (op << 28);
}

TEST_F(ControlFlow, StringComparisons) {
  const struct {
    const char* left;
    int op;
    const char* right;
    bool holds;
  } cases[] = {
      {"abc", 0, "abc", true}, {"abc", 0, "ab", false}, {"", 0, "", true},       {"a", 0, "", false},
      {"abc", 1, "abd", true}, {"abc", 1, "abc", false}, {"xabcx", 2, "abc", true}, {"xabx", 2, "abc", false},
      {"abc", 2, "", false},   {"abcd", 3, "ab", true},  {"xab", 3, "ab", false},  {"abc", 3, "", false},
      {"abc", 4, "abc", false}, {"abc", 15, "abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << " op" << c.op << " " << c.right);
    for (bool viaVariable : {false, true}) {
      Data_EventCommand cond = Cmd(CMD_CONDITION_STRING, {1, StringComparison(S + 0, c.op, viaVariable), S + 1}, 0,
                                   {viaVariable ? std::string() : std::string(c.right)});
      Common(0, {cond, Cmd(CMD_CASE, {1}, 0), Set(V + 1, 1, 1), Cmd(CMD_CASE_ALT, {0}, 0), Set(V + 1, 2, 1),
                 Cmd(CMD_BRANCH_END, {}, 0)});
      Start(0);
      GameVariables.SetString(S + 0, c.left);
      GameVariables.SetString(S + 1, c.right);
      Frame();
      EXPECT_EQ(Var(1), c.holds ? 1 : 2) << (viaVariable ? "right side from a variable" : "literal right side");
    }
  }
}

TEST_F(ControlFlow, NestedBranchesOnNumbersAndStrings) {
  // if v0 > 5 { if s0 == "abc" { v1 = 1 } else { v1 = 2 } } else { v1 = 3 }
  Common(0, {
                If(V + 0, 0, 5, 0),
                Cmd(CMD_CASE, {1}, 0),
                Cmd(CMD_CONDITION_STRING, {1, StringComparison(S + 0, 0, false)}, 1, {"abc"}),
                Cmd(CMD_CASE, {1}, 1),
                Set(V + 1, 1, 2),
                Cmd(CMD_CASE_ALT, {0}, 1),
                Set(V + 1, 2, 2),
                Cmd(CMD_BRANCH_END, {}, 1),
                Cmd(CMD_CASE_ALT, {0}, 0),
                Set(V + 1, 3, 1),
                Cmd(CMD_BRANCH_END, {}, 0),
                Add(V + 2, 1, 0),
            });
  const struct {
    int32_t v0;
    const char* s0;
    int32_t v1;
  } cases[] = {{6, "abc", 1}, {6, "abd", 2}, {5, "abc", 3}};
  for (const auto& c : cases) {
    Start(0);
    GameVariables.SetNumber(V + 0, c.v0);
    GameVariables.SetString(S + 0, c.s0);
    Frame();
    EXPECT_EQ(Var(1), c.v1);
    EXPECT_EQ(Var(2), 1);
  }
}

TEST_F(ControlFlow, LabelsForwardBackwardAndWithTextCodes) {
  Common(0, {
                Set(V + 0, 1),
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"A"}),
                Set(V + 0, 2),
                Cmd(CMD_LABEL, {}, 0, {"A"}),
                Add(V + 0, 10),
                // Backward: count v1 to 5.
                Cmd(CMD_LABEL, {}, 0, {"top"}),
                Add(V + 1, 1),
                If(V + 1, 4, 5, 0),
                Cmd(CMD_CASE, {1}, 0),
                Cmd(CMD_JUMP_TO_LABEL, {}, 1, {"top"}),
                Cmd(CMD_BRANCH_END, {}, 0),
                // The label text is expanded: "L\v[5]" with v5 = 7 finds "L7".
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"L\\v[5]"}),
                Set(V + 2, 1),
                Cmd(CMD_LABEL, {}, 0, {"L7"}),
                // A label nobody defines: the next command runs.
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"nowhere"}),
                Add(V + 3, 1),
            });
  Start(0);
  GameVariables.SetNumber(V + 5, 7);
  Frame();
  EXPECT_EQ(Var(0), 11);
  EXPECT_EQ(Var(1), 5);
  EXPECT_EQ(Var(2), 0);
  EXPECT_EQ(Var(3), 1);
}

TEST_F(ControlFlow, JumpsLeaveAndEnterLoops) {
  // Out of two nested loops to a label before them, twice; then into the body
  // of an endless loop, which keeps looping until its break.
  Common(0, {
                Cmd(CMD_LABEL, {}, 0, {"again"}),
                If(V + 1, 4, 2, 0),
                Cmd(CMD_CASE, {1}, 0),
                Cmd(CMD_LOOP, {}, 1),
                Cmd(CMD_LOOP_COUNT, {5}, 2),
                Add(V + 1, 1, 3),
                Cmd(CMD_JUMP_TO_LABEL, {}, 3, {"again"}),
                Cmd(CMD_LOOP_END, {}, 2),
                Cmd(CMD_LOOP_END, {}, 1),
                Cmd(CMD_BRANCH_END, {}, 0),
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"in"}),
                Cmd(CMD_LOOP, {}, 0),
                Add(V + 9, 1000, 1),
                Cmd(CMD_LABEL, {}, 1, {"in"}),
                Add(V + 0, 1, 1),
                If(V + 0, 1, 3, 1),
                Cmd(CMD_CASE, {1}, 1),
                Cmd(CMD_BREAK_LOOP, {}, 2),
                Cmd(CMD_BRANCH_END, {}, 1),
                Cmd(CMD_LOOP_END, {}, 0),
                Set(V + 2, 7),
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(1), 2);
  EXPECT_EQ(Var(0), 3);
  EXPECT_EQ(Var(9), 2000);  // the loop ran its whole body after the first pass
  EXPECT_EQ(Var(2), 7);
  // Every loop entered was left again: no count is left on the stack.
  EXPECT_TRUE(MainInterpreter().loopCounts.empty());
}

// Jumps of uncompiled lists (as map-event pages run) are taken again and
// again: each time they must make the same loop operations as the first.
TEST_F(ControlFlow, RuntimeJumpsTakenAgainInsideLoops) {
  Common(0, {
                // Forward out of an endless loop on each of three passes.
                Cmd(CMD_LOOP_COUNT, {3}, 0),              // 0
                Add(V + 0, 1, 1),                         // 1
                Cmd(CMD_LOOP, {}, 1),                     // 2
                Cmd(CMD_JUMP_TO_LABEL, {}, 2, {"out"}),   // 3: leaves the endless loop
                Add(V + 9, 1000, 2),                      // 4
                Cmd(CMD_LOOP_END, {}, 1),                 // 5
                Cmd(CMD_LABEL, {}, 1, {"out"}),           // 6
                Add(V + 1, 1, 1),                         // 7
                Cmd(CMD_LOOP_END, {}, 0),                 // 8
                // Back over a loop end into an endless loop, twice: the loop
                // must be open again, so that its end loops until the break.
                Cmd(CMD_LOOP, {}, 0),                     // 9
                Cmd(CMD_LABEL, {}, 1, {"in"}),            // 10
                Add(V + 2, 1, 1),                         // 11
                If(V + 2, 1, 2, 1),                       // 12: v2 >= 2
                Cmd(CMD_CASE, {1}, 1),                    // 13
                Cmd(CMD_BREAK_LOOP, {}, 2),               // 14
                Cmd(CMD_BRANCH_END, {}, 1),               // 15
                Cmd(CMD_LOOP_END, {}, 0),                 // 16
                Add(V + 3, 1),                            // 17
                If(V + 3, 4, 3, 0),                       // 18: v3 < 3
                Cmd(CMD_CASE, {1}, 0),                    // 19
                Set(V + 2, 0, 1),                         // 20
                Cmd(CMD_JUMP_TO_LABEL, {}, 1, {"in"}),    // 21
                Cmd(CMD_BRANCH_END, {}, 0),               // 22
                Set(V + 4, 7),                            // 23
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 3);
  EXPECT_EQ(Var(1), 3);
  EXPECT_EQ(Var(9), 0);
  EXPECT_EQ(Var(2), 2);  // each entry ran the body twice
  EXPECT_EQ(Var(3), 3);
  EXPECT_EQ(Var(4), 7);
  EXPECT_TRUE(MainInterpreter().loopCounts.empty());
}

// A text code in a label or in a jump's text is expanded at each jump: the
// same jump finds another label once its variable changes.
TEST_F(ControlFlow, RuntimeJumpsFollowTextCodesThatChange) {
  Common(0, {
                Cmd(CMD_LOOP_COUNT, {2}, 0),
                Add(V + 5, 1, 1),                          // v5: 1, then 2
                Cmd(CMD_JUMP_TO_LABEL, {}, 1, {"L1"}),
                Add(V + 9, 1000, 1),
                Cmd(CMD_LABEL, {}, 1, {"L\\v[5]"}),        // "L1" on the first pass only
                Add(V + 0, 1, 1),
                Cmd(CMD_LABEL, {}, 1, {"L1"}),
                Add(V + 1, 1, 1),
                Cmd(CMD_LOOP_END, {}, 0),
            });
  Common(1, {
                Cmd(CMD_LOOP_COUNT, {2}, 0),
                Add(V + 6, 1, 1),                          // v6: 1, then 2
                Cmd(CMD_JUMP_TO_LABEL, {}, 1, {"M\\v[6]"}),
                Cmd(CMD_LABEL, {}, 1, {"M1"}),
                Add(V + 2, 1, 1),
                Cmd(CMD_LABEL, {}, 1, {"M2"}),
                Add(V + 3, 1, 1),
                Cmd(CMD_JUMP_TO_LABEL, {}, 1, {"end"}),    // a plain jump in the same list
                Add(V + 9, 1000, 1),
                Cmd(CMD_LABEL, {}, 1, {"end"}),
                Cmd(CMD_LOOP_END, {}, 0),
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Var(1), 2);
  GameSystem.reservedCommonEvent = 1;
  Frame();
  EXPECT_EQ(Var(2), 1);
  EXPECT_EQ(Var(3), 2);
  EXPECT_EQ(Var(9), 0);
}

// One interpreter runs one list, then another of the same length whose
// labels lie elsewhere, in the same private copy: the second list's jumps
// go to its own labels.
TEST_F(ControlFlow, RuntimeJumpsOfTwoListsRunOneAfterTheOther) {
  Common(0, {
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"x"}),
                Cmd(CMD_LABEL, {}, 0, {"x"}),
                Add(V + 0, 1),
                Cmd(CMD_LABEL, {}, 0, {"y"}),
                Add(V + 1, 1),
            });
  Common(1, {
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"x"}),
                Cmd(CMD_LABEL, {}, 0, {"y"}),
                Add(V + 2, 1),
                Cmd(CMD_LABEL, {}, 0, {"x"}),
                Add(V + 3, 1),
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Var(1), 1);
  GameSystem.reservedCommonEvent = 1;
  Frame();
  EXPECT_EQ(Var(2), 0);
  EXPECT_EQ(Var(3), 1);
  // The same list, changed in place between two runs.
  Common(1, {
                Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"x"}),
                Cmd(CMD_LABEL, {}, 0, {"x"}),
                Add(V + 4, 1),
                Cmd(CMD_LABEL, {}, 0, {"y"}),
                Add(V + 5, 1),
            });
  GameSystem.reservedCommonEvent = 1;
  Frame();
  EXPECT_EQ(Var(4), 1);
  EXPECT_EQ(Var(3), 1);
}

// An interpreter paused in one list takes, by a copy or a move, another's
// paused script over a list of the same length in its own private copy: its
// next jump goes to a label of the list it took.
TEST_F(ControlFlow, RuntimeJumpsAfterAnInterpreterTakesAnothersScript) {
  const EventCommandList first = {
      Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"x"}), Cmd(CMD_LABEL, {}, 0, {"x"}), Cmd(CMD_WAIT, {1}),
      Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"y"}), Cmd(CMD_LABEL, {}, 0, {"y"}), Add(V + 0, 1),
      Cmd(CMD_LABEL, {}, 0, {"z"}),         Add(V + 1, 1),                 Cmd(CMD_END_OF_LIST)};
  const EventCommandList second = {
      Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"x"}), Cmd(CMD_LABEL, {}, 0, {"x"}), Cmd(CMD_WAIT, {1}),
      Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"y"}), Cmd(CMD_LABEL, {}, 0, {"z"}), Add(V + 2, 1),
      Cmd(CMD_LABEL, {}, 0, {"y"}),         Add(V + 3, 1),                 Cmd(CMD_END_OF_LIST)};
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    Begin();
    Game_Interpreter taker, giver;
    taker.Start(false);
    giver.Start(false);
    taker.SetupOwnCopy(first, -1, -1);
    giver.SetupOwnCopy(second, -1, -1);
    taker.Update();  // jumps to "x", then waits
    giver.Update();
    ASSERT_TRUE(taker.IsRunning());
    if (move)
      taker = std::move(giver);
    else
      taker = giver;
    for (int frame = 0; frame < 3 && taker.IsRunning(); ++frame) taker.Update();
    EXPECT_FALSE(taker.IsRunning());
    EXPECT_EQ(Var(0) + Var(1) + Var(2), 0);
    EXPECT_EQ(Var(3), 1);
  }
}

TEST_F(ControlFlow, CompiledJumpTargetsAreFollowed) {
  // A label jump with a pre-computed target applies its loop operations; a
  // case marker reached by falling out of the previous body always jumps.
  Data_EventCommand jump = Cmd(CMD_JUMP_TO_LABEL, {}, 0, {"ignored"});
  jump.MutableJumpTargets() = {0, 2, 1, 0, 2};  // label at line 2; one op: enter a loop at indent 0 with count 2
  Data_EventCommand alwaysJump = Cmd(CMD_CASE, {1}, 0);
  alwaysJump.MutableJumpTargets() = {2, 7};  // line 7 runs next
  Common(0, {
                jump,                          // 0
                Set(V + 0, 1),                 // 1 skipped
                Cmd(CMD_LABEL, {}, 0, {"x"}),  // 2
                Add(V + 1, 1, 1),              // 3
                Cmd(CMD_LOOP_END, {}, 0),      // 4: back to line 2 while the count lasts
                alwaysJump,                    // 5
                Set(V + 2, 1, 1),              // 6 skipped
                Set(V + 3, 1),                 // 7
            });
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 3);
  EXPECT_EQ(Var(2), 0);
  EXPECT_EQ(Var(3), 1);
}

TEST_F(ControlFlow, WaitsCountFramesByFramesPerTick) {
  Common(0, {Cmd(CMD_WAIT, {3}), Set(V + 0, 1), Cmd(CMD_WAIT, {-5}), Set(V + 1, 1)});
  Start(0);
  Frames(3);
  EXPECT_EQ(Var(0), 0);
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Var(1), 1);  // a negative wait waits 0 frames
  FramesPerTick = 2;
  Start(0);
  Frames(2);
  EXPECT_EQ(Var(0), 0);
  Frame();
  EXPECT_EQ(Var(0), 1);
}

TEST_F(ControlFlow, TheNextScriptStartsInTheSameFrame) {
  // A script of a zero wait that reserves another common event ends in its
  // frame, and the reserved one runs in that same frame.
  Common(0, {Cmd(CMD_RESERVE_EVENT, {500001}), Cmd(CMD_WAIT, {0})});
  Common(1, {Set(V + 0, 1)});
  // An auto-start common event runs while v1 = 0 (trigger: start kind 1, comparison 2 "=").
  Common(2, {Add(V + 2, 1), Set(V + 1, 1)}, 0x21);
  CommonEventList[2].conditionVariable = V + 1;
  CommonEventList[2].conditionValue = 0;
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Var(2), 1);  // reserved first, then the auto-start event, all in one frame
  Frames(3);
  EXPECT_EQ(Var(2), 1);  // its condition no longer holds
  // Reserving a number the list does not hold is dropped.
  Common(0, {Cmd(CMD_RESERVE_EVENT, {500000 + 77}), Set(V + 3, 1)});
  Start(0);
  Frames(2);
  EXPECT_EQ(GameSystem.reservedCommonEvent, -1);
  EXPECT_EQ(Var(3), 1);
}

TEST_F(ControlFlow, ParallelCommonEventsRestartEachFrame) {
  Common(0, {Add(V + 0, 1)}, 0x03);  // always
  Common(1, {Add(V + 1, 1)}, 0x22);  // while v2 = 5
  CommonEventList[1].conditionVariable = V + 2;
  CommonEventList[1].conditionValue = 5;
  Begin();
  ASSERT_EQ(GameMap.runners.size(), 2u);
  Frames(4);
  EXPECT_EQ(Var(0), 4);
  EXPECT_EQ(Var(1), 0);
  GameVariables.SetNumber(V + 2, 5);
  // The main interpreter, idle, serves the page refresh before the runners
  // update, so the runner gains its interpreter and runs in the same frame.
  Frames(3);
  EXPECT_EQ(Var(1), 3);
  EXPECT_EQ(MainInterpreter().parallelFlag, 0);
  EXPECT_EQ(GameMap.runners[0].interpreter.front().parallelFlag, 1);
}

TEST_F(ControlFlow, InterruptEndsTheMainScriptWithItsCallChain) {
  // The main script calls a common event that waits; a parallel event interrupts.
  Common(0, {Cmd(CMD_CALL_EVENT, {500001}), Set(V + 0, 1)});
  Common(1, {Cmd(CMD_WAIT, {100}), Set(V + 1, 1)});
  Common(2, {If(V + 9, 2, 0), Cmd(CMD_CASE, {1}), Set(V + 9, 1, 1), Cmd(CMD_INTERRUPT_EVENT, {}, 1),
             Cmd(CMD_BRANCH_END)},
         0x03);
  Start(0);
  Frame();
  ASSERT_NE(MainInterpreter().Child(), nullptr);
  EXPECT_EQ(MainInterpreter().interruptRequest, 1);
  Frame();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(MainInterpreter().Child(), nullptr);
  EXPECT_EQ(MainInterpreter().interruptRequest, 0);
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 0);

  // Run inside a common event the main interpreter called: the callee ends and
  // the caller goes on after the call.
  Common(3, {Cmd(CMD_CALL_EVENT, {500004}), Set(V + 2, 1)});
  Common(4, {Cmd(CMD_INTERRUPT_EVENT), Set(V + 3, 1)});
  CommonEventList[2].trigger = 0x20;
  GameMap.runners.clear();
  Start(3);
  Frame();
  EXPECT_EQ(Var(2), 1);
  EXPECT_EQ(Var(3), 0);
  EXPECT_TRUE(Idle());
}

TEST_F(ControlFlow, ReturnToTitleMidScript) {
  std::vector<std::pair<int32_t, int32_t>> writes;
  static std::vector<std::pair<int32_t, int32_t>>* sink;
  sink = &writes;
  InstalledVariableStoreHooks.writeSystemVariable = [](Game_Variables&, int32_t index, int32_t value) {
    sink->push_back({index, value});
  };
  Common(0, {Set(V + 0, 1), Cmd(CMD_RETURN_TO_TITLE), Set(V + 0, 2)});
  Common(1, {Add(V + 1, 1)}, 0x03);
  Start(0);
  Frame();
  EXPECT_EQ(GameSystem.gameState, 0);
  EXPECT_EQ(Var(0), 1);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Var(1), 0);  // with the game state at 0 the parallel event runs no command either
  EXPECT_EQ(writes, (std::vector<std::pair<int32_t, int32_t>>{{120, 2}}));
  Frames(2);
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Var(1), 0);
}

TEST_F(ControlFlow, EndGameLeavesTheRunAtOnce) {
  // It unwinds to the program's top, which runs the exit path: nothing after
  // it in the frame runs.
  Common(0, {Cmd(CMD_END_GAME), Set(V + 0, 1)});
  Start(0);
  try {
    Frame();
    ADD_FAILURE() << "the frame went on";
  } catch (const ProgramEndRequest& end) {
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(end.relaunch);
  }
  EXPECT_EQ(GameSystem.gameState, -1);
  EXPECT_EQ(Var(0), 0);
}

}  // namespace
}  // namespace interp_test
