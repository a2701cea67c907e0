// Fresh game state. The title point replaces every game-state record by a
// freshly made one with the Replace* steps below, in its own order; tests
// start from the state of a freshly loaded program with ResetProgramState,
// which runs the same steps. Exit tears the game state down in a defined
// order with ReleaseGameState.
#pragma once

// Stops every sound and puts a fresh sound manager in place, its lists sized.
void ReplaceSoundManager();
// A fresh input replay (it starts recording), unless a replay is playing.
void ReplaceReplay();
// A fresh system record. It keeps the work images and the reset the main
// loop asked for (the first frame completes it).
void ReplaceSystemRecord();
// A fresh variable database; `load` reads "BasicData/CDataBase" into it.
void ReplaceVariableDatabase(bool load);
// Fresh variables, screen record (with the main interpreter and the system
// variables it holds), player, map (with its common-event runners) and
// picture list; the input state reset; the variable store pointed at the new
// screen record. The system values kept outside the screen record last the
// run (ResetSystemVariables, at program load).
void ReplaceGameStateRecords();
// A fresh save store.
void ReplaceSaveStore();

// Every process-wide value back to its state at program load: the kit, the
// values start-up sets, the game data, every game-state record, the caches,
// the registries, and every hook unset (InstallGameHooks sets them again).
// Each layer resets its own state (Reset...Layer in <layer>/layer_reset.h);
// this runs them in the order their dependencies need.
void ResetProgramState();

// At exit, before the process's own teardown and while the kit still runs:
// every game-state record back to its program-load value, in this order: the
// save store (its snapshots hold maps and screens), the map's runners and
// events, the pictures and graphics, the screen record (its captures), the
// player, sound, replay and variables, then the game data. Static destruction
// then finds nothing whose teardown depends on another global.
void ReleaseGameState();
