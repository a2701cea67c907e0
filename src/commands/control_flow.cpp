// The commands that steer a script: loops, case markers, the end of a
// script, erasing an event, the title and the end of the game, map drawing,
// waits, move routes, calls, reservations, labels and the interrupt.
#include <algorithm>
#include <cstdio>

#include "commands/command_registry.h"
#include "commands/command_text.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/label_jumps.h"
#include "interpreter/variables.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/text_codes.h"
#include "shellstate/game_system.h"
#include "shellstate/program_exit.h"

namespace {

int32_t CommandIndent(const Data_EventCommand& c) { return static_cast<int8_t>(c.indent); }

void PopLoop(Game_Interpreter& it) {
  if (!it.loopIndents.empty()) it.loopIndents.pop_back();
  if (!it.loopCounts.empty()) it.loopCounts.pop_back();
}

void PushLoop(Game_Interpreter& it, int32_t indent, int32_t count) {
  it.loopIndents.push_back(indent);
  it.loopCounts.push_back(count);
}

// ---- loops ----

bool ExecLoop(Game_Interpreter& it) {
  PushLoop(it, it.Indent(), LOOP_ENDLESS_COUNT);
  return true;
}

bool ExecLoopCount(Game_Interpreter& it) {
  // INT_MIN as the count cannot underflow: the count is taken in 64 bits.
  const int64_t n = it.ResolvedArg(1);
  PushLoop(it, it.Indent(), static_cast<int32_t>(std::max<int64_t>(n - 1, INT32_MIN)));
  if (it.ResolvedArg(1) <= 0) it.SkipToLoopEnd();
  return true;
}

bool ExecBreakLoop(Game_Interpreter& it) {
  it.SkipToLoopEnd();
  return true;
}

bool ExecContinueLoop(Game_Interpreter& it) {
  if (!it.loopIndents.empty() && (it.loopCounts.empty() || it.loopCounts.back() <= 0))
    it.SkipToLoopEnd();
  else
    it.JumpToLoopStart();
  return true;
}

bool ExecLoopEnd(Game_Interpreter& it) {
  // A loop end without an open loop (only malformed lists or jumps reach
  // one) leaves the loop: the next command runs.
  if (it.loopIndents.empty() || it.loopCounts.empty() || it.loopCounts.back() <= 0) {
    PopLoop(it);
    return true;
  }
  --it.loopCounts.back();
  const int32_t indent = it.Indent();
  const EventCommandList& list = *it.commandList;
  for (int32_t l = it.line - 1; l >= 0; --l) {
    if (CommandIndent(list[static_cast<size_t>(l)]) == indent) {
      it.line = l;
      break;
    }
  }
  return true;
}

// ---- case markers ----

bool ExecCase(Game_Interpreter& it) {
  const auto& jv = it.Command().JumpTargets();
  if (jv.size() >= 2 && jv[0] == 2) {
    it.line = jv[1] - 1;
    return true;
  }
  if (it.GetBranchSlot(it.Indent()) == it.Arg(1)) {
    it.SetBranchSlot(it.Indent(), BRANCH_TAKEN);
    return true;
  }
  if (jv.size() >= 2)
    it.line = jv[1] - 1;
  else
    it.SkipToNextCase();
  return true;
}

bool ExecCaseNoJump(Game_Interpreter& it) {
  if (it.GetBranchSlot(it.Indent()) == it.Arg(1)) {
    it.SetBranchSlot(it.Indent(), BRANCH_TAKEN);
    return true;
  }
  return it.SkipToNextCase();
}

bool ExecBranchEnd(Game_Interpreter& it) {
  it.SetBranchSlot(it.Indent(), BRANCH_TAKEN);
  return true;
}

// ---- script end and program state ----

bool ExecExitEvent(Game_Interpreter& it) {
  it.EndEvent();
  return true;
}

bool ExecEraseEvent(Game_Interpreter& it) {
  const int32_t frames = std::max(0, it.ResolvedArg(2));
  if (it.Arg(1) >= 0) {
    const int32_t id = it.ResolvedArg(1);
    if (Game_Event* event = GameMap.FindEvent(id)) event->StartErase(frames);
    ++it.line;
    return false;
  }
  if (it.mapEventId < 0) {
    if (it.commonEventId >= 0)
      ReportAtLocation(TranslateText("【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。"));
    // A common event cannot be erased; its script goes on with the next
    // command in the next frame instead of reporting again every frame.
    ++it.line;
    return false;
  }
  if (it.mapId != GameMap.mapId) {
    it.EndEvent();
    return false;
  }
  if (Game_Event* event = GameMap.FindEvent(it.mapEventId)) event->StartErase(frames);
  it.EndEvent();
  if (it.mainFlag && it.callDepth == 0) it.StartNextEvent();
  return false;
}


bool ExecReturnToTitle(Game_Interpreter& it) {
  GameSystem.gameState = 0;
  GameVariables.WriteSystemVariable(SYSVAR_RESET_HISTORY, 2);
  it.EndEvent();
  return true;
}

bool ExecEndGame(Game_Interpreter& it) {
  GameSystem.gameState = -1;
  it.EndEvent();
  ExitGame(0);
}

bool ExecStopMapDrawing(Game_Interpreter&) {
  GameScreen.mapDrawingOn = 0;
  CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, GameSystem.stoppedMapImage);
  return true;
}

