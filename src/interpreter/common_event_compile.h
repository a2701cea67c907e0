// The load-time compilation of common events into their fast forms: comment
// runs become one skip, loops and case markers learn their partners' lines,
// label jumps their targets, and the frequent condition and variable
// commands the cells they read and write.
#pragma once

#include <cstdint>

#include "gamedata/event_command.h"

// Compiles every common event of the list in force, unless a "ValWatch:"
// directive in test play keeps the list uncompiled, or VESK_COMPILE=0.
void CompileCommonEvents();

// Compiles one command list in place: the common event `commonEventId`
// (whose self variables the cells name), in or outside test play. Running it
// again on its result changes nothing.
void CompileCommandList(EventCommandList& list, int32_t commonEventId, bool testPlay);
