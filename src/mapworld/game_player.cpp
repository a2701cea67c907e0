// Stand-in for the player and the followers until the map world is built:
// nobody moves and nobody is found.
#include "mapworld/game_player.h"

#include "gamedata/not_built.h"

Game_Player GamePlayer;

namespace {
constexpr char kMapWorld[] = "map world";
}  // namespace

void Game_Player::Update(bool, bool) { NoteNotBuilt(kMapWorld, "Game_Player::Update"); }
void Game_Player::MoveToAndCenter(int32_t, int32_t) { NoteNotBuilt(kMapWorld, "Game_Player::MoveToAndCenter"); }
void Game_Player::GatherFollowers() {}
Game_Character* Game_Player::PartyMember(int32_t) { return nullptr; }
void Game_Player::ApplyBasicDataSettings() { NoteNotBuilt(kMapWorld, "Game_Player::ApplyBasicDataSettings"); }
bool Game_Player::AnyForcedRouteRunning() const { return false; }
void Game_Player::StopForcedRoutes() {}
