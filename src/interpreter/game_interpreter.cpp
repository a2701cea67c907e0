#include "interpreter/game_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "interpreter/command_table.h"
#include "interpreter/common_event_names.h"
#include "interpreter/common_event_runner.h"
#include "interpreter/debug_text.h"
#include "interpreter/interpreter_registry.h"
#include "interpreter/world_hooks.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_text_entry.h"
#include "gamedata/error_report.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
#include "gamedata/startup_values.h"

uint8_t LoadedThisFrame = 0;

namespace {

// Key codes of the kit's key table that end a text entry.
constexpr int kEscapeKey = 1, kEnterKey = 28;

// The map world and the windows through the hooks start-up installs; until
// then there is no map, no character and nothing to wait for.
namespace World {
const InterpreterWorldHooks& H() { return InstalledInterpreterWorldHooks; }
int32_t CurrentMapId() { return H().currentMapId ? H().currentMapId() : -1; }
bool EventExists(int32_t id) { return H().eventExists && H().eventExists(id); }
bool CharacterId(CharacterRef c, int32_t& id) { return !c.empty() && H().characterId && H().characterId(c, id); }
bool ForcedRouteActive(CharacterRef c) { return !c.empty() && H().forcedRouteActive && H().forcedRouteActive(c); }
bool AnyForcedRouteActive() { return H().anyForcedRouteActive && H().anyForcedRouteActive(); }
void StopAllForcedRoutes() {
  if (H().stopAllForcedRoutes) H().stopAllForcedRoutes();
}
bool IsScrolling() { return H().isScrolling && H().isScrolling(); }
void RequestPageRefresh() {
  if (H().requestPageRefresh) H().requestPageRefresh();
}
bool PageRefreshRequested() { return H().pageRefreshRequested && H().pageRefreshRequested(); }
void RefreshEvents() {
  if (H().refreshEvents) H().refreshEvents();
}
void RestoreDirectionAfterEvent(int32_t id) {
  if (H().restoreDirectionAfterEvent) H().restoreDirectionAfterEvent(id);
}
int32_t TakeStartingEvent(EventCommandList& commands) {
  return H().takeStartingEvent ? H().takeStartingEvent(commands) : -1;
}
void CloseWindows() {
  if (H().closeWindows) H().closeWindows();
}
}  // namespace World

// Every script stops for the rest of the frame: the frame command count was
// put at its cap (the flag keeps it so even if something lowers the count),
// the game is ending, or a reset is pending.
bool ScriptsStopped() {
  const Game_System& s = GameSystem;
  return s.frame.commandsStopped || s.gameState == -1 || s.resetInProgress;
}

void WriteErrorLocation(const Game_Interpreter& it) {
  GameErrorContext.mapEventId = it.mapEventId;
  GameErrorContext.commonEventId = it.commonEventId;
  GameErrorContext.line = it.line;
}

// Where a copied or moved record's pointers into its own command copy must point.
const Data_EventCommand* RepointCommand(const Data_EventCommand* command, const EventCommandList& from,
                                        const EventCommandList& to) {
  if (!command || from.empty() || command < from.data() || command >= from.data() + from.size()) return command;
  const size_t index = static_cast<size_t>(command - from.data());
  return index < to.size() ? to.data() + index : nullptr;
}

enum class TurnOutcome { kReturn, kRunChild };

}  // namespace

// ---- record -----------------------------------------------------------------------------------

Game_Interpreter::Game_Interpreter() { ref_ = RegisterInterpreter(this); }

Game_Interpreter::Game_Interpreter(const Game_Interpreter& other) {
  ref_ = RegisterInterpreter(this);
  CopyFields(other);
}

Game_Interpreter& Game_Interpreter::operator=(const Game_Interpreter& other) {
  if (this == &other) return *this;
  // The record now holds another script: waiters recorded for the old one
  // must not reach it.
  UnregisterInterpreter(ref_);
  ref_ = RegisterInterpreter(this);
  ReleaseChain();
  CopyFields(other);
  return *this;
}

Game_Interpreter::Game_Interpreter(Game_Interpreter&& other) noexcept {
  ref_ = other.ref_;
  other.ref_ = RegisterInterpreter(&other);
  RelocateInterpreter(ref_, this);
  MoveFields(std::move(other));
}

Game_Interpreter& Game_Interpreter::operator=(Game_Interpreter&& other) noexcept {
  if (this == &other) return *this;
  // The token follows the script: this record takes the moved one's, and the
  // moved-from record takes (and later drops) this record's old one.
  std::swap(ref_, other.ref_);
  RelocateInterpreter(ref_, this);
  RelocateInterpreter(other.ref_, &other);
  ReleaseChain();
  MoveFields(std::move(other));
  return *this;
}

