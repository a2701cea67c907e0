// What the title point and the frame routine ask of subsystems that are not
// built yet: the map world (map, player, map view, tile map), the picture
// list, the graphic cache, the screen tone and effects, the window title,
// the common-event compilation, the save store and the download job. Each
// call here does the least its subsystem will do, so that games start and
// run their scripts now; a subsystem that lands replaces its calls at the
// call sites and removes them from here.
#pragma once

#include <cstdint>

namespace pending {

// ---- the map world ----
// The stand-in for the current map: its number, -1 before the first
// transfer. (The page-refresh request is the interpreter's map link.)
struct MapStandIn {
  int32_t mapId = -1;
};
extern MapStandIn Map;

// A fresh map and player (title point): no map, no events, no runners.
void ResetMapAndPlayer();
// The map's per-frame update: the frame command count starts again at 0 (and
// scripts may run again), a pending page refresh refreshes the common-event
// runners.
void UpdateMap(bool firstAfterReset);
// Map set-up on a transfer: without maps only the common-event runners are
// built (they belong to the map and survive map changes).
void SetUpMap(int32_t mapId);

// Player, map view and tile map: nothing moves, scrolls or draws yet.
void UpdatePlayer(bool input, bool movement);
void UpdateMapViewScroll();
void SetMapViewDisplayPosition();
void ResetMapView();
void RefreshTileset();
void ReloadTileLayers();
void ReloadEventSprites();
void DrawMapView();

// ---- the loading screen ----
// -1000 loads its images, -999 releases them, -100..199 draws one step.
void DrawLoadingScreen(int step);

// ---- presentation ----
void ClearGraphicCache();
void ClearScreenMask();
void ResetPictureList();
void UpdatePictures();
void DrawPictureLayer(int layer);
void UpdateScreenTone();
void ApplyScreenTone(int a, int b, int c);
void ApplyScreenEffects(int pass);
void DrawFlash();
void SelectDefaultFont();
void LoadIconGraphics();
void UpdateWindowTitle(int step);
void UpdateTitleAndFpsText();

// ---- sound: the current music and background sound restarted after a reset ----
void RestartScreenAudio();

// ---- interpreter ----
// Commands run in their stored form until the compilation exists.
void CompileCommonEvents();
void DrawStringInputBoxes();

// ---- shell and save data ----
void PollDownload();
void ResetSaveStore();
void ApplyPlayerSettingsFromBasicData();
void LoadTileSetData();
void RefreshDebugWindow();

// Back to the program-load state (tests).
void ResetPendingParts();

}  // namespace pending
