// The dispatcher's view of the command table: one entry per code.
#pragma once

#include <cstdint>

#include "interpreter/game_interpreter.h"

struct CommandEntry {
  CommandKind kind = CommandKind::kNoHandler;
  CommandHandler handler = nullptr;
};

// Codes below this are looked up directly.
constexpr int32_t COMMAND_DIRECT_CODES = CMD_EXTENDED_OPERATION + 1;
// The compiled codes (thousands 100 to 499) are looked up in two steps: the
// thousand picks a group, the remainder (below the span) the entry. A flat
// table over the whole range would cost megabytes for a few dozen codes.
constexpr int32_t COMPILED_CODE_END = 500000;
constexpr int32_t COMPILED_THOUSANDS = COMPILED_CODE_END / 1000;
constexpr int COMPILED_GROUPS = 16;
constexpr int32_t COMPILED_GROUP_SPAN = 128;

struct CommandTable {
  CommandEntry direct[COMMAND_DIRECT_CODES];
  int8_t compiledGroup[COMPILED_THOUSANDS];  // -1: no compiled code in that thousand
  CommandEntry compiled[COMPILED_GROUPS][COMPILED_GROUP_SPAN];
};
// The table in force: null until first use, then built with every handler
// registered so far.
extern CommandTable* CurrentCommandTable;
CommandTable& EnsureCommandTable();
inline CommandTable& ActiveCommandTable() { return CurrentCommandTable ? *CurrentCommandTable : EnsureCommandTable(); }
extern const CommandEntry kEndOfListEntry;
extern const CommandEntry kNoHandlerEntry;

inline const CommandEntry& LookupCompiledCommand(const CommandTable& t, int32_t code) {
  if (static_cast<uint32_t>(code) >= static_cast<uint32_t>(COMPILED_CODE_END)) return kNoHandlerEntry;
  const int group = t.compiledGroup[code / 1000];
  const int32_t rest = code % 1000;
  if (group < 0 || rest >= COMPILED_GROUP_SPAN) return kNoHandlerEntry;
  return t.compiled[group][rest];
}

inline const CommandEntry& LookupCommand(int32_t code) {
  const CommandTable& t = ActiveCommandTable();
  if (static_cast<uint32_t>(code) < static_cast<uint32_t>(COMMAND_DIRECT_CODES)) return t.direct[code];
  if (code == CMD_END_OF_LIST) return kEndOfListEntry;
  return LookupCompiledCommand(t, code);
}
