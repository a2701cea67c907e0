// Stand-in for characters until the map world is built. No character exists
// yet (the map and the player hand out none), so these are never reached by
// a game; they say so if they are.
#include "gamedata/not_built.h"
#include "mapworld/game_character.h"
#include "mapworld/game_event.h"

namespace {
constexpr char kMapWorld[] = "map world";
}  // namespace

void Game_Character::Update() { NoteNotBuilt(kMapWorld, "Game_Character::Update"); }
void Game_Character::StartForcedMoveRoute(const Data_MoveRoute&) {
  NoteNotBuilt(kMapWorld, "Game_Character::StartForcedMoveRoute");
}
bool Game_Character::IsForcedRouteRunning() const { return false; }
void Game_Character::ResetAnimation() {}
bool Game_Character::ReadInfoField(int32_t, int32_t&) const { return false; }
void Game_Character::WriteInfoField(int32_t, int32_t) { NoteNotBuilt(kMapWorld, "Game_Character::WriteInfoField"); }
const std::string& Game_Character::GraphicName() const {
  static const std::string kNone;
  return kNone;
}
void Game_Character::SetGraphic(const std::string&) { NoteNotBuilt(kMapWorld, "Game_Character::SetGraphic"); }

void Game_Event::Update() { NoteNotBuilt(kMapWorld, "Game_Event::Update"); }
void Game_Event::Refresh(int) { NoteNotBuilt(kMapWorld, "Game_Event::Refresh"); }
void Game_Event::RequestStart() { NoteNotBuilt(kMapWorld, "Game_Event::RequestStart"); }
void Game_Event::StartErase(int32_t) { NoteNotBuilt(kMapWorld, "Game_Event::StartErase"); }
int32_t Game_Event::PageCount() const { return 0; }
bool Game_Event::CopyPageCommands(int32_t, EventCommandList&) const { return false; }
void Game_Event::RestoreDirectionAfterEvent() {}
