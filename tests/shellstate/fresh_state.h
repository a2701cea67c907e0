// Puts every global the shell-state tests touch back to its program-load
// state, with the headless kit chosen.
#pragma once

#include "gamedata/basic_data.h"
#include "gamedata/game_files.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shell/error_overlay.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"
#include "shell/startup.h"
#include "support/game_harness.h"

inline void FreshShellState() { FreshProgram(); }