bool ExecResumeMapDrawing(Game_Interpreter&) {
  GameScreen.mapDrawingOn = 1;
  return true;
}

// ---- waits and move routes ----

bool ExecWait(Game_Interpreter& it) {
  it.waitFrames = std::max(0, it.ResolvedArg(1));
  return true;
}

bool ExecMoveRoute(Game_Interpreter& it) {
  Game_Character* character = FindCharacter(it.CharacterArgument(it.Arg(1)));
  if (!character) return true;
  // A map event takes its current page's appearance before the route starts.
  if (it.Arg(1) >= 0) character->Refresh(1);
  const Data_EventCommand& c = it.Command();
  const Data_MoveRoute route = c.MoveRoute().empty() ? Data_MoveRoute{} : c.MoveRoute().front();
  if (route.routeFlags & 4) it.waitedEvent = it.Arg(1);
  character->StartForcedMoveRoute(GameInfo.BehaviourVersion() >= 230 ? it.ResolveMoveRoute(route) : route);
  if (GameScreen.routesRunWhileMoving != 0) character->RunMoveRoute();  // system variable 50: the first step at once
  return true;
}

bool ExecWaitForMoves(Game_Interpreter& it) {
  it.moveWait = 1;
  return true;
}

// ---- calls ----

constexpr int32_t kCommonTarget = 500000;
constexpr int32_t kRelativeTarget = 600000;
constexpr int32_t kRelativeSelf = 600100;

// The call or reservation target: relative common-event numbers made absolute.
int32_t ResolveTarget(Game_Interpreter& it, int32_t target) {
  if (target >= kRelativeTarget) {
    const int64_t last = std::max<int64_t>(0, CommonEventList.Count() - 1);
    const int64_t number =
        std::clamp<int64_t>(static_cast<int64_t>(it.commonEventId) + (static_cast<int64_t>(target) - kRelativeSelf), 0, last);
    target = static_cast<int32_t>(number) + kCommonTarget;
  }
  return target;
}

int32_t CommonSelfId(int32_t number, int32_t cell) { return VARID_COMMON_SELF_BASE + number * COMMON_SELF_CELLS + cell; }

