// The event-script interpreter: runs one command list a frame at a time.
//
// One interpreter runs the game's main scripts (the main interpreter); every
// parallel common event and parallel map event has its own; a call of a
// common event or a map-event page runs in a child interpreter held by the
// caller. The frame routine calls Update once per frame on the main
// interpreter and on each runner.
//
// Command handlers are plain functions `bool (Game_Interpreter&)`. The table
// of command codes fixes how the dispatcher treats each handler (inline or
// frame); subsystems register the handler functions they implement with
// RegisterCommandHandler. A code of the table whose handler is not
// registered goes through ExecUnregisteredCommand, which names the code once
// per run on standard error and lets the script go on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/event_command.h"
#include "interpreter/character_ref.h"
#include "interpreter/command_codes.h"
#include "interpreter/label_jumps.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"

struct Data_MoveRoute;

// ---- limits ----------------------------------------------------------------------------------
constexpr int INTERPRETER_BRANCH_SLOTS = 500;
// Branch slots 0..49 are cleared when a script starts; the rest keep their values.
constexpr int INTERPRETER_CLEARED_BRANCH_SLOTS = 50;
// A branch slot holding this value: a case of the branch was taken.
constexpr int32_t BRANCH_TAKEN = -100;
// Count of an endless loop.
constexpr int32_t LOOP_ENDLESS_COUNT = 2000000000;
// A common-event call from a deeper interpreter is refused.
constexpr int32_t CALL_DEPTH_LIMIT = 500;
// Calls by name above CALL_DEPTH_LIMIT are made after a warning; above this
// depth they are refused, so a script that calls itself by name for ever
// cannot exhaust memory or the native stack of the copy and report paths.
constexpr int32_t CALL_BY_NAME_DEPTH_LIMIT = 1000;
// No call of any kind is made from an interpreter with this many callers
// above it. A map-event call keeps call depth 0, so map events (and common
// events they call) calling each other were limited by nothing else.
constexpr int32_t CALL_NESTING_LIMIT = 1000;
// No waited event.
constexpr int32_t WAITED_EVENT_NONE = -1000;

// ---- dispatcher table ------------------------------------------------------------------------
class Game_Interpreter;
using CommandHandler = bool (*)(Game_Interpreter&);

// How the dispatcher treats a code.
enum class CommandKind : uint8_t {
  kNoHandler,  // skipped like an inline command (comments, labels, unknown codes)
  kInline,     // result ignored, the next command runs in the same pass
  kFrame,      // the pass ends with the handler's result
  kEndOfList,  // ends the script and the pass, result true
  kInterrupt,  // the handler runs, the pass ends with true
  kEndGame,    // ends the program
};

// Installs the handler of a code the command table names; false (nothing
// changed) for a code outside the table. A null handler puts the code back
// on the path of a code without a handler.
bool RegisterCommandHandler(int32_t code, CommandHandler handler);
// The handler in force for a code (null for codes without handler).
CommandHandler GetCommandHandler(int32_t code);
// The one path for table codes whose handler is not registered: names the
// code on standard error (once per code and run) and returns true.
bool ExecUnregisteredCommand(Game_Interpreter& interpreter);
// A fresh table: every code without a handler until the handlers are
// registered again (RegisterAllCommandHandlers, with the handlers).
void ResetCommandHandlers();

// ---- the interpreter record ------------------------------------------------------------------
class Game_Interpreter {
 public:
  Game_Interpreter();  // the fresh record
  // Copies every field; the copy is a new interpreter with its own token, and
  // its children point at it as their caller.
  Game_Interpreter(const Game_Interpreter& other);
  Game_Interpreter& operator=(const Game_Interpreter& other);
  // A move keeps the token: waiters recorded for the moved interpreter reach it at its new place.
  Game_Interpreter(Game_Interpreter&& other) noexcept;
  Game_Interpreter& operator=(Game_Interpreter&& other) noexcept;
  // Closes an open text entry as on cancel, then goes with its children.
  ~Game_Interpreter();

  // ---- lifecycle ----
  void Start(bool isMain);
  void Clear();
  // Starts a script over a list the interpreter does not own; the list must
  // outlive the script (the common-event list keeps its elements in place).
  void Setup(const EventCommandList* commands, int32_t mapEventId, int32_t commonEventId);
  // Starts a script over a private copy of `commands` (map-event pages,
  // reserved and auto-start common events).
  void SetupOwnCopy(const EventCommandList& commands, int32_t mapEventId, int32_t commonEventId);
  bool IsRunning() const { return commandList != nullptr; }
  // The frame step.
  void Update();
  // Picks the main interpreter's next script.
  void StartNextEvent();
  // Draws the input box of an open string-input entry.
  void DrawStringInput();
  // The dispatcher: one pass over the commands.
  bool RunCommands();
  // The pass itself, from the command after `line`.
  bool DispatchCommands();
  void EndEvent();
  bool SkipToNextCase();
  void JumpToLoopStart();
  void SkipToLoopEnd();

  // ---- variables, with this-event rebasing ----
  // Below 1,000,000 the argument itself, else the variable it names.
  int32_t GetNumber(int32_t argument) {
    return argument < 1000000 ? argument : GetVariableNumber(argument);
  }
  int32_t GetVariableNumber(int32_t id);
  std::string GetString(int32_t variableId);
  // The text GetString would copy, where the store keeps it (null when the
  // store makes it at each read); see Game_Variables::StoredString.
  const std::string* StoredString(int32_t variableId);
  // The same for database cells too (see Game_Variables::StoredText).
  bool StoredText(int32_t variableId, std::string_view& text);
  void SetNumber(int32_t variableId, int32_t value);
  void SetString(int32_t variableId, const std::string& text);
  // The absolute ID a write to `variableId` reaches, or false when it is
  // refused (a this-map-event ID without a map event; the report is shown).
  bool RebaseForWrite(int32_t variableId, int32_t& absoluteId);

