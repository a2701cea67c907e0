// The per-frame step cap, the stop-all-scripts rule, the path of a code without a handler,
// variable rebasing with its reports, debug texts, and bad input of every kind.
#include <algorithm>
#include <filesystem>

#include "commands/command_registry.h"
#include "gamebuild.h"
#include "interpreter_fixture.h"
#include "interpreter/command_table_for_tests.h"
#include "support/temp_folder.h"

namespace interp_test {
namespace {

using Limits = InterpreterTest;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

const char* kEndlessLoopReport = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

TEST_F(Limits, AnEndlessLoopIsReportedPausesThreeFramesAndResumes) {
  Common(0, {Cmd(CMD_LOOP), Add(V + 0, 1, 1), Cmd(CMD_LOOP_END)});
  Start(0);
  const std::string err = FramesReporting(1);
  EXPECT_EQ(Count(err, TranslateText(kEndlessLoopReport)), 1u) << err;
  const int32_t afterFirst = Var(0);
  // Add and loop end are one step each: about half the cap.
  EXPECT_GT(afterFirst, FRAME_STEP_CAP / 2 - 10);
  EXPECT_LT(afterFirst, FRAME_STEP_CAP / 2 + 10);
  EXPECT_EQ(MainInterpreter().waitFrames, 2);  // three frames' worth, one counted down at once
  Frames(2);
  EXPECT_EQ(Var(0), afterFirst);
  EXPECT_EQ(FramesReporting(1).find(TranslateText(kEndlessLoopReport)) != std::string::npos, true);
  EXPECT_GT(Var(0), afterFirst);
}

// Stands in for a command whose handler stops every script (as the system
// keys and the overlay of a closed window do).
bool StopAllHandler(Game_Interpreter&) {
  GameSystem.frame.StopAllCommands();
  return true;
}

TEST_F(Limits, StoppingAllScriptsHoldsForTheRestOfTheFrame) {
  RegisterCommandHandler(CMD_SOUND, &StopAllHandler);
  Common(0, {Add(V + 1, 1), Cmd(CMD_SOUND), Add(V + 2, 1)});
  Common(1, {Add(V + 3, 1)}, 0x03);
  Start(0);
  const std::string err = FramesReporting(1);
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(Var(2), 0);
  EXPECT_EQ(Var(3), 0);  // the parallel event did not run either
  EXPECT_EQ(err.find(TranslateText(kEndlessLoopReport)), std::string::npos) << err;
  // Something lowering the count does not let scripts run again in this frame.
  GameSystem.frame.commandCount = 0;
  MainInterpreter().Update();
  UpdateCommonEventRunners(GameMap.runners);
  EXPECT_EQ(Var(2), 0);
  EXPECT_EQ(Var(3), 0);
  Frame();
  EXPECT_EQ(Var(2), 1);
  EXPECT_EQ(Var(3), 1);
}

TEST_F(Limits, AGameStateOfMinusOneStopsScripts) {
  Common(0, {Add(V + 0, 1)});
  Common(1, {Add(V + 1, 1)}, 0x03);
  Start(0);
  GameSystem.gameState = -1;
  Frames(2);
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 0);
}

TEST_F(Limits, EveryTableCodeHasAHandlerAndOneWithoutIsNamedAndPassed) {
  ResetCommandHandlers();
  RegisterAllCommandHandlers();
  EXPECT_EQ(CommandCodesWithoutHandler(), std::vector<int32_t>{});
  // Registering a handler replaces the one there; codes outside the table are refused.
  EXPECT_TRUE(RegisterCommandHandler(CMD_CHANGE_PARTY, &FakeSetVariable));
  EXPECT_FALSE(RegisterCommandHandler(CMD_COMMENT, &FakeSetVariable));
  EXPECT_FALSE(RegisterCommandHandler(210003, &FakeSetVariable));  // a gap of the compiled range
  EXPECT_EQ(GetCommandKind(210003), CommandKind::kNoHandler);
  EXPECT_EQ(GetCommandKind(CMD_X_CALC + 41), CommandKind::kInline);
  EXPECT_EQ(GetCommandKind(CMD_SHOW_MESSAGE), CommandKind::kFrame);
  // A table code without a handler is named once per run, and the script goes on past it.
  ResetCommandHandlers();
  RegisterSetVariableHandlers();
  const std::vector<int32_t> missing = CommandCodesWithoutHandler();
  EXPECT_EQ(std::count(missing.begin(), missing.end(), CMD_PICTURE), 1);
  EXPECT_EQ(std::count(missing.begin(), missing.end(), CMD_SET_VARIABLE), 0);
  Common(0, {Cmd(CMD_PICTURE), Cmd(CMD_PICTURE), Cmd(CMD_FILE_OPERATION), Set(V + 0, 1)});
  Start(0);
  const std::string err = FramesReporting(2);
  EXPECT_EQ(Count(err, "event command 150 has no handler registered"), 1u) << err;
  EXPECT_EQ(Count(err, "event command 1000 has no handler registered"), 1u) << err;
  EXPECT_EQ(Var(0), 1);
}

TEST_F(Limits, EveryCodeWithoutArgumentsOrStringsNeverCrashes) {
  // Each command bare (only its code), at a depth with no open branch or loop,
  // followed by a command that shows the script went on.
  std::vector<int32_t> codes = {CMD_COMMENT, CMD_LABEL, 0, 99, -7, 123456789, 210003};
  for (int32_t code = 100; code <= 300; ++code)
    if (GetCommandKind(code) != CommandKind::kNoHandler) codes.push_back(code);
  for (int32_t code : {401, 402, 420, 421, 498, 499, 1000, 1001, 1002, 10001, 103000, 111003, 171000, 176000, 179000,
                       210041, 250002, 250101, 420000, 498000, 498001})
    codes.push_back(code);
  for (int32_t code : codes) {
    if (code == CMD_END_GAME || code == CMD_RESTART_PROGRAM) continue;  // both end the process
    SCOPED_TRACE(code);
    Common(0, {Cmd(code, {}, 3), Set(V + 0, 1)});
    Common(1, {});
    Start(0);
    GameSystem.gameState = 1;
    testing::internal::CaptureStderr();
    Frames(3);
    // A message waits for its window: here it closes as the window would.
    if (GameSystem.message.waiterKind == 1) {
      GameSystem.message.ReleaseWaiter();
      GameSystem.message.pendingText.clear();
      GameSystem.message.SetWaiter(-1, InterpreterRef{});
      Frames(1);
    }
    testing::internal::GetCapturedStderr();
    // The interrupt ends the main script it runs in.
    const bool endsScript = code == CMD_EXIT_EVENT || code == CMD_RETURN_TO_TITLE || code == CMD_INTERRUPT_EVENT;
    EXPECT_EQ(Var(0), endsScript ? 0 : 1);
  }
}

TEST_F(Limits, MalformedListsAndJumpVectors) {
  // A list without an end marker stops at its end.
  CommonEventList.Resize(1);
  CommonEventList[0].commands = {Set(V + 0, 1)};
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 1);
  EXPECT_TRUE(Idle());
  // Jump vectors too short for what they announce; a negative indent; loop ends without loops.
  Data_EventCommand jump = Cmd(CMD_JUMP_TO_LABEL);
  jump.MutableJumpTargets() = {0, 1, 1000000};
  Data_EventCommand marker = Cmd(CMD_CASE, {1});
  marker.MutableJumpTargets() = {5};
  Common(0, {jump, marker, If(V + 0, 2, 1, -1), Cmd(CMD_CASE, {1}, -1), Cmd(CMD_LOOP_END, {}, -1),
             Cmd(CMD_CONTINUE_LOOP), Cmd(CMD_BREAK_LOOP), Set(V + 1, 1)});
  Start(0);
  Frame();
  EXPECT_EQ(Var(1), 1);
}

