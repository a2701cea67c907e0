/*
 * Holds the single shared hook table, whose entries stay null until installed.
 */
#include "interpreter/world_hooks.h"

InterpreterWorldHooks InstalledInterpreterWorldHooks;
