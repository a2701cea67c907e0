/*
 * Answers both replay queries with false and leaves the passed input untouched.
 */
#include "shell/replay_link.h"

bool ReplayIsPlaying() { return false; }
bool ReplayStopRequested() { return false; }
void ReplayRecordFrame(const Game_Input&) {}
void ReplayPlayFrame(Game_Input&) {}
void ReplayEndPlayback() {}
// Keeps no request, so ReplayStopRequested() still returns false afterwards.
void ReplayRequestStop() {}
