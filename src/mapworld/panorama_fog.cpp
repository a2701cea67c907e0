// Stand-in for the panorama and the fog until they are built: nothing is shown.
#include "mapworld/panorama_fog.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kPanoramaFog[] = "panorama and fog";
}  // namespace

void Game_Panorama::Reset() { *this = Game_Panorama(); }
void Game_Panorama::LoadImage() { NoteNotBuilt(kPanoramaFog, "Game_Panorama::LoadImage"); }
void Game_Panorama::ApplyChangedImage() { NoteNotBuilt(kPanoramaFog, "Game_Panorama::ApplyChangedImage"); }
void Game_Panorama::UpdateScroll() { NoteNotBuilt(kPanoramaFog, "Game_Panorama::UpdateScroll"); }
void Game_Panorama::Draw() { NoteNotBuilt(kPanoramaFog, "Game_Panorama::Draw"); }
void Game_Fog::Reset() { *this = Game_Fog(); }
void Game_Fog::LoadImage() { NoteNotBuilt(kPanoramaFog, "Game_Fog::LoadImage"); }
void Game_Fog::ApplyChangedImage() { NoteNotBuilt(kPanoramaFog, "Game_Fog::ApplyChangedImage"); }
void Game_Fog::UpdateScroll() { NoteNotBuilt(kPanoramaFog, "Game_Fog::UpdateScroll"); }
void Game_Fog::Draw() { NoteNotBuilt(kPanoramaFog, "Game_Fog::Draw"); }
