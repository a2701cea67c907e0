// How the shell reaches interpreters without owning them. The system state
// records which interpreter waits for the message and choice windows, and the
// error overlay names the running one; both keep a token, never a pointer, so
// an interpreter that is gone before its window closes is simply not found.
// Only the interpreter layer turns a token into its interpreter, inside the
// hooks it installs here.
#pragma once

#include <cstdint>
#include <optional>

// A token for one live interpreter. The empty token (slot 0) names nobody; a
// token stays safe to use after its interpreter is gone.
struct InterpreterRef {
  uint32_t slot = 0;
  uint32_t serial = 0;
  bool empty() const { return slot == 0; }
  friend bool operator==(const InterpreterRef&, const InterpreterRef&) = default;
};

// Where an interpreter is: its map event and common event (-1 none), its line,
// and whether it has called a further interpreter (its line has then already
// moved past the call).
struct InterpreterPlace {
  int mapEventId = -1;
  int commonEventId = -1;
  int line = 0;
  bool hasCalled = false;
};

// What the shell needs an interpreter to do. The interpreter subsystem fills
// these in; while a hook is empty the call does nothing (or finds nothing).
// A token whose interpreter is gone finds nothing too.
struct InterpreterHooks {
  // Clears the interpreter's message wait.
  void (*clearMessageWait)(InterpreterRef interpreter) = nullptr;
  // Writes `value` into the branch slot of indent depth `depth` and clears the choice wait.
  void (*deliverChoice)(InterpreterRef interpreter, int depth, int value) = nullptr;
  // Where the interpreter is, or nothing when it is gone.
  std::optional<InterpreterPlace> (*place)(InterpreterRef interpreter) = nullptr;
  // The interpreter that called this one, or the empty token.
  InterpreterRef (*caller)(InterpreterRef interpreter) = nullptr;
  // The interpreter this one called last (the running call), or the empty token.
  InterpreterRef (*lastCalled)(InterpreterRef interpreter) = nullptr;
};

extern InterpreterHooks InstalledInterpreterHooks;
