// The load-time compilation of common events into their fast forms.
#pragma once

// Compiles every common event of the list in force.
void CompileCommonEvents();
