// The interpreter core's state back to program load, in one place: a module
// of this layer that adds a global adds its reset to ResetInterpreterLayer.
#pragma once

// The interpreter registry first, before any interpreter is brought (the
// core's main one here, the screen record's and the map's runners above):
// theirs hold tokens of the new one. Then the variable store (its link to the
// screen record is set again by the presentation layer's reset), the main
// interpreter in force, the command handler table, the shared values, the
// common-event name maps and the interpreter hooks (ResetInterpreterState).
void ResetInterpreterLayer();
