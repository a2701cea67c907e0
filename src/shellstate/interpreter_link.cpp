/*
 * Holds the single hook table, whose pointers all start null.
 */
#include "shellstate/interpreter_link.h"

InterpreterHooks InstalledInterpreterHooks;
