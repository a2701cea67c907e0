#include "interpreter/world_hooks.h"

namespace {
InterpreterWorldHooks g_hooks;
}  // namespace

void SetInterpreterWorldHooks(const InterpreterWorldHooks& hooks) { g_hooks = hooks; }
const InterpreterWorldHooks& GetInterpreterWorldHooks() { return g_hooks; }