Game_Interpreter::~Game_Interpreter() {
  if (textEntry != 0) CloseTextEntryAsCancel();
  ReleaseChain();
  UnregisterInterpreter(ref_);
}

// The fields that copy alike whether the record is copied or moved.
void Game_Interpreter::CopyPlainFields(const Game_Interpreter& o) {
  mainFlag = o.mainFlag;
  callDepth = o.callDepth;
  nesting = o.nesting;
  line = o.line;
  messageWait = o.messageWait;
  moveWait = o.moveWait;
  keyWait = o.keyWait;
  mapId = o.mapId;
  mapEventId = o.mapEventId;
  commonEventId = o.commonEventId;
  waitFrames = o.waitFrames;
  parent = o.parent;
  branchSlots = o.branchSlots;
  keyboardInputState = o.keyboardInputState;
  padInputState = o.padInputState;
  textEntry = o.textEntry;
  textEntryTarget = o.textEntryTarget;
  cancelNotAllowed = o.cancelNotAllowed;
  specificKeyCode = o.specificKeyCode;
  downloadWait = o.downloadWait;
  waitedEvent = o.waitedEvent;
  interruptRequest = o.interruptRequest;
  parallelFlag = o.parallelFlag;
  returnDestination = o.returnDestination;
  returnSource = o.returnSource;
  scrollWait = o.scrollWait;
}

void Game_Interpreter::CopyFields(const Game_Interpreter& o) {
  CopyPlainFields(o);
  callChain.clear();
  for (const auto& child : o.callChain) {
    callChain.push_back(std::make_unique<Game_Interpreter>(*child));
    callChain.back()->parent = this;
  }
  ownCommands = o.ownCommands;
  commandList = o.commandList == &o.ownCommands ? &ownCommands : o.commandList;
  autoStartCommonEvents = o.autoStartCommonEvents;
  loopIndents = o.loopIndents;
  loopCounts = o.loopCounts;
  textEntryText = o.textEntryText;
  currentCommand = RepointCommand(o.currentCommand, o.ownCommands, ownCommands);
  labelJumps.Forget();
}

void Game_Interpreter::MoveFields(Game_Interpreter&& o) {
  const bool ownList = o.commandList == &o.ownCommands;
  CopyPlainFields(o);
  callChain = std::move(o.callChain);
  o.callChain.clear();
  for (auto& child : callChain) child->parent = this;
  // The moved vector keeps its elements in place, so the current command stays valid.
  ownCommands = std::move(o.ownCommands);
  commandList = ownList ? &ownCommands : o.commandList;
  autoStartCommonEvents = std::move(o.autoStartCommonEvents);
  loopIndents = std::move(o.loopIndents);
  loopCounts = std::move(o.loopCounts);
  textEntryText = std::move(o.textEntryText);
  currentCommand = o.currentCommand;
  // The moved-from record is left idle; its text entry went with the move.
  labelJumps.Forget();
  o.labelJumps.Forget();
  o.commandList = nullptr;
  o.currentCommand = nullptr;
  o.textEntry = 0;
}

// Removes the whole call chain, the deepest child first. The chain is taken
// apart level by level, so its length never deepens the native stack.
void Game_Interpreter::ReleaseChain() {
  if (callChain.empty()) return;
  std::vector<std::unique_ptr<Game_Interpreter>> all = std::move(callChain);
  callChain.clear();
  for (size_t i = 0; i < all.size(); ++i) {
    std::vector<std::unique_ptr<Game_Interpreter>> below = std::move(all[i]->callChain);
    all[i]->callChain.clear();
    for (auto& child : below) all.push_back(std::move(child));
  }
  while (!all.empty()) all.pop_back();
}

void Game_Interpreter::CloseTextEntryAsCancel() {
  GameSystem.textEntryOpen = 0;
  DeleteTextEntry(textEntry);
  GameVariables.WriteSystemVariable(SYSVAR_KEYBOARD_INPUT_RESULT, -1);
  textEntry = 0;
  cancelNotAllowed = 0;
  SetString(textEntryTarget, textEntryText);
}

// ---- lifecycle --------------------------------------------------------------------------------

void Game_Interpreter::Start(bool isMain) {
  textEntry = 0;
  callDepth = 0;
  mainFlag = isMain ? 1 : 0;
  if (isMain) {
    autoStartCommonEvents.clear();
    for (int32_t i = 0; i < CommonEventList.Count(); ++i)
      if ((CommonEventList[static_cast<size_t>(i)].trigger & 0x0F) == 1) autoStartCommonEvents.push_back(i);
  }
  Clear();
}

