// The title point: puts the game back to the state of a fresh start. The
// steps that reload game data, sound, fonts and the other game-state records
// come with their subsystems; the shell's own records are replaced here.
#include "gamedata/basic_data.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shell/error_overlay.h"
#include "shell/game_ini.h"
#include "shell/game_input.h"
#include "shell/game_system.h"
#include "shell/startup.h"

namespace {
// The loaders of the title point report in message boxes.
struct TitlePointReports {
  TitlePointReports() { SetLoaderReportPhase(true); }
  ~TitlePointReports() { SetLoaderReportPhase(false); }
};
}  // namespace

void EnterTitlePoint(Game_Scene& scene) {
  TitlePointReports reports;
  // Step 1.
  SetDrawTarget(KIT_BACK_SCREEN);

  // Step 3.
  GameSystem.RecreateTransitionScreens();
  scene.Start();

  // Step 4: the basic data again; a game folder that keeps "Game.dat" beside
  // the executable is read from there.
  if (!LoadGameInfo(ExeFolder + DataFolder + "BasicData/Game.dat", false)) LoadGameInfo(ExeFolder + "Game.dat", true);

  // Step 5: running in the background by the basic data; the cursor by the
  // visibility setting in force.
  SetRunWhileInactive(GameInfo.Byte(GIB_RunInactive));
  ShowMouseCursor(GameScreen.mousePointerShown);

  // Step 10: a playing replay starts again from its recorded seed (the replay
  // gives it here once it exists); otherwise a fresh replay starts recording.

  // Step 12.
  GameSystem.RecreateTransitionScreens();

  // Step 13: a fresh system record. It keeps the work images just made, and
  // the reset the main loop asked for, which the first frame completes.
  {
    const int captured = GameSystem.capturedScreen;
    const int secondWork = GameSystem.secondWorkImage;
    const uint8_t resetPending = GameSystem.resetInProgress;
    GameSystem.CopyFrom(Game_System());
    GameSystem.capturedScreen = captured;
    GameSystem.secondWorkImage = secondWork;
    GameSystem.resetInProgress = resetPending;
  }
  GameSystem.StoreSoundListSizes();

  // Step 15: the input state starts afresh.
  ResetInputState();

  // Step 16: the frame-rate mode of the settings.
  SetFrameRateMode(GameIniSettings.FrameSkip);

  // Step 18.
  GameSystem.gameState = 1;

  // Step 19.
  GameSystem.RecreateTransitionScreens();

  // Step 20.
  GameSystem.debugInfoMode = TestPlayMode == 1 ? 1 : -10;
}
