/*
 * Builds and owns the table that gives each event-command code its kind and handler. The fixed
 * rows decide which codes exist and of what kind; a fresh table points all of them at a
 * placeholder handler, and registration later replaces the handler but not the kind. The table is
 * built on first use and published through CurrentCommandTable, which the inline lookups in the
 * header read. A reset builds a new table, so handlers must then be registered again and entries
 * obtained earlier are no longer valid.
 */
#include "interpreter/command_table.h"
#include "interpreter/command_table_for_tests.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/session_notices.h"

namespace {

// Both ends are inclusive; a row for a single code repeats it.
struct CodeRow {
  int32_t first;
  int32_t last;
  CommandKind kind;
};

constexpr CommandKind I = CommandKind::kInline;
constexpr CommandKind F = CommandKind::kFrame;

// Every code that has a handler, with how the dispatcher treats it. Codes in
// no row (comments, labels, unknown codes) are skipped like inline commands.
constexpr CodeRow kRows[] = {
    {CMD_SHOW_MESSAGE, CMD_SHOW_MESSAGE, F},
    {CMD_SHOW_CHOICES, CMD_SHOW_CHOICES, F},
    {CMD_CLOSE_CHOICES, CMD_CLOSE_CHOICES, F},
    {CMD_CLOSE_MESSAGE, CMD_CLOSE_MESSAGE, F},
    {CMD_DEBUG_TEXT, CMD_DEBUG_TEXT, I},
    {CMD_CLEAR_DEBUG_TEXT, CMD_CLEAR_DEBUG_TEXT, I},
    {CMD_CONDITION_NUMBER, CMD_CONDITION_NUMBER, I},
    {CMD_CONDITION_STRING, CMD_CONDITION_STRING, I},
    {CMD_SET_VARIABLE, CMD_SET_VARIABLE, I},
    {CMD_STRING_OPERATION, CMD_STRING_OPERATION, F},
    {CMD_KEY_INPUT, CMD_KEY_INPUT, F},
    {CMD_SET_VARIABLE_PLUS, CMD_SET_VARIABLE_PLUS, I},
    {CMD_SIMULATE_INPUT, CMD_SIMULATE_INPUT, I},
    {CMD_INPUT_ENABLE, CMD_INPUT_ENABLE, I},
    {CMD_TRANSFER, CMD_TRANSFER, F},
    {CMD_SOUND, CMD_SOUND, I},
    {CMD_SYNTH_SPEECH, CMD_SYNTH_SPEECH, I},
    {CMD_PICTURE, CMD_PICTURE, I},
    {CMD_SCREEN_TONE, CMD_SCREEN_TONE, F},
    {CMD_SET_TRANSITION, CMD_SET_TRANSITION, F},
    {CMD_PREPARE_TRANSITION, CMD_PREPARE_TRANSITION, F},
    {CMD_RUN_TRANSITION, CMD_RUN_TRANSITION, F},
    {CMD_LOOP, CMD_LOOP, I},
    {CMD_BREAK_LOOP, CMD_BREAK_LOOP, I},
    {CMD_EXIT_EVENT, CMD_EXIT_EVENT, F},
    {CMD_ERASE_EVENT, CMD_ERASE_EVENT, F},
    {CMD_RETURN_TO_TITLE, CMD_RETURN_TO_TITLE, F},
    {CMD_END_GAME, CMD_END_GAME, CommandKind::kEndGame},
    {CMD_CONTINUE_LOOP, CMD_CONTINUE_LOOP, I},
    {CMD_STOP_MAP_DRAWING, CMD_STOP_MAP_DRAWING, F},
    {CMD_RESUME_MAP_DRAWING, CMD_RESUME_MAP_DRAWING, F},
    {CMD_LOOP_COUNT, CMD_LOOP_COUNT, I},
    {CMD_WAIT, CMD_WAIT, F},
    {CMD_MOVE_ROUTE, CMD_MOVE_ROUTE, F},
    {CMD_WAIT_FOR_MOVES, CMD_WAIT_FOR_MOVES, F},
    {CMD_CALL_EVENT, CMD_CALL_EVENT, F},
    {CMD_RESERVE_EVENT, CMD_RESERVE_EVENT, F},
    {CMD_JUMP_TO_LABEL, CMD_JUMP_TO_LABEL, I},
    {CMD_LOAD_GAME, CMD_LOAD_GAME, F},
    {CMD_READ_SAVE_VARIABLE, CMD_READ_SAVE_VARIABLE, F},
    {CMD_WRITE_SAVE_VARIABLE, CMD_WRITE_SAVE_VARIABLE, F},
    {CMD_MOVE_DURING_EVENTS_ON, CMD_MOVE_DURING_EVENTS_ON, F},
    {CMD_MOVE_DURING_EVENTS_OFF, CMD_MOVE_DURING_EVENTS_OFF, F},
    {CMD_SET_TILE_SETTING, CMD_SET_TILE_SETTING, F},
    {CMD_CHANGE_TILESET, CMD_CHANGE_TILESET, F},
    {CMD_SET_MAP_TILES, CMD_SET_MAP_TILES, F},
    {CMD_DATABASE, CMD_DATABASE, I},
    {CMD_DATABASE_CSV, CMD_DATABASE_CSV, I},
    {CMD_DATABASE_INSERT_REMOVE, CMD_DATABASE_INSERT_REMOVE, I},
    {CMD_DOWNLOAD, CMD_DOWNLOAD, F},
    {CMD_CHANGE_PARTY, CMD_CHANGE_PARTY, F},
    {CMD_SHAKE_SCREEN, CMD_SHAKE_SCREEN, F},
    {CMD_SCROLL_SCREEN, CMD_SCROLL_SCREEN, F},
    {CMD_EFFECT, CMD_EFFECT, F},
    {CMD_CALL_EVENT_BY_NAME, CMD_CALL_EVENT_BY_NAME, F},
    {CMD_CASE, CMD_CASE, I},
    {CMD_CASE_NOJUMP, CMD_CASE_NOJUMP, I},
    {CMD_CASE_ALT, CMD_CASE_ALT, I},
    {CMD_CASE_ALT_NOJUMP, CMD_CASE_ALT_NOJUMP, I},
    {CMD_LOOP_END, CMD_LOOP_END, I},
    {CMD_BRANCH_END, CMD_BRANCH_END, I},
    {CMD_FILE_OPERATION, CMD_FILE_OPERATION, I},
    {CMD_RESTART_PROGRAM, CMD_RESTART_PROGRAM, I},
    {CMD_INTERRUPT_EVENT, CMD_INTERRUPT_EVENT, CommandKind::kInterrupt},
    {CMD_EXTENDED_OPERATION, CMD_EXTENDED_OPERATION, F},
    // The compiled forms.
    {CMD_X_SKIP, CMD_X_SKIP, I},
    {CMD_X_COMPARE, CMD_X_COMPARE_LAST, I},
    {CMD_X_BREAK_LOOP, CMD_X_BREAK_LOOP, I},
    {CMD_X_CONTINUE_LOOP, CMD_X_CONTINUE_LOOP, I},
    {CMD_X_SKIP_LOOP, CMD_X_SKIP_LOOP, I},
    {CMD_X_CALC + 0, CMD_X_CALC + 2, I},
    {CMD_X_CALC + 10, CMD_X_CALC + 12, I},
    {CMD_X_CALC + 20, CMD_X_CALC + 22, I},
    {CMD_X_CALC + 30, CMD_X_CALC + 32, I},
    {CMD_X_CALC + 40, CMD_X_CALC + 41, I},
    {CMD_X_ASSIGN, CMD_X_ASSIGN_LAST, I},
    {CMD_X_DATABASE, CMD_X_DATABASE_LAST, I},
    {CMD_X_CASE, CMD_X_CASE, I},
    {CMD_X_LOOP_BACK, CMD_X_LOOP_BACK, I},
    {CMD_X_COUNT_LOOP_END, CMD_X_COUNT_LOOP_END, I},
};

// A linear scan, used for registration and not by the lookups. Null means the code cannot take a
// handler: 210005, for example, lies between two rows.
const CodeRow* FindRow(int32_t code) {
  for (const CodeRow& r : kRows)
    if (code >= r.first && code <= r.last) return &r;
  return nullptr;
}

struct Tables {
  std::unique_ptr<CommandTable> table;
};

bool IsDirect(int32_t code) { return code >= 0 && code < COMMAND_DIRECT_CODES; }

Tables& T();

// The compiled entry of a code, giving its thousand a group when `add` is set;
// null when the code has no place in the table.
CommandEntry* CompiledSlot(CommandTable& t, int32_t code, bool add) {
  // The sign is tested before dividing, since -1 / 1000 is 0 and would pick thousand 0. Code
  // 250101 gives thousand 250 and remainder 101, which fits; 250128 would be refused.
  if (code < 0 || code >= COMPILED_CODE_END || code % 1000 >= COMPILED_GROUP_SPAN) return nullptr;
  int8_t& group = t.compiledGroup[code / 1000];
  if (group < 0) {
    if (!add) return nullptr;
    // Groups are handed out in order: the next is one above the highest in use, and 0 while all
    // are -1. The rows name nine different thousands, so groups 0 to 8 of the 16 are taken.
    int8_t used = 0;
    for (int8_t g : t.compiledGroup) used = std::max<int8_t>(used, static_cast<int8_t>(g + 1));
    if (used >= COMPILED_GROUPS) return nullptr;
    group = used;
  }
  return &t.compiled[group][code % 1000];
}

void BuildFresh(Tables& t) {
  t.table = std::make_unique<CommandTable>();
  // make_unique leaves these at 0, which is a valid group; without the fill every thousand would
  // share group 0.
  std::fill(std::begin(t.table->compiledGroup), std::end(t.table->compiledGroup), int8_t{-1});
  for (const CodeRow& r : kRows) {
    for (int32_t code = r.first; code <= r.last; ++code) {
      // A code with a row thus has a callable handler from the start; entries outside the rows
      // keep kNoHandler and a null handler.
      const CommandEntry e{r.kind, &ExecUnregisteredCommand};
      CommandEntry* slot = IsDirect(code) ? &t.table->direct[code] : CompiledSlot(*t.table, code, true);
      // Every compiled code of the rows fits the groups; a test checks it.
      if (slot) *slot = e;
    }
  }
}

// The static lives inside the function, so a handler registered while another file's globals are
// being initialized still finds a built table.
Tables& T() {
  static Tables t;
  if (!t.table) {
    BuildFresh(t);
    CurrentCommandTable = t.table.get();
  }
  return t;
}

// Passes false so that a lookup for registration cannot use up a group; only BuildFresh adds them.
CommandEntry* MutableEntry(int32_t code) {
  Tables& t = T();
  if (IsDirect(code)) return &t.table->direct[code];
  return CompiledSlot(*t.table, code, false);
}

std::set<int32_t>& ReportedUnregistered() {
  static std::set<int32_t> s;
  return s;
}

}  // namespace

