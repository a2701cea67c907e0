// Stand-in until the input replay is built: nothing is recorded and nothing
// plays, so the devices always supply the game's buttons.
#include "shellstate/game_replay.h"

#include "gamedata/not_built.h"

Game_Replay GameReplay;

void Game_Replay::RecordFrame(const Game_Input&) { NoteNotBuilt("input replay", "Game_Replay::RecordFrame"); }
void Game_Replay::PlayFrame(Game_Input&) { NoteNotBuilt("input replay", "Game_Replay::PlayFrame"); }