TEST_F(Limits, CallsToMissingTargetsReportOnlyInTestPlay) {
  Common(0, {Cmd(CMD_CALL_EVENT, {500007}), Cmd(CMD_CALL_EVENT, {5, 0}), Cmd(CMD_CALL_EVENT, {-1, 2}),
             Cmd(CMD_RESERVE_EVENT, {5, 0}), Set(V + 0, 1)});
  for (int testPlay : {0, 1}) {
    TestPlayMode = testPlay;
    Start(0);
    const std::string err = FramesReporting(1);
    EXPECT_EQ(Var(0), 1);
    EXPECT_EQ(err.find(Format("存在しないコモンEv%dを呼び出そうとしました", 7)) != std::string::npos, testPlay == 1) << err;
    EXPECT_EQ(err.find(Format("存在しないマップEv%d,ページ%dを呼び出そうとしました", 5, 1)) != std::string::npos,
              testPlay == 1)
        << err;
    EXPECT_EQ(err.find(Format("存在しないマップEv%d,ページ%dを呼び出そうとしました", -1, 3)) != std::string::npos,
              testPlay == 1)
        << err;
  }
}

TEST_F(Limits, RebasingOfThisEventIdsAndTheRefusedWrite) {
  // Common event 2 writes its self cell 3 through the this-common-event ID, and
  // tries to write a this-map-event self variable, which it has not.
  Common(2, {Set(kThisCommon(3), 5), Set(VARID_THIS_EVENT_SELF + 4, 9), Set(V + 0, VARID_THIS_EVENT_SELF + 4),
             Set(V + 1, kThisCommon(3))});
  Start(2);
  const std::string err = FramesReporting(1);
  EXPECT_EQ(GameVariables.GetNumber(VARID_COMMON_SELF_BASE + 203), 5);
  EXPECT_NE(err.find(Format("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d",
                            VARID_THIS_EVENT_SELF + 4)),
            std::string::npos)
      << err;
  EXPECT_EQ(Var(0), 999994);  // a read without a map event reads the literal 999,990 + cell
  EXPECT_EQ(Var(1), 5);
}

