#include "gamedata/layer_reset.h"

#include "gamedata/archive/archive_paths.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/startup_values.h"
#include "gamedata/tileset.h"

void ResetGameDataLayer() {
  ResetStartupGlobals();
  ResetGameInfo();
  ResetGamePathCache();
  ResetArchivePathLayer();
  ResetDatabases();
  CommonEventList = Data_CommonEventList();
  ResetTileSetData();
  GameErrorContext = Game_ErrorContext{};
  // Set from the environment at start: a later run decides afresh.
  TreatGameFolderAsReadOnly(false);
  // Set by the game-data builder, fuzz targets and tests, never by the game.
  SetDataMessageBoxHandler(nullptr);
}
