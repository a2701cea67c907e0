// The test-play reload: common events, databases, tilesets and the current
// map read again while the game runs, keeping the view where it was.
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/tileset.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_map.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"

void ReloadCommonEvents() {
  const int32_t scrollX = GameMap.displayX, scrollY = GameMap.displayY;
  ClearCommonEventNameMaps();
  CommonEventList.EnsureOne();
  LoadCommonEventData(CommonEventList, "BasicData/CommonEvent.dat");
  ClearCommonEventNameMaps();
  BuildCommonEventNameIndex();
  // The set-up below takes the panorama afresh.
  GameScreen.panoramaNumber = -1;
  LoadDatabases(true);
  BuildDatabaseNameIndex();
  VariableDatabase.links[0] = &SystemDatabase;
  VariableDatabase.links[1] = &UserDatabase;
  VariableDatabase.links[2] = &VariableDatabase;
  CompileCommonEvents();
  LoadTileSetData();
  GameSound.Reset();
  GameMap.runners.clear();
  MainInterpreter().Start(true);
  GameMap.Setup(GameMap.mapId);
  if (GameSystem.gameState == -1) return;
  GameMap.PlayMapAudio();
  GameMap.displayX = scrollX;
  GameMap.displayY = scrollY;
}