  // The key-input command's reading: writes the code of the frame's input
  // (while waiting: only a code other than 0, which ends the wait).
  void UpdateKeyInput();

  // ---- characters and move routes (map world) ----
  // The character an argument (resolved) names, empty when none; the map
  // world resolves it (`FindCharacter`).
  CharacterRef CharacterArgument(int32_t argument);
  Data_MoveRoute ResolveMoveRoute(const Data_MoveRoute& route);

  // ---- what handlers read ----
  const Data_EventCommand& Command() const { return *currentCommand; }
  int32_t Code() const { return currentCommand->Code(); }
  int32_t ArgCount() const { return static_cast<int32_t>(currentCommand->args.size()); }
  // Argument i as stored (argument 0 is the code); 0 when the command has fewer.
  int32_t Arg(int i) const {
    const auto& a = currentCommand->args;
    return i >= 0 && static_cast<size_t>(i) < a.size() ? a[static_cast<size_t>(i)] : 0;
  }
  // Argument i resolved through GetNumber.
  int32_t ResolvedArg(int i) { return GetNumber(Arg(i)); }
  int32_t StringArgCount() const { return static_cast<int32_t>(currentCommand->Strings().size()); }
  // String i as stored; empty when the command has fewer.
  const std::string& StringArg(int i) const;
  int32_t Indent() const { return static_cast<int8_t>(currentCommand->indent); }
  // The branch slot of an indent depth (out-of-range depths read 0, ignore writes).
  int32_t GetBranchSlot(int depth) const;
  void SetBranchSlot(int depth, int32_t value);
  // The token the shell keeps for this interpreter.
  InterpreterRef Ref() const { return ref_; }
  // The running child, or null.
  Game_Interpreter* Child() const { return callChain.empty() ? nullptr : callChain.front().get(); }

  // ---- record fields, in order ----
  uint8_t mainFlag = 0;
  int32_t callDepth = 0;
  int32_t line = 0;
  uint8_t messageWait = 0;
  uint8_t moveWait = 0;
  uint8_t keyWait = 0;
  int32_t mapId = 0;
  int32_t mapEventId = -1;
  int32_t commonEventId = -1;
  int32_t waitFrames = 0;
  // At most one child: the running call. Owned through a pointer so that a
  // child keeps its place (and its token) while the caller moves.
  std::vector<std::unique_ptr<Game_Interpreter>> callChain;
  Game_Interpreter* parent = nullptr;  // the caller of a child, re-pointed before each run
  std::array<int32_t, INTERPRETER_BRANCH_SLOTS> branchSlots{};
  const EventCommandList* commandList = nullptr;
  EventCommandList ownCommands;
  std::vector<int32_t> autoStartCommonEvents;  // numbers in the common-event list
  std::vector<int32_t> loopIndents;
  std::vector<int32_t> loopCounts;
  int32_t keyboardInputState = 0;
  int32_t padInputState = 0;
  int32_t textEntry = 0;
  int32_t textEntryTarget = 0;
  std::string textEntryText;
  int32_t cancelNotAllowed = 0;
  int32_t specificKeyCode = 0;
  int32_t downloadWait = 0;
  int32_t waitedEvent = WAITED_EVENT_NONE;
  int32_t interruptRequest = 0;
  int32_t parallelFlag = 0;
  const Data_EventCommand* currentCommand = nullptr;
  int32_t returnDestination = 0;
  int32_t returnSource = 0;
  uint8_t scrollWait = 0;
  // How many callers stand above this interpreter, whatever kind of call
  // made each; not part of the record.
  int32_t nesting = 0;
  // The label index of the list it runs; not part of the record, forgotten
  // whenever the list changes (Clear, EndEvent, a copy or a move).
  LabelJumpCache labelJumps;

 private:
  friend struct InterpreterFrameStep;
  void CopyPlainFields(const Game_Interpreter& other);
  void CopyFields(const Game_Interpreter& other);
  void MoveFields(Game_Interpreter&& other);
  void ReleaseChain();
  // Whether a script this one called, at any depth, waits on a message or choices.
  bool ChainWaitsOnMessage() const;
  void CloseTextEntryAsCancel();
  void TakeInterrupt();

  InterpreterRef ref_;
};

// ---- shared values ---------------------------------------------------------------------------
// Set by the load-game command when a load replaced the game state in this
// frame; the frame routine clears it when it completes the reset.
extern uint8_t LoadedThisFrame;
// The interpreter whose commands are running, or null.
Game_Interpreter* CurrentInterpreter();

// The main interpreter: the screen record's once the wiring has set it
// (SetMainInterpreter), the core's own before.
Game_Interpreter& MainInterpreter();
void SetMainInterpreter(Game_Interpreter* interpreter);
// A fresh main interpreter record, started as the main one.
void ResetMainInterpreter();

// Installs the shell's interpreter hooks (message and choice delivery, places
// for the error location). Idempotent.
void InstallInterpreterHooks();

// Back to a fresh state for tests: the main interpreter, the handler table,
// the shared values and the watch set.
void ResetInterpreterState();
