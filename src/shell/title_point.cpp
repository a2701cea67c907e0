// The title point: puts the whole game back to the state of a fresh start.
// Entered once after start-up and again each time the game state becomes 0.
// Every game-state record is replaced by a fresh one; the settings, the values
// kept outside those records and, on the first pass, the databases that
// start-up has just read survive.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/tileset.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "platform/kit.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/picture_list.h"
#include "presentation/screen_mask.h"
#include "shell/error_overlay.h"
#include "shell/game_reset.h"
#include "savedata/save_store.h"
#include "shell/loading_screen.h"
#include "shell/startup.h"
#include "shell/window_title.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

namespace {

// The loaders of the title point report in message boxes.
struct TitlePointReports {
  TitlePointReports() { SetLoaderReportPhase(true); }
  ~TitlePointReports() { SetLoaderReportPhase(false); }
};

void ShowLoadingGauge(int step) { DrawLoadingScreen(step); }

void FadeLoadingScreen(std::initializer_list<int> steps) {
  for (int step : steps) {
    DrawLoadingScreen(step);
    WaitMs(16);
  }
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

// Everything drawn or loaded for the previous play goes; the loading screen
// comes back (faded in except on the first entry).
void ReleaseGraphicsAndShowLoadingScreen(Game_Scene& scene) {
  SetDrawTarget(KIT_BACK_SCREEN);
  DrawLoadingScreen(LOADING_SCREEN_RELEASE);
  ClearGraphicCache();
  DeleteAllImages(0);
  DeleteAllSoftImages();
  GameScreenMask.Clear();

  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  if (!scene.firstTitleEntry) FadeLoadingScreen({-100, -67, -34, -1});
  ShowLoadingGauge(20);
  scene.firstTitleEntry = 0;
  GameSystem.RecreateTransitionScreens();
  GamePictureList.Reset(true);
  scene.Start();
}

// The basic data again; a game folder that keeps "Game.dat" beside the
// executable is read from there.
void RereadBasicData() {
  if (!LoadGameInfo(ExeFolder + DataFolder + "BasicData/Game.dat", false)) LoadGameInfo(ExeFolder + "Game.dat", true);
  ShowLoadingGauge(30);
  SetRunWhileInactive(GameInfo.Byte(GIB_RunInactive));
  ShowMouseCursor(GameScreen.inputSettings.mousePointerShown);
}

// The common events, read afresh, and their names; false when they cannot be read.
bool RereadCommonEvents() {
  ClearCommonEventNameMaps();
  CommonEventList = Data_CommonEventList();
  ShowLoadingGauge(33);
  if (!LoadCommonEventData(CommonEventList, "BasicData/CommonEvent.dat")) {
    // The loader has shown why; this says what follows.
    std::fprintf(stderr, "vesk-game: %sBasicData/CommonEvent.dat cannot be read; the game ends\n", DataFolder.c_str());
    return false;
  }
  ShowLoadingGauge(37);
  BuildCommonEventNameIndex();
  ShowLoadingGauge(40);
  return true;
}

// Start-up has just read the databases; test play reads them on every entry
// so that edits made in the editor show at once.
void ReloadDatabases(Game_Scene& scene) {
  if (!scene.firstDatabasePass || TestPlayMode == 1) LoadDatabases(true);
  ShowLoadingGauge(55);
  scene.firstDatabasePass = 0;
}

// Fresh records of the play itself, the player's settings and the frame rate.
void ReplaceRecords() {
  ReplaceSystemRecord();
  ShowLoadingGauge(71);
  ReplaceVariableDatabase(true);
  ReplaceGameStateRecords();
  GamePlayer.SetGraphic(GameInfo.String(7));
  ShowLoadingGauge(77);
  // The windows go back to their default places.
  for (int32_t index = SYSVAR_MESSAGE_WINDOW_X; index <= SYSVAR_CHOICE_WINDOW_Y; ++index)
    GameVariables.WriteSystemVariable(index, -1);
  GamePlayer.ApplyBasicDataSettings();
  SetFrameRateMode(GameIniSettings.FrameSkip);
  ShowLoadingGauge(80);
  // Changes made to save files are written before the store starts afresh.
  FlushPendingSaveFiles();
  ReplaceSaveStore();
}

// Running, with the first frame going to the start position.
void SetStartPosition() {
  GameSystem.gameState = 1;
  GameMap.mapId = -1;
  GameSystem.transfer.pending = false;
  GameSystem.transfer.target[0] = SystemDatabase.GetNumber(7, 0, 0);
  GameSystem.transfer.target[1] = DoubledCoordinate(SystemDatabase.GetNumber(7, 0, 1));
  GameSystem.transfer.target[2] = DoubledCoordinate(SystemDatabase.GetNumber(7, 0, 2));
}

}  // namespace

bool EnterTitlePoint(Game_Scene& scene) {
  TitlePointReports reports;
  ReleaseGraphicsAndShowLoadingScreen(scene);
  RereadBasicData();
  if (!RereadCommonEvents()) return false;

  UpdateWindowTitle(2);
  ReplaceSoundManager();
  ShowLoadingGauge(45);
  ShowLoadingGauge(50);
  ReplaceReplay();
  ReloadDatabases(scene);

  SelectDefaultFont();
  ShowLoadingGauge(63);
  LoadIconGraphics();
  GameSystem.RecreateTransitionScreens();
  ShowLoadingGauge(67);
  ReplaceRecords();

  SetStartPosition();
  GameSystem.RecreateTransitionScreens();
  LoadTileSetData();
  ShowLoadingGauge(85);
  if (TestPlayMode == 1) {
    BuildDatabaseNameIndex();
    GameSystem.debugInfoMode = 1;
  } else {
    GameSystem.debugInfoMode = -10;
  }

  UpdateWindowTitle(3);
  ShowLoadingGauge(90);
  CompileCommonEvents();
  ShowLoadingGauge(100);
  UpdateWindowTitle(4);

  MainInterpreter().Start(true);
  LinkDatabases();

  FadeLoadingScreen({100, 130, 160, 190});
  DrawLoadingScreen(LOADING_SCREEN_RELEASE);
  return true;
}
