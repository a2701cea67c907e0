// One frame of the game. Until the map, the interpreter and the screen layers
// exist, a frame only writes pending saves and, when it is to be drawn, clears
// the back screen.
#include <algorithm>

#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "savedata/pending_saves.h"
#include "shell/game_scene.h"
#include "shell/game_system.h"

void Game_Scene::UpdateAndDrawFrame() {
  if (GameSystem.gameState == -1) return;
  GameScreen.frameCounter = (GameScreen.frameCounter + 1) % 10000000;
  GameSystem.Update();
  FlushPendingSaveFiles();
  GameSystem.frameStartRing[0] = GetTickMicroseconds() - GameSystem.frameStartRing[0];
  drawnFlag = 0;
  if (!drawFlag) return;
  drawnFlag = 1;
  SetDrawTarget(KIT_BACK_SCREEN);
  ClearDrawScreen();
  frameAccumulator = 0.0f;
  GameSystem.DrawTransition();
}