TEST_F(Limits, ErasingACommonEventIsReportedAndTheScriptGoesOnNextFrame) {
  Common(0, {Cmd(CMD_ERASE_EVENT, {-1, 0}), Set(V + 0, 1)});
  Start(0);
  const std::string err = FramesReporting(1);
  EXPECT_EQ(Count(err, TranslateText("【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。")), 1u);
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Count(FramesReporting(1), TranslateText("【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。")),
            0u);
  EXPECT_EQ(Var(0), 1);
}

TEST_F(Limits, ADebugTextOfMillionsOfLinesIsLoggedInOnePass) {
  // Each line end widened in place moved the rest of the text: this took hours.
  Common(0, {Cmd(CMD_DEBUG_TEXT, {}, 0, {"\\s[1]"})});
  DebugWindowOpen = true;
  Start(0);
  GameVariables.SetString(S + 1, std::string(size_t{8} << 20, '\n'));
  Frame();
  EXPECT_EQ(Count(GameErrorContext.debugLog, "\r\n"), (size_t{8} << 20) + 1);
}

TEST_F(Limits, WatchTraceAndDebugTexts) {
  Common(0, {
                Cmd(CMD_DEBUG_TEXT, {}, 0, {"ValWatch:ON=2000005"}),
                Cmd(CMD_DEBUG_TEXT, {}, 0, {"ValWatch:ON=1600001"}),
                Set(V + 5, 42),
                Set(kThisCommon(1), 8),
                Cmd(CMD_DEBUG_TEXT, {}, 0, {"ValWatch:OFF=2000005"}),
                Set(V + 5, 43),
                Cmd(CMD_DEBUG_TEXT, {}, 0, {"PictureWatch:ON=\\v[6]"}),
                Cmd(CMD_DEBUG_TEXT, {}, 0, {"hello \\v[6]"}),
            });
  DebugWindowOpen = true;
  Start(0);
  GameVariables.SetNumber(V + 6, 12);
  Frame();
  const std::string& log = GameErrorContext.debugLog;
  EXPECT_EQ(Count(log, "2000005 = 42"), 1u) << log;
  EXPECT_EQ(Count(log, "2000005 = 43"), 0u) << log;
  EXPECT_EQ(Count(log, "15000001 = 8"), 1u) << log;  // the watched ID is the rebased one
  EXPECT_NE(log.find("hello 12 -->["), std::string::npos) << log;
  EXPECT_EQ(WatchedVariables, (std::set<int32_t>{15000001}));
  EXPECT_EQ(WatchedPictures, (std::set<int32_t>{12}));
  // Clearing the debug text empties the log; with the window closed nothing is logged.
  Common(0, {Cmd(CMD_CLEAR_DEBUG_TEXT)});
  Start(0);
  Frame();
  EXPECT_EQ(GameErrorContext.debugLog, "");
  DebugWindowOpen = false;
  Common(0, {Cmd(CMD_DEBUG_TEXT, {}, 0, {"quiet"}), Set(kThisCommon(1), 9)});
  Start(0);
  Frame();
  EXPECT_EQ(GameErrorContext.debugLog, "");
}