void Game_Interpreter::Clear() {
  mapId = 0;
  mapEventId = -1;
  commonEventId = -1;
  messageWait = moveWait = keyWait = 0;
  waitFrames = 0;
  commandList = nullptr;
  currentCommand = nullptr;
  labelJumps.Forget();
  ReleaseChain();
  std::fill(branchSlots.begin(), branchSlots.begin() + INTERPRETER_CLEARED_BRANCH_SLOTS, 0);
  loopIndents.clear();
  keyboardInputState = padInputState = 0;
  returnDestination = returnSource = 0;
}

void Game_Interpreter::Setup(const EventCommandList* commands, int32_t newMapEventId,
                             int32_t newCommonEventId) {
  Clear();
  mapId = World::CurrentMapId();
  mapEventId = newMapEventId;
  commonEventId = newCommonEventId;
  commandList = commands;
  line = 0;
}

void Game_Interpreter::SetupOwnCopy(const EventCommandList& commands, int32_t newMapEventId,
                                    int32_t newCommonEventId) {
  if (&commands != &ownCommands) ownCommands = commands;
  Setup(&ownCommands, newMapEventId, newCommonEventId);
}

void Game_Interpreter::EndEvent() {
  commandList = nullptr;
  labelJumps.Forget();
  line = -1;
  loopIndents.clear();
  if (GameSystem.resetInProgress) return;
  if (mainFlag && callDepth == 0 && mapEventId >= 0 && World::EventExists(mapEventId)) {
    World::RestoreDirectionAfterEvent(mapEventId);
    mapEventId = -1;
  }
}

// ---- frame step -------------------------------------------------------------------------------

// The turns of one interpreter's frame step. `resumed`: the turn goes on
// after the child of the running call had its frame step.
struct InterpreterFrameStep {
  static TurnOutcome Run(Game_Interpreter& it, bool resumed);
  static void ReportEndlessLoop(Game_Interpreter& it);
  static bool TextEntryStep(Game_Interpreter& it);
  static void CopyReturnValue(Game_Interpreter& it);
};

void Game_Interpreter::Update() {
  if (LoadedThisFrame || ScriptsStopped()) return;
  WriteErrorLocation(*this);
  // An interpreter runs its child's frame step inside its own turn. The chain
  // of calls is walked with an explicit stack, so a deep chain never deepens
  // the native stack.
  std::vector<Game_Interpreter*> stack{this};
  bool resumed = false;
  while (!stack.empty()) {
    Game_Interpreter& it = *stack.back();
    if (InterpreterFrameStep::Run(it, resumed) == TurnOutcome::kRunChild) {
      Game_Interpreter* child = it.Child();
      child->parent = &it;
      if (LoadedThisFrame) {
        resumed = true;
        continue;
      }
      WriteErrorLocation(*child);
      stack.push_back(child);
      resumed = false;
    } else {
      stack.pop_back();
      resumed = true;
    }
  }
}

void InterpreterFrameStep::ReportEndlessLoop(Game_Interpreter& it) {
  const int64_t elapsedMs = (GetTickMicroseconds() - GameSystem.frame.startRing[0]) / 1000;
  const int k = std::max(1, FramesPerTick);
  std::string second;
  if (elapsedMs >= 17LL * k)
    second = FormatReportLine(
        TranslateText("1フレームの処理時間が %d msになっています、1フレームの処理はなるべく%dms以下にしてください"),
        static_cast<int>(std::min<int64_t>(elapsedMs, INT32_MAX)), 16 * k);
  ReportAtLocation(TranslateText("1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります"),
                   second);
  it.waitFrames = 3;
  GameSystem.frame.commandCount = 0;
}

void InterpreterFrameStep::CopyReturnValue(Game_Interpreter& it) {
  if (it.returnDestination != 0) {
    const int32_t cell = it.returnSource % 100;
    if (cell >= COMMON_SELF_FIRST_STRING && cell < COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS)
      it.SetString(it.returnDestination, it.GetString(it.returnSource));
    else
      it.SetNumber(it.returnDestination, it.GetNumber(it.returnSource));
  }
  it.returnDestination = 0;
  it.returnSource = 0;
}

