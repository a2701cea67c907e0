// What input sampling and the frame loop ask of the input replay. The replay
// itself is built later; until then nothing plays and nothing is recorded.
#pragma once

struct Game_Input;

// A replay is playing (it supplies the game's copy of the buttons).
bool ReplayIsPlaying();
// The playing replay was asked to stop (the frame loop ends it).
bool ReplayStopRequested();
// Ends the playback (both replay flags cleared).
void ReplayEndPlayback();
// Asks the playing replay to stop.
void ReplayRequestStop();
// Records this frame's buttons and directions while recording.
void ReplayRecordFrame(const Game_Input& input);
// Puts the next recorded frame into the game's copy of directions and buttons.
void ReplayPlayFrame(Game_Input& input);