TEST_F(Limits, AGameBuiltByTheBuilderRunsAndImportsACommonFile) {
  TempFolder game;
  ScopedCurrentFolder here(game.path());
  ResetGamePathCache();
  ExeFolder = game.str() + "/";
  const auto description = nlohmann::json::parse(R"({"files": [
    {"path": "BasicData/CommonEvent.dat", "format": "common_event", "events": [
      {"name": "main", "commands": [
        [179, [4]],
        [121, [2000000, 3, 1], {"indent": 1}],
        [498, []],
        [300, [0, 0], {"strings": ["extra.common"]}],
        [300, [0, 0], {"strings": ["extra.common"]}],
        [300, [0, 0], {"strings": [""]}]]},
      {"name": "unused"}]},
    {"path": "extra.common", "format": "common_file", "utf8": true, "events": [
      {"name": "imported", "commands": [[121, [2000001, 1, 1]]]},
      {"commands": [[121, [2000001, 10, 1]]]}]}]})");
  gamebuild::BuildGame(description, game.str());
  ASSERT_TRUE(LoadCommonEventDataFromPath(CommonEventList, (game.path() / "BasicData/CommonEvent.dat").string()));
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 12);
  // Imported once, called twice; an imported event without a name is entered
  // under the empty name too, so a call by that name reaches it.
  EXPECT_EQ(Var(1), 12);
  EXPECT_EQ(CommonEventList.Count(), 4);
  EXPECT_EQ(FindCommonEventByName("imported"), 2);
  EXPECT_EQ(FindCommonEventByName(""), 3);
  EXPECT_EQ(GameVariables.commonSelfNumbers.size(), 4u);
  // A parallel interpreter may not import; a path out of the game folder is refused.
  Game_Interpreter parallel;
  parallel.Start(false);
  EventCommandList list = {Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"other.common"}),
                                         Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"../x.common"}), Cmd(CMD_END_OF_LIST)};
  parallel.Setup(&list, -1, -1);
  testing::internal::CaptureStderr();
  parallel.Update();
  MainInterpreter().SetupOwnCopy({list[1], list[2]}, -1, -1);
  MainInterpreter().Update();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(TranslateText("【エラー】並列イベント中では.commonファイルの読み込みはできません。")), std::string::npos);
  EXPECT_NE(err.find(TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)")),
            std::string::npos);
  EXPECT_EQ(CommonEventList.Count(), 4);
}

}  // namespace
}  // namespace interp_test
