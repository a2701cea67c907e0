// The rows of the system-variable table: for each index, how it reads and
// what a write does. Kept apart from the dispatch so the table reads as one
// list of owners.
#pragma once

#include <cstddef>
#include <cstdint>

class Game_Screen;
class Game_Variables;

// What a row works on: the asking store, its screen record (null for a store
// without one) and whether that record is the running game's.
struct SysVarContext {
  Game_Variables& store;
  Game_Screen* screen;
  bool live;
};

struct SysVarRow {
  int32_t index;
  int32_t (*read)(const SysVarContext&);
  void (*write)(const SysVarContext&, int32_t);  // null: writes are ignored
  bool onScreenRecord;  // the value lives in the store's own screen record
};

// The rows, sorted by index; null when the index has no row.
const SysVarRow* FindSystemVariableRow(int32_t index);