// False while the player is still typing. Escape (where cancelling is
// allowed, or in games of version 202 and older) and an Enter key that a
// script simulated end the entry without asking the kit.
bool InterpreterFrameStep::TextEntryStep(Game_Interpreter& it) {
  const Game_Input& in = GameInput;
  const bool escape = in.keys[kEscapeKey] && !in.previousKeys[kEscapeKey];
  const bool cancelByEscape = escape && (GameInfo.BehaviourVersion() <= 202 || it.cancelNotAllowed == 0);
  const bool simulatedEnter = in.forcedKeys[kEnterKey] || (in.keys[kEnterKey] && !in.rawKeys[kEnterKey]);
  int state = 1;
  if (!cancelByEscape && !simulatedEnter) {
    state = TextEntryState(it.textEntry);
    if (state == 0) return false;
  }
  GameSystem.textEntryOpen = 0;
  if (escape || state == 2) {
    it.CloseTextEntryAsCancel();
    return true;
  }
  GameVariables.WriteSystemVariable(SYSVAR_KEYBOARD_INPUT_RESULT, 0);
  std::string typed = TextEntryString(it.textEntry);
  DeleteTextEntry(it.textEntry);
  // Typed text never carries message codes: a backslash becomes the literal-backslash token.
  std::string text;
  for (char c : typed) {
    if (c == '\x01') continue;
    if (c == '\\')
      text += "\x01\x02\x01";
    else
      text.push_back(c);
  }
  it.textEntryText = text;
  it.SetString(it.textEntryTarget, text);
  it.textEntry = 0;
  return true;
}

TurnOutcome InterpreterFrameStep::Run(Game_Interpreter& it, bool resumed) {
  Game_System& sys = GameSystem;
  for (;;) {
    if (!resumed) {
      if (ScriptsStopped()) return TurnOutcome::kReturn;
      if (++sys.frame.commandCount > FRAME_STEP_CAP) ReportEndlessLoop(it);
      if (it.mainFlag && MainInterpreter().interruptRequest == 1) it.TakeInterrupt();
      if (!it.callChain.empty()) return TurnOutcome::kRunChild;
    } else {
      resumed = false;
      if (LoadedThisFrame || sys.gameState <= 0) return TurnOutcome::kReturn;
      Game_Interpreter* child = it.Child();
      if (child && !child->IsRunning()) {
        CopyReturnValue(it);
        it.ReleaseChain();
      }
      if (!it.callChain.empty()) return TurnOutcome::kReturn;
    }
    if (it.textEntry != 0 && !TextEntryStep(it)) return TurnOutcome::kReturn;
    if (it.downloadWait != 0) return TurnOutcome::kReturn;
    if (it.messageWait) return TurnOutcome::kReturn;
    if (sys.transition.running && (sys.transition.wait || sys.transition.twoStage)) return TurnOutcome::kReturn;
    if (it.waitedEvent != WAITED_EVENT_NONE) {
      if (World::ForcedRouteActive(it.CharacterArgument(it.waitedEvent))) return TurnOutcome::kReturn;
      it.waitedEvent = WAITED_EVENT_NONE;
    }
    if (it.moveWait) {
      if (World::AnyForcedRouteActive()) return TurnOutcome::kReturn;
      it.moveWait = 0;
    }
    if (it.scrollWait) {
      if (World::IsScrolling()) return TurnOutcome::kReturn;
      it.scrollWait = 0;
    }
    if (it.keyWait) {
      it.UpdateKeyInput();
      return TurnOutcome::kReturn;
    }
    if (it.waitFrames > 0) {
      it.waitFrames -= std::max(1, FramesPerTick);
      return TurnOutcome::kReturn;
    }
    if (sys.transfer.pending && sys.transfer.target[0] != World::CurrentMapId()) return TurnOutcome::kReturn;
    if (sys.gameState == 0) return TurnOutcome::kReturn;
    if (!it.IsRunning()) {
      if (it.mainFlag && it.callDepth == 0) it.StartNextEvent();
      if (!it.IsRunning()) return TurnOutcome::kReturn;
    }
    WriteErrorLocation(it);
    World::RequestPageRefresh();
    sys.runningInterpreter = it.Ref();
    if (!it.RunCommands()) return TurnOutcome::kReturn;
    if (sys.gameState <= 0) return TurnOutcome::kReturn;
    if (DatabaseMissCount >= 1) {
      ShowErrorOverlay(
          1,
          FormatReportLine(TranslateText("Ev%d Common%d Line%d DBの存在しない部分を読みに行こうとしました"),
                           it.mapEventId, it.commonEventId, it.line),
          "", "");
      DatabaseMissCount = 0;
    }
    if (LoadedThisFrame) return TurnOutcome::kReturn;
    ++it.line;
  }
}

