// A stand-in for the interpreter: what the shell's hooks reach. The fakes hand
// out their own tokens and their hooks resolve them, as the interpreter layer
// does for real interpreters; a token of a fake that is gone finds nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "shellstate/interpreter_link.h"

struct FakeInterpreter {
  int messageWait = 1;
  int choiceWait = 1;
  int branch[500] = {};
  InterpreterPlace place;
  FakeInterpreter* caller = nullptr;
  FakeInterpreter* lastCalled = nullptr;
  InterpreterRef ref;

  // Each fake takes a slot of its own, never reused, so a token outlives its fake safely.
  FakeInterpreter() {
    ref = InterpreterRef{static_cast<uint32_t>(Slots().size()), 1};
    Slots().push_back(this);
  }
  ~FakeInterpreter() { Slots()[ref.slot] = nullptr; }
  FakeInterpreter(const FakeInterpreter&) = delete;
  FakeInterpreter& operator=(const FakeInterpreter&) = delete;

  // The live fake a token names, or null.
  static FakeInterpreter* Find(InterpreterRef ref) {
    if (ref.empty() || ref.slot >= Slots().size() || ref.serial != 1) return nullptr;
    return Slots()[ref.slot];
  }
  static InterpreterRef RefOf(const FakeInterpreter* fake) { return fake ? fake->ref : InterpreterRef{}; }

 private:
  static std::vector<FakeInterpreter*>& Slots() {
    static std::vector<FakeInterpreter*> slots{nullptr};  // slot 0 is the empty token
    return slots;
  }
};

inline InterpreterHooks FakeInterpreterHooks() {
  InterpreterHooks h;
  h.clearMessageWait = [](InterpreterRef ref) {
    if (FakeInterpreter* f = FakeInterpreter::Find(ref)) f->messageWait = 0;
  };
  h.deliverChoice = [](InterpreterRef ref, int depth, int value) {
    if (FakeInterpreter* f = FakeInterpreter::Find(ref)) {
      f->branch[depth] = value;
      f->choiceWait = 0;
    }
  };
  h.place = [](InterpreterRef ref) -> std::optional<InterpreterPlace> {
    const FakeInterpreter* f = FakeInterpreter::Find(ref);
    if (!f) return std::nullopt;
    return f->place;
  };
  h.caller = [](InterpreterRef ref) {
    const FakeInterpreter* f = FakeInterpreter::Find(ref);
    return f ? FakeInterpreter::RefOf(f->caller) : InterpreterRef{};
  };
  h.lastCalled = [](InterpreterRef ref) {
    const FakeInterpreter* f = FakeInterpreter::Find(ref);
    return f ? FakeInterpreter::RefOf(f->lastCalled) : InterpreterRef{};
  };
  return h;
}