// Its handler is null, so a caller has to look at the kind before calling. LookupCommand returns
// it for -1, which has no slot in the table.
const CommandEntry kEndOfListEntry{CommandKind::kEndOfList, nullptr};
const CommandEntry kNoHandlerEntry{};
CommandTable* CurrentCommandTable = nullptr;

CommandTable& EnsureCommandTable() { return *T().table; }

CommandKind GetCommandKind(int32_t code) { return LookupCommand(code).kind; }

// The row check comes first because a direct code without a row, such as CMD_COMMENT, does have a
// slot and would otherwise be accepted. A null handler puts the placeholder back.
bool RegisterCommandHandler(int32_t code, CommandHandler handler) {
  if (!FindRow(code)) return false;
  CommandEntry* e = MutableEntry(code);
  if (!e) return false;
  e->handler = handler ? handler : &ExecUnregisteredCommand;
  return true;
}

CommandHandler GetCommandHandler(int32_t code) { return LookupCommand(code).handler; }

bool ExecUnregisteredCommand(Game_Interpreter& interpreter) {
  const int32_t code = interpreter.Code();
  // insert reports true only for a code not seen before, so a command inside a loop gives one
  // notice, not one per pass.
  if (ReportedUnregistered().insert(code).second) {
    SaySessionNotice("note: event command %d has no handler registered; the script goes on without it\n", code);
  }
  return true;
}

// Names a row by its first code even when another code in it lacks the handler: if only 111003 is
// unregistered, the result holds 111000.
std::vector<int32_t> CommandCodesWithoutHandler() {
  std::vector<int32_t> out;
  for (const CodeRow& r : kRows) {
    bool any = false;
    for (int32_t code = r.first; code <= r.last && !any; ++code) any = GetCommandHandler(code) == &ExecUnregisteredCommand;
    if (any) out.push_back(r.first);
  }
  // Keeps the result ascending whatever order the rows are in.
  std::sort(out.begin(), out.end());
  return out;
}

void ResetCommandHandlers() {
  Tables& t = T();
  BuildFresh(t);
  // BuildFresh has just freed the table this pointer referred to, so it must be set again before
  // the next lookup.
  CurrentCommandTable = t.table.get();
  // Codes already reported will be reported once more after the reset.
  ReportedUnregistered().clear();
}
