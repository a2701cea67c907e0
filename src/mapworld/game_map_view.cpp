// Stand-in for the map view until it is built: nothing of the map is drawn
// (the screen shows the pictures and windows over black).
#include "mapworld/game_map_view.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kMapView[] = "map view";
}  // namespace


void Game_MapView::Reset() { NoteNotBuilt("map view", "Game_MapView::Reset"); }
void Game_MapView::UpdateScroll() { NoteNotBuilt("map view", "Game_MapView::UpdateScroll"); }
void Game_MapView::Draw() { NoteNotBuilt(kMapView, "Game_MapView::Draw"); }
void Game_MapView::ReloadEventSprites() { NoteNotBuilt("map view", "Game_MapView::ReloadEventSprites"); }
