// The program never calls these: tests check the kinds the command table gives and that every code of it has a handler.
#pragma once

#include <cstdint>
#include <vector>

#include "interpreter/game_interpreter.h"

// The kind the command table gives a code.
CommandKind GetCommandKind(int32_t code);
// Every code of the table (first code of each range) without a registered
// handler, ascending.
std::vector<int32_t> CommandCodesWithoutHandler();
