/*
 * Answers the title point and the frame routine with a map number and the common-event runners;
 * most other calls do nothing. A transfer builds the runners, the per-frame update refreshes them
 * on request, and a reset drops both number and runners.
 */
#include "shell/pending_parts.h"

#include "interpreter/common_event_runner.h"
#include "interpreter/map_world_link.h"
#include "shell/game_system.h"

namespace pending {

MapStandIn Map;

// Assigning a fresh MapStandIn brings the number back to -1, so the default in the struct is the
// one place that defines "no map".
void ResetMapAndPlayer() {
  Map = MapStandIn{};
  CommonEventRunners.clear();
}

void UpdateMap(bool firstAfterReset) {
  // Cleared before the refresh, so each frame starts with the full command allowance.
  GameSystem.frameCommandCount = 0;
  GameSystem.commandsStopped = 0;
  if (MapWorldPageRefreshRequested()) MapWorldRefreshEvents();
}

void SetUpMap(int32_t mapId) {
  Map.mapId = mapId;
  BuildCommonEventRunners();
}

void UpdatePlayer(bool, bool) {}
void UpdateMapViewScroll() {}
void SetMapViewDisplayPosition() {}
void ResetMapView() {}
void RefreshTileset() {}
void ReloadTileLayers() {}
void ReloadEventSprites() {}
void DrawMapView() {}

void DrawLoadingScreen(int) {}

void ClearGraphicCache() {}
void ClearScreenMask() {}
void ResetPictureList() {}
void UpdatePictures() {}
void DrawPictureLayer(int) {}
void UpdateScreenTone() {}
void ApplyScreenTone(int, int, int) {}
void ApplyScreenEffects(int) {}
void DrawFlash() {}
void SelectDefaultFont() {}
void LoadIconGraphics() {}
void UpdateWindowTitle(int) {}
void UpdateTitleAndFpsText() {}

void RestartScreenAudio() {}

void CompileCommonEvents() {}
void DrawStringInputBoxes() {}

void PollDownload() {}
void ResetSaveStore() {}
void ApplyPlayerSettingsFromBasicData() {}
void LoadTileSetData() {}
void RefreshDebugWindow() {}

void ResetPendingParts() { ResetMapAndPlayer(); }

}  // namespace pending
