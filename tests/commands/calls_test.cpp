// Calls with arguments and return values, deep call chains, and the records'
// copies and moves.
#include "interpreter/interpreter_fixture.h"

namespace interp_test {
namespace {

using Calls = InterpreterTest;

// Argument block: n number arguments, m string arguments, literal string
// arguments by bit, and the return-value bit.
int32_t Block(int n, int m, int literalBits, bool wantReturn) {
  return n | (m << 4) | (literalBits << 12) | (wantReturn ? 1 << 24 : 0);
}

TEST_F(Calls, ArgumentsAndReturnValues) {
  // Common event 1 adds its two number arguments into self cell 2, its return cell.
  Common(1, {Set(kSelf + 2, kSelf + 0), Add(kSelf + 2, kSelf + 1)});
  CommonEventList[1].returnCell = 2;
  // Common event 2 returns its first string argument (string cell 5).
  Common(2, {});
  CommonEventList[2].returnCell = 5;
  // The caller: 7 + v5 into v9, then copies v9 to v8 (the value is there
  // before the next command); a literal and a variable string argument.
  Common(0, {
                Cmd(CMD_CALL_EVENT, {500001, Block(2, 0, 0, true), 7, V + 5, V + 9}),
                Set(V + 8, V + 9),
                Cmd(CMD_CALL_EVENT, {500002, Block(0, 2, 0b01, true), 0, S + 4, S + 3}, 0, {"", "lit\\v[5]"}),
            });
  Start(0);
  GameVariables.SetNumber(V + 5, 30);
  GameVariables.SetString(S + 4, "from a variable");
  Frame();
  EXPECT_EQ(Var(9), 37);
  EXPECT_EQ(Var(8), 37);
  EXPECT_EQ(Str(3), "lit30");  // a literal argument has its codes expanded in the caller
  EXPECT_EQ(GameVariables.GetNumber(VARID_COMMON_SELF_BASE + 100 + 0), 7);  // arguments stay in the self cells
  EXPECT_EQ(GameVariables.GetString(VARID_COMMON_SELF_BASE + 200 + 6), "from a variable");
  EXPECT_TRUE(Idle());
}

TEST_F(Calls, ReturnValueIntoTheCallersOwnSelfCellAndNoneWhenNotWanted) {
  Common(1, {Set(kSelf + 0, 11)});
  CommonEventList[1].returnCell = 0;
  Common(0, {
                Cmd(CMD_CALL_EVENT, {500001, Block(0, 0, 0, true), kSelf + 4}),
                Cmd(CMD_CALL_EVENT, {500001, Block(0, 0, 0, false), V + 1}),
            });
  Start(0);
  Frame();
  EXPECT_EQ(GameVariables.GetNumber(VARID_COMMON_SELF_BASE + 4), 11);  // rebased to common event 0
  EXPECT_EQ(Var(1), 0);
}

TEST_F(Calls, RelativeTargets) {
  // 600100 calls the calling common event itself; 600099 from common event 0
  // would be common event -1 and is clamped to 0, so it calls itself too.
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    const int32_t target = n == 0 ? 600099 : 600100;
    Common(n, {Add(V + n, 1), If(V + n, 4, 3), Cmd(CMD_CASE, {1}), Cmd(CMD_CALL_EVENT, {target}, 1),
               Cmd(CMD_BRANCH_END)});
  }
  for (int n : {0, 1}) {
    Start(n);
    Frame();
    EXPECT_EQ(Var(n), 3);
    EXPECT_EQ(Var(1 - n), 0);
  }
}

TEST_F(Calls, DeepChainsAreRefusedAboveTheLimitWithoutNativeRecursion) {
  // A common event that counts and calls itself without end.
  Common(0, {Add(V + 0, 1), Cmd(CMD_CALL_EVENT, {600100})});
  Start(0);
  const std::string err = FramesReporting(1);
  // Calls from depth 0 to 500 succeed; the call from depth 501 is refused.
  EXPECT_EQ(Var(0), 502);
  EXPECT_NE(err.find(TranslateText("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。")),
            std::string::npos);
  // The whole chain unwinds and ends in the same frame.
  EXPECT_TRUE(Idle());
}

TEST_F(Calls, MapEventsCallingEachOtherStopAtTheNestingLimit) {
  // A map-event call keeps call depth 0: a map event calling itself, or one
  // calling a common event that calls it back, grew until memory ran out.
  const std::string refused =
      Format("【エラー】イベント呼び出しが%d階層を超えたため、以下のイベントは呼び出されませんでした。", CALL_NESTING_LIMIT);
  struct Case {
    const char* what;
    EventCommandList eventCommands;
    int32_t expectedCount;
  } const cases[] = {
      {"itself", {Add(V + 0, 1), Cmd(CMD_CALL_EVENT, {1, -1}), Cmd(CMD_END_OF_LIST)}, CALL_NESTING_LIMIT},
      {"through a common event", {Add(V + 0, 1), Cmd(CMD_CALL_EVENT, {500001, 0}), Cmd(CMD_END_OF_LIST)},
       CALL_NESTING_LIMIT / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.events.clear();
    Game_Event& event = GameMap.events.emplace_back();
    event.id = 1;
    event.commands = c.eventCommands;
    Common(1, {Cmd(CMD_CALL_EVENT, {1, -1})});
    Common(0, {Set(V + 0, 0), Cmd(CMD_CALL_EVENT, {1, -1})});
    Start(0);
    const std::string err = FramesReporting(1);
    EXPECT_EQ(Var(0), c.expectedCount);
    EXPECT_NE(err.find(refused), std::string::npos);
    EXPECT_TRUE(Idle());
  }
}

TEST_F(Calls, CallsByNameWarnAboveTheLimitAndStopAtTheHardLimit) {
  Common(0, {Add(V + 0, 1), Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"self"})}, 0x20, "self");
  Start(0);
  const std::string err = FramesReporting(1);
  EXPECT_EQ(Var(0), CALL_BY_NAME_DEPTH_LIMIT + 1);
  const std::string warning = TranslateText("コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。");
  size_t warnings = 0;
  for (size_t p = err.find(warning); p != std::string::npos; p = err.find(warning, p + 1)) ++warnings;
  EXPECT_EQ(warnings, static_cast<size_t>(CALL_BY_NAME_DEPTH_LIMIT - CALL_DEPTH_LIMIT));
  EXPECT_NE(err.find(TranslateText("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。")),
            std::string::npos);
  EXPECT_TRUE(Idle());
}