bool Game_Interpreter::ChainWaitsOnMessage() const {
  // Without recursion, as ReleaseChain: chains may be hundreds of calls deep.
  std::vector<const Game_Interpreter*> open;
  for (const auto& child : callChain) open.push_back(child.get());
  while (!open.empty()) {
    const Game_Interpreter* it = open.back();
    open.pop_back();
    if (it->messageWait) return true;
    for (const auto& child : it->callChain) open.push_back(child.get());
  }
  return false;
}

void Game_Interpreter::TakeInterrupt() {
  MainInterpreter().interruptRequest = 0;
  // A message shown by a called script closes with the script: left open,
  // it would wait on a script that is gone.
  const bool messageShown = messageWait || ChainWaitsOnMessage();
  ReleaseChain();
  if (textEntry != 0) CloseTextEntryAsCancel();
  downloadWait = 0;
  if (messageShown) {
    World::CloseWindows();
    // The windows release their waiter; without them the wait ends here.
    messageWait = 0;
    const int depth = currentCommand ? static_cast<int8_t>(currentCommand->indent) : 0;
    for (int d = 0; d < depth && d < INTERPRETER_BRANCH_SLOTS; ++d) branchSlots[static_cast<size_t>(d)] = BRANCH_TAKEN;
  }
  Game_System& sys = GameSystem;
  if (sys.transition.running && (sys.transition.wait || sys.transition.twoStage)) sys.transition.Stop();
  waitedEvent = WAITED_EVENT_NONE;
  if (moveWait) {
    World::StopAllForcedRoutes();
    moveWait = 0;
  }
  scrollWait = 0;
  keyWait = 0;
  waitFrames = 0;
  EndEvent();
}

void Game_Interpreter::StartNextEvent() {
  if (World::PageRefreshRequested()) World::RefreshEvents();
  int& reserved = GameSystem.reservedCommonEvent;
  if (reserved >= 0) {
    const int32_t number = reserved;
    reserved = -1;
    // A reservation of a common event the list does not hold cannot start.
    if (number < CommonEventList.Count())
      SetupOwnCopy(CommonEventList[static_cast<size_t>(number)].commands, mapEventId, number);
    return;
  }
  EventCommandList page;
  const int32_t event = World::TakeStartingEvent(page);
  if (event >= 0) {
    ownCommands = std::move(page);
    Setup(&ownCommands, event, -1);
    return;
  }
  for (int32_t number : autoStartCommonEvents) {
    if (number < 0 || number >= CommonEventList.Count()) continue;
    const Data_CommonEvent& ce = CommonEventList[static_cast<size_t>(number)];
    if (ce.IsConditionMet(ReadVariableNumber)) {
      SetupOwnCopy(ce.commands, -1, number);
      return;
    }
  }
}

// ---- dispatcher -------------------------------------------------------------------------------

// A command that runs out of memory is reported like any other command error
// and the script goes on after it: a game never ends without a message.
bool Game_Interpreter::RunCommands() {
  for (;;) {
    try {
      return DispatchCommands();
    } catch (const std::bad_alloc&) {
      ReportAtLocation(TranslateText("メモリが不足したため、このコマンドを実行できませんでした。"));
      ++line;  // the dispatch resumes after the command that failed
    }
  }
}

bool Game_Interpreter::DispatchCommands() {
  Game_System& sys = GameSystem;
  int& count = sys.frame.commandCount;
  const EventCommandList* list = commandList;
  const Data_EventCommand* commands = list ? list->data() : nullptr;
  int32_t size = list ? static_cast<int32_t>(list->size()) : 0;
  --line;
  for (;;) {
    if (count >= FRAME_STEP_CAP || sys.frame.commandsStopped) return true;
    if (sys.resetInProgress) return true;
    ++line;
    GameErrorContext.line = line;
    if (commandList != list) {
      list = commandList;
      commands = list ? list->data() : nullptr;
      size = list ? static_cast<int32_t>(list->size()) : 0;
    }
    // A line past the end cannot come from a well-formed list; the script stops.
    if (static_cast<uint32_t>(line) >= static_cast<uint32_t>(size)) {
      EndEvent();
      return true;
    }
    currentCommand = commands + line;
    const CommandEntry& entry = LookupCommand(currentCommand->Code());
    // Inline commands are by far the most frequent: tested first, without a jump table.
    if (entry.kind == CommandKind::kInline) {
      entry.handler(*this);
    } else if (entry.kind != CommandKind::kNoHandler) {
      switch (entry.kind) {
        case CommandKind::kFrame:
          return entry.handler(*this);
        case CommandKind::kEndOfList:
          EndEvent();
          return true;
        case CommandKind::kInterrupt:
        case CommandKind::kEndGame:
          entry.handler(*this);
          return true;
        default:
          break;
      }
    }
    if (++count >= FRAME_STEP_CAP) return true;
  }
}

