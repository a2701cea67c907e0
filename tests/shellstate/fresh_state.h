// Puts every global the shell-state tests touch back to its program-load
// state, with the headless kit chosen.
#pragma once

#include "gamedata/basic_data.h"
#include "gamedata/game_files.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shell/error_overlay.h"
#include "shell/game_ini.h"
#include "shell/game_input.h"
#include "shell/game_random.h"
#include "shell/game_system.h"
#include "shell/interpreter_link.h"
#include "shell/startup.h"
#include "support/game_harness.h"

inline void FreshShellState() {
  ResetShellGlobals();
  ResetInterpreterRegistry();
  SetInterpreterHooks(InterpreterHooks{});
  MessageLanguage = 1;
}
