// The player and the followers: construction, the step record the followers
// repeat, placing, gathering, lookups and forced routes.
#include "mapworld/game_player.h"

#include "mapworld/game_map.h"
#include "presentation/game_screen.h"

// Holds the player together with the followers, which are full characters kept in a list. Both
// constructors fill that list through BuildFollowers; the tagged one used for this global does not
// read GameScreen, while the plain one does. Steps collect in stepHistory unless followInStep is
// set, and GatherFollowers replaces that record when it puts the followers on the player's cell.
Game_Player GamePlayer{Game_Character::AtProgramLoad{}};

namespace {
// After gathering, each follower stands still for its first steps.
constexpr size_t kGatheredHistoryLength = 100;
}  // namespace

Game_Player::Game_Player() {
  isPlayer = 1;
  slideAlongWalls = 1;
  contactRange[0] = static_cast<uint8_t>(GameScreen.heroShadow & 0xFF);
  BuildFollowers(false);
}

Game_Player::Game_Player(AtProgramLoad tag) : Game_Character(tag) {
  isPlayer = 1;
  slideAlongWalls = 1;
  BuildFollowers(true);
}

void Game_Player::BuildFollowers(bool atProgramLoad) {
  followers.clear();
  for (int i = 0; i < PLAYER_FOLLOWER_COUNT; ++i) {
    Game_Character f = atProgramLoad ? Game_Character(AtProgramLoad{}) : Game_Character();
    // Ids count downward: -3 for i = 0 to -7 for i = 4.
    f.id = CHARACTER_ID_FIRST_FOLLOWER - i;
    f.through = 1;
    f.isFollower = 1;
    followers.push_back(std::move(f));
  }
}

Game_Character* Game_Player::Follower(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < followers.size() ? &followers[static_cast<size_t>(index)]
                                                                      : nullptr;
}

void Game_Player::RecordStep(int32_t d) {
  stepped = 1;
  // In this mode a new step overwrites the last one; otherwise the newest goes to the front, so
  // steps 2 and then 4 leave a history starting 4, 2.
  if (followInStep)
    pendingStep = d;
  else
    stepHistory.insert(stepHistory.begin(), d);
}

void Game_Player::MoveToAndCenter(int32_t cx, int32_t cy) {
  MoveTo(cx, cy, 1);
  GameMap.CenterScrollOn(x, y);
}

void Game_Player::GatherFollowers() {
  for (Game_Character& f : followers) {
    f.SetCell(x, y);
    f.fineX = fineX;
    f.fineY = fineY;
    f.pixelOffsetX = pixelOffsetX;
    f.pixelOffsetY = pixelOffsetY;
  }
  stepHistory.assign(kGatheredHistoryLength, 0);
  pixelHistoryX.clear();
  pixelHistoryY.clear();
}
Game_Character* Game_Player::PartyMember(int32_t index) {
  if (index == 0) return this;
  // Followers shift by one behind the player: index 3 gives followers[2].
  return index > 0 ? Follower(index - 1) : nullptr;
}

void Game_Player::ApplyBasicDataSettings() {
  ApplyMovementSettings();
  for (Game_Character& f : followers) f.ApplyMovementSettings();
}

bool Game_Player::AnyForcedRouteRunning() const {
  if (routeActive) return true;
  for (const Game_Character& f : followers)
    if (f.routeActive) return true;
  return false;
}

namespace {
// The route the character had before the forced one comes back.
void StopForcedRoute(Game_Character& c) {
  // Without this check, a character on its own route would have it replaced by whatever savedRoute
  // last held.
  if (!c.routeActive) return;
  c.routeActive = 0;
  c.currentRoute = c.savedRoute;
  c.routeIndex = c.savedRouteIndex;
}
}  // namespace

void Game_Player::StopForcedRoutes() {
  StopForcedRoute(*this);
  for (Game_Character& f : followers) StopForcedRoute(f);
}