bool Game_Interpreter::SkipToNextCase() {
  const EventCommandList* list = commandList;
  if (!list || line < 0 || static_cast<size_t>(line) >= list->size()) return true;
  const uint8_t indent = (*list)[static_cast<size_t>(line)].indent;
  while (static_cast<size_t>(line) + 1 < list->size() && (*list)[static_cast<size_t>(line) + 1].indent != indent) ++line;
  return true;
}

void Game_Interpreter::JumpToLoopStart() {
  if (loopIndents.empty() || !commandList) return;
  if (!loopCounts.empty()) --loopCounts.back();
  const int32_t indent = loopIndents.back();
  const EventCommandList& list = *commandList;
  for (int32_t l = std::min<int32_t>(line, static_cast<int32_t>(list.size())) - 1; l >= 0; --l) {
    if (static_cast<int8_t>(list[static_cast<size_t>(l)].indent) == indent) {
      line = l;
      return;
    }
  }
}

void Game_Interpreter::SkipToLoopEnd() {
  if (loopIndents.empty() || !commandList) return;
  const int32_t indent = loopIndents.back();
  const EventCommandList& list = *commandList;
  const int32_t last = static_cast<int32_t>(list.size()) - 1;
  for (int32_t l = line + 1; l < last; ++l) {
    const Data_EventCommand& c = list[static_cast<size_t>(l)];
    const int32_t code = c.Code();
    if ((code == CMD_LOOP_END || (code >= CMD_X_LOOP_BACK && code <= CMD_X_LOOP_BACK + 999)) &&
        static_cast<int8_t>(c.indent) == indent) {
      line = l;
      loopIndents.pop_back();
      if (!loopCounts.empty()) loopCounts.pop_back();
      return;
    }
  }
}

// ---- variables --------------------------------------------------------------------------------

namespace {

// The map whose self variables a this-map IDs addresses: the interpreter's
// own map, unless a common event runs under a newer behaviour version.
inline void SetMapContext(const Game_Interpreter& it) {
  if (it.commonEventId == -1 || GameInfo.BehaviourVersion() < 317) GameVariables.mapOverride = it.mapId;
}

// The same before a store call that takes the map context whatever the ID: the
// context only matters for map self variables, so for every other ID it is
// set without asking the behaviour version (the call takes it again at once).
inline void SetMapContextFor(const Game_Interpreter& it, int32_t absoluteId) {
  if (absoluteId >= VARID_MAP_SELF_BASE && absoluteId <= VARID_MAP_SELF_END)
    SetMapContext(it);
  else
    GameVariables.mapOverride = it.mapId;
}

// this-map-event self variables, this-common-event self variables and this
// event's information become absolute IDs (computed in 64 bits: an absurd
// map-event or common-event id gives an ID the store refuses, never an overflow).
inline int32_t Rebase(int32_t id, int32_t cells, int32_t owner, int32_t target) {
  const int64_t v = static_cast<int64_t>(id % cells) + static_cast<int64_t>(owner) * cells + target;
  return v > INT32_MAX || v < INT32_MIN ? -1 : static_cast<int32_t>(v);
}

// The cell of a normal or reserve variable that exists, or null. Scripts
// touch these far more than anything else, so the interpreter reads and
// writes them in place, exactly as the store does (which also drops its
// one-shot map context); every other ID, and a missing cell with its report,
// goes through the store.
inline int32_t* NormalVariableCell(int32_t id) {
  const uint32_t d = static_cast<uint32_t>(id) - static_cast<uint32_t>(VARID_NORMAL_BASE);
  if (d > static_cast<uint32_t>(VARID_NORMAL_END - VARID_NORMAL_BASE)) return nullptr;
  const size_t array = d / VARID_RESERVE_STRIDE, index = d % VARID_RESERVE_STRIDE;
  std::vector<std::vector<int32_t>>& arrays = GameVariables.arrays;
  if (array >= arrays.size() || index >= arrays[array].size()) return nullptr;
  return &arrays[array][index];
}

bool InThisMapSelf(int32_t id) { return id >= VARID_THIS_EVENT_SELF && id <= VARID_THIS_EVENT_SELF + 99999; }
bool InThisCommonSelf(int32_t id) { return id >= VARID_THIS_COMMON_SELF && id <= VARID_THIS_COMMON_SELF + 99999; }
bool InThisEventInfo(int32_t id) { return id >= VARID_THIS_EVENT_INFO && id <= VARID_THIS_EVENT_INFO + 9999; }

std::string FormatWatchTail() { return "\r\n    " + DebugLocationSuffix(); }

void TraceWatchedNumber(int32_t id, int32_t value) {
  if (!DebugWindowOpen || WatchedVariables.find(id) == WatchedVariables.end()) return;
  AppendDebugLogEntry(FormatReportLine(TranslateText("# ValWatch=>  %d = %s"), id, std::to_string(value).c_str()) +
                      FormatWatchTail());
}

void TraceWatchedString(int32_t id, const std::string& text) {
  if (!DebugWindowOpen || WatchedVariables.find(id) == WatchedVariables.end()) return;
  std::string head = TranslateText("# ValWatch=>  %d = %s");
  const size_t at = head.find("%d = %s");
  if (at != std::string::npos) head.erase(at);
  AppendDebugLogEntry(head + std::to_string(id) + " = " + text + FormatWatchTail());
}

}  // namespace

