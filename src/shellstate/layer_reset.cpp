/*
 * Resets the globals one by one, through a reset function or a fresh record.
 */
#include "shellstate/layer_reset.h"

#include "shellstate/game_download.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"

void ResetShellStateLayer() {
  ResetGameIniSettings();
  ResetGameRandom();
  ResetDownloadJob();
  GameSystem = Game_System();
  // The default constructor would query, and so seed, the random source just reset.
  Game_Replay replay{Game_Replay::AtProgramLoad{}};
  GameReplay = replay;
  ResetInputState();
}
