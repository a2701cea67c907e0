#include "shellstate/layer_reset.h"

#include "shellstate/game_download.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"

void ResetShellStateLayer() {
  ResetGameIniSettings();
  ResetGameRandom();
  ResetDownloadJob();
  // The registry goes before the records, so that the interpreters they bring
  // hold tokens of the new one.
  ResetInterpreterRegistry();
  GameSystem = Game_System();
  Game_Replay replay{Game_Replay::AtProgramLoad{}};
  GameReplay = replay;
  ResetInputState();
}