int32_t Game_Interpreter::GetVariableNumber(int32_t id) {
  if (int32_t* cell = NormalVariableCell(id)) {
    GameVariables.mapOverride = -1;
    return *cell;
  }
  if (InThisMapSelf(id))
    id = Rebase(id, 10, mapEventId, VARID_MAP_SELF_BASE);
  else if (InThisCommonSelf(id))
    id = Rebase(id, 100, commonEventId, VARID_COMMON_SELF_BASE);
  else if (InThisEventInfo(id))
    id = Rebase(id, 10, mapEventId, VARID_EVENT_INFO_BASE);
  SetMapContextFor(*this, id);
  return GameVariables.GetNumber(id);
}

std::string Game_Interpreter::GetString(int32_t id) {
  if (InThisCommonSelf(id))
    id = Rebase(id, 100, commonEventId, VARID_COMMON_SELF_BASE);
  else if (InThisEventInfo(id))
    id = Rebase(id, 10, mapEventId, VARID_EVENT_INFO_BASE);
  SetMapContext(*this);
  return GameVariables.GetString(id);
}

const std::string* Game_Interpreter::StoredString(int32_t id) {
  if (InThisCommonSelf(id)) id = Rebase(id, 100, commonEventId, VARID_COMMON_SELF_BASE);
  return GameVariables.StoredString(id);
}

bool Game_Interpreter::StoredText(int32_t id, std::string_view& text) {
  if (InThisCommonSelf(id)) id = Rebase(id, 100, commonEventId, VARID_COMMON_SELF_BASE);
  return GameVariables.StoredText(id, text);
}

bool Game_Interpreter::RebaseForWrite(int32_t id, int32_t& absoluteId) {
  if (InThisMapSelf(id)) {
    if (mapEventId < 0) {
      ReportAtLocation(FormatReportLine(
          TranslateText("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"), id));
      return false;
    }
    absoluteId = Rebase(id, 10, mapEventId, VARID_MAP_SELF_BASE);
  } else if (InThisCommonSelf(id)) {
    absoluteId = Rebase(id, 100, commonEventId, VARID_COMMON_SELF_BASE);
  } else if (InThisEventInfo(id)) {
    absoluteId = Rebase(id, 10, mapEventId, VARID_EVENT_INFO_BASE);
  } else {
    absoluteId = id;
  }
  return true;
}

void Game_Interpreter::SetNumber(int32_t id, int32_t value) {
  if (int32_t* cell = NormalVariableCell(id)) {
    GameVariables.mapOverride = -1;
    *cell = value;
    TraceWatchedNumber(id, value);
    return;
  }
  int32_t absolute;
  if (!RebaseForWrite(id, absolute)) return;
  SetMapContextFor(*this, absolute);
  GameVariables.SetNumber(absolute, value);
  TraceWatchedNumber(absolute, value);
}

void Game_Interpreter::SetString(int32_t id, const std::string& text) {
  // A this-map-event ID is not rebased for strings (map self variables hold numbers only).
  int32_t absolute = id;
  if (InThisCommonSelf(id))
    absolute = Rebase(id, 100, commonEventId, VARID_COMMON_SELF_BASE);
  else if (InThisEventInfo(id))
    absolute = Rebase(id, 10, mapEventId, VARID_EVENT_INFO_BASE);
  SetMapContextFor(*this, absolute);
  GameVariables.SetString(absolute, text);
  TraceWatchedString(absolute, text);
}

// ---- characters and move routes ---------------------------------------------------------------

