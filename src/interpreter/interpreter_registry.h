// Which interpreter each token names. Every interpreter registers itself when
// it is made and unregisters when it goes; the layers below keep only the
// token, and reach the interpreter through the hooks this layer installs,
// which resolve it here.
#pragma once

#include "shellstate/interpreter_link.h"

class Game_Interpreter;

// A fresh token for `interpreter` (the empty token for null).
InterpreterRef RegisterInterpreter(Game_Interpreter* interpreter);
// Every token handed out for the interpreter then resolves to null.
void UnregisterInterpreter(InterpreterRef ref);
// Points a live token at the new address of its interpreter (the record was moved).
void RelocateInterpreter(InterpreterRef ref, Game_Interpreter* interpreter);
// The interpreter a token names, or null when it is gone or the token is empty.
Game_Interpreter* ResolveInterpreter(InterpreterRef ref);
// Forgets every registration (tests; a fresh process starts so).
void ResetInterpreterRegistry();
