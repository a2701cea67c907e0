// The system's own state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetShellStateLayer.
#pragma once

// The "Game.ini" settings, the random source, the download job, then the
// system record, the replay and the input.
void ResetShellStateLayer();
