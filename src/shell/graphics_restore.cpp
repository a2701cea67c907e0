#include "shell/graphics_restore.h"

#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "presentation/font_table.h"
#include "presentation/graphic_cache.h"
#include "presentation/message_windows.h"
#include "presentation/picture_list.h"
#include "shellstate/game_system.h"

namespace {

// Both restores; `rebuild` when the handles themselves were made anew.
void RestoreGraphics(bool rebuild) {
  // Image names are relative to the game folder.
  if (!ExeFolder.empty()) CurrentStreamTable().setCurrentFolder(ExeFolder.c_str());
  if (ActiveChoiceWindow) ActiveChoiceWindow->LoadGraphics();
  if (ActiveMessageWindow) ActiveMessageWindow->LoadGraphics();
  ReLoadGraphic(rebuild);
  LoadIconGraphics();
  RestorePictureGraphics(rebuild ? 1 : 0);
  GameSystem.RecreateTransitionScreens();
  GameSystem.transition.LoadImage(-2, GameSystem.transition.duration, GameSystem.transition.wait);
  // The tile map takes its tileset images again at the next frame.
  GameSystem.mapView.tilesetRefresh = true;
}

}  // namespace

void OnGraphicsRestored() { RestoreGraphics(false); }

void RebuildScreenResources() {
  RestoreGraphics(true);
  // Font handles belong to the old device as well.
  GameFontTable.ClearHandles();
}