// Passes the arguments of argument block `block` to common event `number`,
// then makes the child that runs it, with the return value when one is wanted.
void CallCommonEvent(Game_Interpreter& it, int32_t number, int32_t block) {
  const int n = block & 0x0F;
  const int m = (block >> 4) & 0x0F;
  for (int k = 0; k < n; ++k) GameVariables.SetNumber(CommonSelfId(number, k), it.ResolvedArg(3 + k));
  for (int k = 0; k < m; ++k) {
    std::string text;
    if (k < 8 && ((block >> (12 + k)) & 1))
      text = ExpandTextCodes(it.StringArg(k + 1), it.mapEventId, it.commonEventId, it.mapId);
    else
      text = it.GetString(it.Arg(3 + n + k));
    GameVariables.SetString(CommonSelfId(number, COMMON_SELF_FIRST_STRING + k), text);
  }
  Data_CommonEvent& ce = CommonEventList[static_cast<size_t>(number)];
  auto child = std::make_unique<Game_Interpreter>();
  child->Setup(&ce.commands, it.mapEventId, number);
  child->callDepth = it.callDepth + 1;
  child->nesting = it.nesting + 1;
  child->mainFlag = it.mainFlag;
  child->parallelFlag = it.parallelFlag;
  child->parent = &it;
  it.callChain.clear();
  it.callChain.push_back(std::move(child));
  it.returnDestination = 0;
  it.returnSource = 0;
  // A return cell outside the common event's hundred cells (damaged data) gives no return value.
  if (((block >> 24) & 1) && ce.returnCell >= 0 && ce.returnCell < COMMON_SELF_CELLS) {
    int32_t destination;
    if (it.RebaseForWrite(it.Arg(3 + n + m), destination)) {
      it.returnDestination = destination;
      it.returnSource = CommonSelfId(number, ce.returnCell);
    }
  }
}

