#include "interpreter/interpreter_registry.h"

#include <vector>

namespace {

struct Slot {
  Game_Interpreter* interpreter = nullptr;
  uint32_t serial = 0;
};

struct Registry {
  std::vector<Slot> slots{Slot{}};  // slot 0 is the empty token
  std::vector<uint32_t> free;
};

// Serials never repeat within a process, not even across a registry reset,
// so a token kept from before the reset can never name a new interpreter.
uint32_t g_nextSerial = 1;

// Never destroyed: interpreters held by other process-wide records (the
// common-event runners, the main interpreter) unregister while the process
// ends, in whatever order those records go.
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

InterpreterRef RegisterInterpreter(Game_Interpreter* interpreter) {
  Registry& r = R();
  if (!interpreter) return {};
  uint32_t slot;
  if (!r.free.empty()) {
    slot = r.free.back();
    r.free.pop_back();
  } else {
    slot = static_cast<uint32_t>(r.slots.size());
    r.slots.emplace_back();
  }
  // Serials never repeat within a run, so a token of a reused slot stays dead.
  const uint32_t serial = g_nextSerial++;
  r.slots[slot] = Slot{interpreter, serial};
  return InterpreterRef{slot, serial};
}

void UnregisterInterpreter(InterpreterRef ref) {
  Registry& r = R();
  if (ref.slot == 0 || ref.slot >= r.slots.size() || r.slots[ref.slot].serial != ref.serial) return;
  r.slots[ref.slot] = Slot{};
  r.free.push_back(ref.slot);
}

void RelocateInterpreter(InterpreterRef ref, Game_Interpreter* interpreter) {
  Registry& r = R();
  if (ref.slot == 0 || ref.slot >= r.slots.size() || r.slots[ref.slot].serial != ref.serial) return;
  r.slots[ref.slot].interpreter = interpreter;
}

Game_Interpreter* ResolveInterpreter(InterpreterRef ref) {
  const Registry& r = R();
  if (ref.slot == 0 || ref.slot >= r.slots.size()) return nullptr;
  const Slot& s = r.slots[ref.slot];
  return s.serial == ref.serial ? s.interpreter : nullptr;
}

void ResetInterpreterRegistry() { R() = Registry{}; }
