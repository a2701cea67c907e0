// The title point: puts the whole game back to the state of a fresh start.
// Entered once after start-up and again each time the game state becomes 0.
// Every game-state record is replaced by a fresh one; the settings, the values
// kept outside those records and, on the first pass, the databases that
// start-up has just read survive.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/set_variable.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shell/error_overlay.h"
#include "shell/game_ini.h"
#include "shell/game_input.h"
#include "shell/game_random.h"
#include "shell/game_system.h"
#include "shell/pending_parts.h"
#include "shell/replay_link.h"
#include "shell/startup.h"
#include "sound/game_sound.h"

namespace {

// The loaders of the title point report in message boxes.
struct TitlePointReports {
  TitlePointReports() { SetLoaderReportPhase(true); }
  ~TitlePointReports() { SetLoaderReportPhase(false); }
};

void Gauge(int step) { pending::DrawLoadingScreen(step); }

void FadeLoadingScreen(std::initializer_list<int> steps) {
  for (int step : steps) {
    pending::DrawLoadingScreen(step);
    WaitMs(16);
  }
}

// What the variable store asks of the shell.
void LinkVariableStoreToShell() {
  gVariableStoreLinks.random = [](int32_t mode, uint32_t value) { return GameRandom(mode, value); };
  gVariableStoreLinks.currentMapId = []() { return pending::Map.mapId; };
}

// Tiles to half tiles; a database value too large to double saturates.
int DoubledCoordinate(int32_t tiles) {
  return static_cast<int>(std::clamp<int64_t>(2 * static_cast<int64_t>(tiles), INT32_MIN, INT32_MAX));
}

void LinkDatabases() {
  for (Data_Database* db : {&SystemDatabase, &UserDatabase, &VariableDatabase}) {
    db->links[0] = &SystemDatabase;
    db->links[1] = &UserDatabase;
    db->links[2] = &VariableDatabase;
  }
}

}  // namespace

bool EnterTitlePoint(Game_Scene& scene) {
  TitlePointReports reports;

  // Everything drawn or loaded for the previous play goes.
  SetDrawTarget(KIT_BACK_SCREEN);
  pending::DrawLoadingScreen(-999);
  pending::ClearGraphicCache();
  DeleteAllImages(0);
  DeleteAllSoftImages();
  pending::ClearScreenMask();

  pending::DrawLoadingScreen(-1000);
  if (!scene.firstTitleEntry) FadeLoadingScreen({-100, -67, -34, -1});

  Gauge(20);
  scene.firstTitleEntry = 0;
  GameSystem.RecreateTransitionScreens();
  pending::ResetPictureList();
  scene.Start();

  // The basic data again; a game folder that keeps "Game.dat" beside the
  // executable is read from there.
  if (!LoadGameInfo(ExeFolder + DataFolder + "BasicData/Game.dat", false)) LoadGameInfo(ExeFolder + "Game.dat", true);

  // The image-smoothing setting is read from the basic data where it is drawn.
  Gauge(30);
  SetRunWhileInactive(GameInfo.Byte(GIB_RunInactive));
  ShowMouseCursor(GameScreen.mousePointerShown);

  // The common events, read afresh, and their names.
  ClearCommonEventNameMaps();
  CommonEventList = Data_CommonEventList();
  Gauge(33);
  if (!LoadCommonEventData(CommonEventList, "BasicData/CommonEvent.dat")) {
    // A file of an unknown version fails without a message of its own.
    std::fprintf(stderr, "vesk-game: %sBasicData/CommonEvent.dat cannot be read; the game ends\n", DataFolder.c_str());
    return false;
  }
  Gauge(37);
  BuildCommonEventNameIndex();
  Gauge(40);

  // Sound: everything stops and a fresh sound manager starts.
  pending::UpdateWindowTitle(2);
  for (int i = 0; i < 3; ++i) GameSound.Update();
  Gauge(45);
  GameSound.UnloadSounds(true);
  GameSound = Game_Sound();
  GameSound.Update();
  Gauge(50);

  // A replay that plays on starts again from its recorded seed; otherwise a
  // fresh replay starts recording (both come with the replay).
  LoadedThisFrame = 0;
  (void)ReplayIsPlaying();

  // Start-up has just read the databases; test play reads them on every entry
  // so that edits made in the editor show at once.
  if (!scene.firstDatabasePass || TestPlayMode == 1) LoadDatabases(true);
  Gauge(55);
  scene.firstDatabasePass = 0;

  pending::SelectDefaultFont();
  Gauge(63);
  pending::LoadIconGraphics();
  GameSystem.RecreateTransitionScreens();
  Gauge(67);

  // A fresh system record. It keeps the work images just made, and the reset
  // the main loop asked for, which the first frame completes.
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
  Gauge(71);

  // The variable database starts from its file; every change scripts made is gone.
  VariableDatabase = Data_Database();
  VariableDatabase.kind = DB_KIND_VARIABLE;
  VariableDatabase.Load("BasicData/CDataBase");

  GameVariables = Game_Variables();
  GameScreen = Game_Screen();
  ResetMainInterpreter();
  pending::ResetMapAndPlayer();
  pending::ResetPictureList();
  ResetInputState();
  GameVariables.screen = &GameScreen;
  LinkVariableStoreToShell();
  InstallInterpreterHooks();
  RegisterSetVariableCommands();
  Gauge(77);

  for (int32_t index = 1; index <= 4; ++index) GameVariables.WriteSystemVariable(index, -1);
  pending::ApplyPlayerSettingsFromBasicData();
  SetFrameRateMode(GameIniSettings.FrameSkip);
  Gauge(80);

  pending::ResetSaveStore();

  // Running, with the first frame going to the start position.
  GameSystem.gameState = 1;
  GameSystem.transferPending = 0;
  GameSystem.transferTarget[0] = SystemDatabase.GetNumber(7, 0, 0);
  GameSystem.transferTarget[1] = DoubledCoordinate(SystemDatabase.GetNumber(7, 0, 1));
  GameSystem.transferTarget[2] = DoubledCoordinate(SystemDatabase.GetNumber(7, 0, 2));

  GameSystem.RecreateTransitionScreens();
  pending::LoadTileSetData();
  Gauge(85);

  if (TestPlayMode == 1) {
    BuildDatabaseNameIndex();
    GameSystem.debugInfoMode = 1;
  } else {
    GameSystem.debugInfoMode = -10;
  }

  pending::UpdateWindowTitle(3);
  Gauge(90);
  pending::CompileCommonEvents();
  Gauge(100);
  pending::UpdateWindowTitle(4);

  MainInterpreter().Start(true);
  LinkDatabases();

  FadeLoadingScreen({100, 130, 160, 190});
  pending::DrawLoadingScreen(-999);
  return true;
}
