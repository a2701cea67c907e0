// The title point: puts the game back to the state of a fresh start. Until the
// game data, the interpreter and the game-state records exist there is nothing
// to reload or replace; the game simply runs.
#include "shell/startup.h"
#include "shell/game_system.h"

void EnterTitlePoint(Game_Scene& scene) {
  SetDrawTarget(KIT_BACK_SCREEN);
  scene.Start();
  SetFrameRateMode(FrameRateMode);
  GameSystem.gameState = 1;
}