CharacterRef Game_Interpreter::CharacterArgument(int32_t argument) {
  using Group = CharacterRef::Group;
  const int32_t id = GetNumber(argument);
  if (id == -1) return mapEventId == -1 ? CharacterRef{} : CharacterRef{Group::kMapEvent, mapEventId};
  if (id == -2) return {Group::kPartyMember, 0};
  if (id <= -3 && id >= -7) return {Group::kPartyMember, -2 - id};
  if (id >= 0) return {Group::kMapEvent, id};
  return {};
}

Data_MoveRoute Game_Interpreter::ResolveMoveRoute(const Data_MoveRoute& route) {
  const int32_t savedMapEventId = mapEventId;
  int32_t targetId = 0;
  if (currentCommand && World::CharacterId(CharacterArgument(Arg(1)), targetId)) mapEventId = targetId;
  Data_MoveRoute resolved = route;
  for (Data_MoveCommand& mc : resolved.commands) {
    const bool twice = mc.code == 28 || mc.code == 55;
    for (size_t j = 0; j < mc.args.size(); ++j) {
      if (twice && j == 0) continue;
      mc.args[j] = GetNumber(mc.args[j]);
      if (twice) mc.args[j] = GetNumber(mc.args[j]);
    }
  }
  mapEventId = savedMapEventId;
  return resolved;
}

// ---- what handlers read -----------------------------------------------------------------------

const std::string& Game_Interpreter::StringArg(int i) const {
  static const std::string kEmpty;
  const auto& s = currentCommand->Strings();
  return i >= 0 && static_cast<size_t>(i) < s.size() ? s[static_cast<size_t>(i)] : kEmpty;
}


int32_t Game_Interpreter::GetBranchSlot(int depth) const {
  return depth >= 0 && depth < INTERPRETER_BRANCH_SLOTS ? branchSlots[static_cast<size_t>(depth)] : 0;
}

void Game_Interpreter::SetBranchSlot(int depth, int32_t value) {
  if (depth >= 0 && depth < INTERPRETER_BRANCH_SLOTS) branchSlots[static_cast<size_t>(depth)] = value;
}

// ---- the main interpreter and the shell's hooks -----------------------------------------------

namespace {
// The screen record holds the main interpreter; until the wiring points here
// at it (and in tests that run without the wiring) the core keeps one of its own.
Game_Interpreter* g_mainInterpreter = nullptr;
}  // namespace

Game_Interpreter& MainInterpreter() {
  static Game_Interpreter own;
  return g_mainInterpreter ? *g_mainInterpreter : own;
}

void SetMainInterpreter(Game_Interpreter* interpreter) { g_mainInterpreter = interpreter; }

void ResetMainInterpreter() {
  MainInterpreter() = Game_Interpreter();
  MainInterpreter().Start(true);
}

Game_Interpreter* CurrentInterpreter() { return ResolveInterpreter(GameSystem.runningInterpreter); }

void InstallInterpreterHooks() {
  InterpreterHooks h;
  h.clearMessageWait = [](InterpreterRef ref) {
    if (Game_Interpreter* it = ResolveInterpreter(ref)) it->messageWait = 0;
  };
  h.deliverChoice = [](InterpreterRef ref, int depth, int value) {
    Game_Interpreter* it = ResolveInterpreter(ref);
    if (!it) return;
    it->SetBranchSlot(depth, value);
    it->messageWait = 0;
  };
  h.place = [](InterpreterRef ref) -> std::optional<InterpreterPlace> {
    const Game_Interpreter* it = ResolveInterpreter(ref);
    if (!it) return std::nullopt;
    InterpreterPlace p;
    p.mapEventId = it->mapEventId;
    p.commonEventId = it->commonEventId;
    p.line = it->line;
    p.hasCalled = !it->callChain.empty();
    return p;
  };
  h.caller = [](InterpreterRef ref) {
    const Game_Interpreter* it = ResolveInterpreter(ref);
    return it && it->parent ? it->parent->Ref() : InterpreterRef{};
  };
  h.lastCalled = [](InterpreterRef ref) {
    const Game_Interpreter* it = ResolveInterpreter(ref);
    const Game_Interpreter* called = it ? it->Child() : nullptr;
    return called ? called->Ref() : InterpreterRef{};
  };
  InstalledInterpreterHooks = h;
}

void ResetInterpreterState() {
  ResetMainInterpreter();
  ResetCommandHandlers();
  LoadedThisFrame = 0;
  ResetDebugText();
  ClearCommonEventNameMaps();
  InstallInterpreterHooks();
}