void ReportRefusedDeepCall(int32_t number) {
  ReportAtLocation(
      TranslateText("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
      FormatReportLine(TranslateText("コモンイベント %d [%s]"), number,
                       CommonEventList[static_cast<size_t>(number)].name.c_str()));
}

bool ExecCallEvent(Game_Interpreter& it) {
  const int32_t target = ResolveTarget(it, it.ResolvedArg(1));
  if (target >= kCommonTarget) {
    const int32_t number = target % kCommonTarget;
    if (number >= CommonEventList.Count()) {
      if (TestPlayMode)
        ShowErrorOverlay(1, TranslateText("【テストプレイ専用エラー】"),
                         FormatReportLine(TranslateText("存在しないコモンEv%dを呼び出そうとしました"),
                                          it.ResolvedArg(1) % kCommonTarget),
                         "");
      return true;
    }
    if (it.callDepth > CALL_DEPTH_LIMIT || it.nesting >= CALL_NESTING_LIMIT) {
      ReportRefusedDeepCall(number);
      return true;
    }
    CallCommonEvent(it, number, it.Arg(2));
    return true;
  }
  const int32_t event = target == -1 ? it.mapEventId : target;
  const int32_t page = it.ResolvedArg(2);
  if (it.nesting >= CALL_NESTING_LIMIT) {
    ReportAtLocation(FormatReportLine(TranslateText("【エラー】イベント呼び出しが%d階層を超えたため、以下のイベントは呼び出されませんでした。"),
                                      CALL_NESTING_LIMIT),
                     FormatReportLine(TranslateText("マップEv%d ページ%d"), event, page));
    return true;
  }
  EventCommandList commands;
  const Game_Event* found = GameMap.FindEvent(event);
  const int32_t pages = found ? found->PageCount() : -1;
  if (pages < 0 || page >= pages || !found->CopyPageCommands(page, commands)) {
    if (TestPlayMode)
      ShowErrorOverlay(
          1, TranslateText("【テストプレイ専用エラー】"),
          FormatReportLine(TranslateText("存在しないマップEv%d,ページ%dを呼び出そうとしました"), it.ResolvedArg(1),
                           static_cast<int>(std::min<int64_t>(static_cast<int64_t>(it.ResolvedArg(2)) + 1, INT32_MAX))),
          "");
    return true;
  }
  auto child = std::make_unique<Game_Interpreter>();
  child->SetupOwnCopy(commands, event, -1);
  child->nesting = it.nesting + 1;
  child->parent = &it;
  child->parallelFlag = it.parallelFlag;
  it.callChain.clear();
  it.callChain.push_back(std::move(child));
  return true;
}

// Adds the common events of a ".common" file once; the number of its first
// common event, or -1 when nothing can be called.
int32_t ImportCommonEventFile(Game_Interpreter& it, const std::string& fileName) {
  if (!it.mainFlag) {
    ReportAtLocation(TranslateText("【エラー】並列イベント中では.commonファイルの読み込みはできません。"));
    return -1;
  }
  if (TestPlayMode)
    ReportAtLocation(
        TranslateText("【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。"),
        TranslateText("正常動作は保証できませんのでご了承ください"));
  const auto known = ImportedCommonEventFiles.find(fileName);
  if (known != ImportedCommonEventFiles.end()) return known->second;
  // Files a script names stay inside the game folder.
  if (!IsSafeRelativePath(fileName, true)) {
    ReportAtLocation(TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                     fileName);
    return -1;
  }
  const int32_t first = CommonEventList.Count();
  const int32_t added = LoadCommonEventFile(fileName, first, CommonEventList);
  if (added <= 0) return -1;
  const size_t total = static_cast<size_t>(CommonEventList.Count());
  if (GameVariables.commonSelfNumbers.size() < total)
    GameVariables.commonSelfNumbers.resize(total, std::vector<int32_t>(COMMON_SELF_CELLS, 0));
  if (GameVariables.commonSelfStrings.size() < total)
    GameVariables.commonSelfStrings.resize(total, std::vector<std::string>(COMMON_SELF_STRINGS));
  ImportedCommonEventFiles[fileName] = first;
  // Every added event is entered, an unnamed one under the empty name.
  for (int32_t i = first; i < CommonEventList.Count(); ++i)
    CommonEventNameIndex[CommonEventList[static_cast<size_t>(i)].name] = i;
  // The common events never move in their list, so every running command
  // list, the caller's included, stays valid. The pass rewrites commands in
  // place and keeps their arguments, and the self-variable lists just grew.
  CompileCommonEvents();
  return first;
}

bool ExecCallEventByName(Game_Interpreter& it) {
  const int32_t block = it.Arg(2);
  std::string name = it.StringArg(0);
  if ((block >> 8) & 1) name = ExpandTextCodes(name, it.mapEventId, it.commonEventId, GameMap.mapId, true);
  int32_t number;
  if (name.find(".common") != std::string::npos) {
    number = ImportCommonEventFile(it, name);
  } else {
    number = FindCommonEventByName(name);
  }
  if (number < 0 || number >= CommonEventList.Count()) return true;
  if (it.callDepth > CALL_DEPTH_LIMIT) {
    ReportAtLocation(TranslateText("コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。"));
    // Past the hard limit the call is refused, so a script that calls itself
    // by name without end stops growing.
    if (it.callDepth >= CALL_BY_NAME_DEPTH_LIMIT || it.nesting >= CALL_NESTING_LIMIT) {
      ReportRefusedDeepCall(number);
      return true;
    }
  }
  CallCommonEvent(it, number, block);
  return true;
}

bool ExecReserveEvent(Game_Interpreter& it) {
  const int32_t target = ResolveTarget(it, it.ResolvedArg(1));
  if (target >= kCommonTarget) {
    // A reservation of a common event the list does not hold could never start.
    const int32_t number = target % kCommonTarget;
    if (number < CommonEventList.Count()) GameSystem.reservedCommonEvent = number;
    return true;
  }
  Game_Event* event = GameMap.FindEvent(target);
  if (event && it.ResolvedArg(2) < event->PageCount()) event->RequestStart();
  return true;
}

// ---- labels ----

bool ExecJumpToLabel(Game_Interpreter& it) {
  const Data_EventCommand& cmd = it.Command();
  const auto& jv = cmd.JumpTargets();
  if (!jv.empty()) {
    if (jv.size() < 2) return true;
    const int32_t ops = jv.size() >= 3 ? jv[2] : 0;
    for (int32_t i = 0; i < ops && static_cast<size_t>(4 + 2 * i) < jv.size(); ++i) {
      const int32_t a = jv[static_cast<size_t>(3 + 2 * i)], b = jv[static_cast<size_t>(4 + 2 * i)];
      if (a == -1)
        PopLoop(it);
      else
        PushLoop(it, a, b);
    }
    it.line = jv[1];
    return true;
  }
  const std::string& text = it.StringArg(0);
  const EventCommandList& list = *it.commandList;
  // Where the jump's text and every label text of the list are their own
  // expansion, the interpreter's index of the list answers for the walk.
  //   bench_compiled BM_RunLongScriptWithLabels (an uncompiled list of
  //   10,000 / 100,000 commands, a label every 10 and a jump every 50, run to
  //   its end from a fresh copy, as a page is; medians of 5 interleaved runs,
  //   load 6 to 9 on the 8 cores): 9.0 / 689 ms -> 0.65 / 6.1 ms a run.
  const LabelJumpIndex* index =
      TextExpandsToItself(text) ? it.labelJumps.IndexOf(list, &TextExpandsToItself) : nullptr;
  LabelJump jump;
  if (index) {
    jump = index->Find(it.line, text);
  } else {
    const std::string label = ExpandCommandText(it, text);
    jump = WalkToLabel(list, it.line, [&](const Data_EventCommand& c) {
      return c.Code() == CMD_LABEL && !c.Strings().empty() && ExpandCommandText(it, c.Strings()[0]) == label;
    });
  }
  if (jump.target < 0) return true;
  for (const LabelLoopOp& op : jump.ops) {
    if (op.pop)
      PopLoop(it);
    else
      PushLoop(it, op.indent, op.count);
  }
  it.line = jump.target;
  return true;
}

bool ExecInterruptEvent(Game_Interpreter&) {
  Game_Interpreter& main = MainInterpreter();
  if (main.IsRunning()) main.interruptRequest = 1;
  return true;
}

}  // namespace

