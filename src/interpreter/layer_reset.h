// The interpreter core's state back to program load, in one place: a module
// of this layer that adds a global adds its reset to ResetInterpreterLayer.
#pragma once

// The variable store (its link to the screen record is set again by the
// presentation layer's reset), then the main interpreter in force, the
// command handler table, the shared values, the common-event name maps and
// the interpreter hooks (ResetInterpreterState).
void ResetInterpreterLayer();
