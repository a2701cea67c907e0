// The dispatcher's view of the command table: one entry per code.
#pragma once

#include <cstdint>

#include "interpreter/game_interpreter.h"

struct CommandEntry {
  CommandKind kind = CommandKind::kNoHandler;
  CommandHandler handler = nullptr;
};

// Codes below this are looked up directly; the compiled codes above it by range.
constexpr int32_t COMMAND_DIRECT_CODES = CMD_EXTENDED_OPERATION + 1;

struct CommandTable {
  CommandEntry direct[COMMAND_DIRECT_CODES];
};
// The table in force: null until first use, then built with every handler
// registered so far.
extern CommandTable* CurrentCommandTable;
CommandTable& EnsureCommandTable();
inline CommandTable& ActiveCommandTable() { return CurrentCommandTable ? *CurrentCommandTable : EnsureCommandTable(); }
const CommandEntry& LookupCompiledCommand(int32_t code);
extern const CommandEntry kEndOfListEntry;

inline const CommandEntry& LookupCommand(int32_t code) {
  if (static_cast<uint32_t>(code) < static_cast<uint32_t>(COMMAND_DIRECT_CODES)) return ActiveCommandTable().direct[code];
  if (code == CMD_END_OF_LIST) return kEndOfListEntry;
  return LookupCompiledCommand(code);
}