TEST_F(Calls, ByNameWithExpandedNamesAndUnknownNames) {
  Common(1, {Set(V + 1, 1)}, 0x20, "go7");
  Common(0, {
                Cmd(CMD_CALL_EVENT_BY_NAME, {0, 1 << 8}, 0, {"go\\v[5]"}),
                Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"unknown"}),
                Set(V + 2, 1),
            });
  Start(0);
  GameVariables.SetNumber(V + 5, 7);
  EXPECT_EQ(FramesReporting(1), "");
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(Var(2), 1);
}

TEST_F(Calls, TheMessageWaiterFollowsAMovedRecordAndACopyIsANewInterpreter) {
  std::vector<Game_Interpreter> list(1);
  list[0].messageWait = 1;
  GameSystem.message.SetWaiter(1, list[0].Ref());
  for (int i = 0; i < 20; ++i) list.emplace_back();  // moves the first record several times
  Game_Interpreter copy = list[0];
  GameSystem.message.ReleaseWaiter();
  EXPECT_EQ(list[0].messageWait, 0);
  EXPECT_EQ(copy.messageWait, 1);
  EXPECT_NE(copy.Ref(), list[0].Ref());
}

TEST_F(Calls, ACopyOfARunningRecordRunsItsOwnCommandsAndChildren) {
  Common(1, {Cmd(CMD_WAIT, {1}), Set(V + 1, 1)});
  Common(0, {Cmd(CMD_CALL_EVENT, {500001}), Set(V + 0, 1)});
  Start(0);
  Frame();
  Game_Interpreter copy = MainInterpreter();
  ASSERT_NE(copy.Child(), nullptr);
  EXPECT_EQ(copy.Child()->parent, &copy);
  EXPECT_EQ(copy.commandList, &copy.ownCommands);  // a reserved event runs on a private copy
  MainInterpreter().Clear();
  GameSystem.frame.commandCount = 0;
  copy.Update();
  copy.Update();
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(Var(0), 1);
}

}  // namespace
}  // namespace interp_test
