/*
 * Builds a context from the store's screen record for each read or write and passes numbers to the
 * row table and strings to their own rows, so a row can tell the live screen from another store's.
 */
#include "commands/system_variables.h"

#include "commands/system_variables_rows.h"
#include "commands/system_variables_strings.h"
#include "interpreter/variables.h"
#include "presentation/game_screen.h"
#include "presentation/screen_record_handle.h"

SystemVariableShellHooks InstalledSystemVariableShellHooks;

namespace {
SysVarContext ContextOf(Game_Variables& store) {
  Game_Screen* screen = ScreenRecordOf(store);
  return SysVarContext{store, screen, screen == &GameScreen};
}
}  // namespace

int32_t ReadSystemVariable(Game_Variables& store, int32_t index) {
  // An empty record reads 0 at every index; the -1 for an unknown index appears only when a record
  // exists.
  if (store.systemRecord.empty()) return 0;
  const SysVarRow* row = FindSystemVariableRow(index);
  return row ? row->read(ContextOf(store)) : -1;
}

void WriteSystemVariable(Game_Variables& store, int32_t index, int32_t value) {
  const SysVarRow* row = FindSystemVariableRow(index);
  if (!row || !row->write) return;
  // Rows outside the screen record can still be written while the record is empty.
  if (row->onScreenRecord && store.systemRecord.empty()) return;
  row->write(ContextOf(store), value);
}

std::string ReadSystemString(Game_Variables& store, int32_t index) {
  return ReadSystemStringRow(ContextOf(store), index);
}

const std::string* StoredSystemString(Game_Variables& store, int32_t index) {
  return StoredSystemStringRow(ContextOf(store), index);
}

void WriteSystemString(Game_Variables& store, int32_t index, const std::string& text) {
  WriteSystemStringRow(ContextOf(store), index, text);
}

void ResetSystemVariables() { ResetSystemStrings(); }
