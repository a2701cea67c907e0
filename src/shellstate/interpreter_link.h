// How the shell reaches interpreters without owning them. The system state
// records which interpreter waits for the message and choice windows, and the
// error overlay names the running one; both keep a token, never a pointer, so
// an interpreter that is gone before its window closes is simply not found.
#pragma once

#include <cstdint>

class Game_Interpreter;

// A token for one live interpreter. The empty token (slot 0) names nobody; a
// token stays safe to use after its interpreter is gone.
struct InterpreterRef {
  uint32_t slot = 0;
  uint32_t serial = 0;
  bool empty() const { return slot == 0; }
  friend bool operator==(const InterpreterRef&, const InterpreterRef&) = default;
};

// An interpreter registers itself when it is made and unregisters when it
// goes; every token handed out for it then resolves to null.
InterpreterRef RegisterInterpreter(Game_Interpreter* interpreter);
void UnregisterInterpreter(InterpreterRef ref);
// Points a live token at the new address of its interpreter (the record was moved).
void RelocateInterpreter(InterpreterRef ref, Game_Interpreter* interpreter);
// The interpreter a token names, or null when it is gone or the token is empty.
Game_Interpreter* ResolveInterpreter(InterpreterRef ref);
// Forgets every registration (tests; a fresh process starts so).
void ResetInterpreterRegistry();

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
struct InterpreterHooks {
  // Clears the interpreter's message wait.
  void (*clearMessageWait)(Game_Interpreter& interpreter) = nullptr;
  // Writes `value` into the branch slot of indent depth `depth` and clears the choice wait.
  void (*deliverChoice)(Game_Interpreter& interpreter, int depth, int value) = nullptr;
  // Where the interpreter is.
  InterpreterPlace (*place)(const Game_Interpreter& interpreter) = nullptr;
  // The interpreter that called this one, or null.
  Game_Interpreter* (*caller)(const Game_Interpreter& interpreter) = nullptr;
  // The interpreter this one called last (the running call), or null.
  Game_Interpreter* (*lastCalled)(const Game_Interpreter& interpreter) = nullptr;
};

extern InterpreterHooks InstalledInterpreterHooks;