void RegisterControlFlowHandlers() {
  RegisterCommandHandler(CMD_LOOP, &ExecLoop);
  RegisterCommandHandler(CMD_LOOP_COUNT, &ExecLoopCount);
  RegisterCommandHandler(CMD_BREAK_LOOP, &ExecBreakLoop);
  RegisterCommandHandler(CMD_CONTINUE_LOOP, &ExecContinueLoop);
  RegisterCommandHandler(CMD_LOOP_END, &ExecLoopEnd);
  RegisterCommandHandler(CMD_CASE, &ExecCase);
  RegisterCommandHandler(CMD_CASE_ALT, &ExecCase);
  RegisterCommandHandler(CMD_CASE_NOJUMP, &ExecCaseNoJump);
  RegisterCommandHandler(CMD_CASE_ALT_NOJUMP, &ExecCaseNoJump);
  RegisterCommandHandler(CMD_BRANCH_END, &ExecBranchEnd);
  RegisterCommandHandler(CMD_EXIT_EVENT, &ExecExitEvent);
  RegisterCommandHandler(CMD_ERASE_EVENT, &ExecEraseEvent);
  RegisterCommandHandler(CMD_RETURN_TO_TITLE, &ExecReturnToTitle);
  RegisterCommandHandler(CMD_END_GAME, &ExecEndGame);
  RegisterCommandHandler(CMD_STOP_MAP_DRAWING, &ExecStopMapDrawing);
  RegisterCommandHandler(CMD_RESUME_MAP_DRAWING, &ExecResumeMapDrawing);
  RegisterCommandHandler(CMD_WAIT, &ExecWait);
  RegisterCommandHandler(CMD_MOVE_ROUTE, &ExecMoveRoute);
  RegisterCommandHandler(CMD_WAIT_FOR_MOVES, &ExecWaitForMoves);
  RegisterCommandHandler(CMD_CALL_EVENT, &ExecCallEvent);
  RegisterCommandHandler(CMD_CALL_EVENT_BY_NAME, &ExecCallEventByName);
  RegisterCommandHandler(CMD_RESERVE_EVENT, &ExecReserveEvent);
  RegisterCommandHandler(CMD_JUMP_TO_LABEL, &ExecJumpToLabel);
  RegisterCommandHandler(CMD_INTERRUPT_EVENT, &ExecInterruptEvent);
}
