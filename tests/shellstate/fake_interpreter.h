// A stand-in for the interpreter: what the shell's hooks reach. It is passed
// through the registry as an opaque Game_Interpreter pointer.
#pragma once

#include "shellstate/interpreter_link.h"

struct FakeInterpreter {
  int messageWait = 1;
  int choiceWait = 1;
  int branch[500] = {};
  InterpreterPlace place;
  FakeInterpreter* caller = nullptr;
  FakeInterpreter* lastCalled = nullptr;
  InterpreterRef ref;

  FakeInterpreter() { ref = RegisterInterpreter(AsInterpreter()); }
  ~FakeInterpreter() { UnregisterInterpreter(ref); }
  FakeInterpreter(const FakeInterpreter&) = delete;
  FakeInterpreter& operator=(const FakeInterpreter&) = delete;

  Game_Interpreter* AsInterpreter() { return reinterpret_cast<Game_Interpreter*>(this); }
  static FakeInterpreter& Of(Game_Interpreter& i) { return reinterpret_cast<FakeInterpreter&>(i); }
  static const FakeInterpreter& Of(const Game_Interpreter& i) { return reinterpret_cast<const FakeInterpreter&>(i); }
};

inline InterpreterHooks FakeInterpreterHooks() {
  InterpreterHooks h;
  h.clearMessageWait = [](Game_Interpreter& i) { FakeInterpreter::Of(i).messageWait = 0; };
  h.deliverChoice = [](Game_Interpreter& i, int depth, int value) {
    FakeInterpreter::Of(i).branch[depth] = value;
    FakeInterpreter::Of(i).choiceWait = 0;
  };
  h.place = [](const Game_Interpreter& i) { return FakeInterpreter::Of(i).place; };
  h.caller = [](const Game_Interpreter& i) -> Game_Interpreter* {
    FakeInterpreter* c = FakeInterpreter::Of(i).caller;
    return c ? c->AsInterpreter() : nullptr;
  };
  h.lastCalled = [](const Game_Interpreter& i) -> Game_Interpreter* {
    FakeInterpreter* c = FakeInterpreter::Of(i).lastCalled;
    return c ? c->AsInterpreter() : nullptr;
  };
  return h;
}
