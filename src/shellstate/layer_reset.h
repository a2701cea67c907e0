// The system's own state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetShellStateLayer.
#pragma once

// The "Game.ini" settings, the random source, the download job, the
// interpreter registry, then the system record, the replay and the input.
// The registry starts again here, before the layers above bring interpreters
// (the core's main one, the screen record's, the map's runners): theirs hold
// tokens of the new one.
void ResetShellStateLayer();
