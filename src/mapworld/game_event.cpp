// Map events: page choice, appearance, triggers, start requests, timed
// erase, the parallel runner and the event's own movement.
#include "mapworld/game_event.h"

#include <algorithm>
#include <cstdlib>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "interpreter/variables.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/map_math.h"
#include "mapworld/page_triggers.h"
#include "presentation/game_screen.h"
#include "shellstate/game_random.h"

namespace {

// From this behaviour version on, a page turns the event when the event's
// own direction differs (before: when the page direction applied last did).
constexpr int kPageDirectionVersion = 317;
constexpr int32_t kApproachReach = 20;  // half tiles

int32_t ReadVariable(int32_t id) { return GameVariables.GetNumber(id); }

}  // namespace

Game_Event::Game_Event(int32_t map, const Data_MapEvent& record) : mapId(map), mapEvent(record) {
  id = record.id;
  erased = 0;
  through = 1;
  MoveTo(record.x, record.y, 0);
  // The half-tile shift comes from the page the refresh will choose (page 0
  // when none holds; none at all for an event without pages).
  const int32_t chosen = std::max(ChoosePage(), 0);
  if (static_cast<size_t>(chosen) < mapEvent.pages.size()) {
    const Data_MoveRoute& route = mapEvent.pages[static_cast<size_t>(chosen)].movement;
    const int32_t t2 = TileSize() * 2;
    if (route.ShiftsHalfTileUp()) {
      SetCell(x, static_cast<int32_t>(std::clamp<int64_t>(2LL * record.y - 1, INT32_MIN / 2 / t2, INT32_MAX / 2 / t2)));
      fineY = y * t2;
    }
    if (route.ShiftsHalfTileLeft()) {
      SetCell(static_cast<int32_t>(std::clamp<int64_t>(2LL * record.x - 1, INT32_MIN / 2 / t2, INT32_MAX / 2 / t2)), y);
      fineX = x * t2;
    }
  }
  Refresh(0);
}

int32_t Game_Event::PageCount() const { return static_cast<int32_t>(mapEvent.pages.size()); }

int32_t Game_Event::ChoosePage() const {
  if (erased) return -1;
  for (int32_t n = PageCount() - 1; n >= 0; --n)
    if (mapEvent.pages[static_cast<size_t>(n)].condition.IsMet(id, ReadVariable)) return n;
  return -1;
}

bool Game_Event::CopyPageCommands(int32_t n, EventCommandList& out) const {
  if (n < 0) {
    out = commands;
  } else {
    if (n >= PageCount()) return false;
    mapEvent.pages[static_cast<size_t>(n)].commands.CopyTo(out);
  }
  if (out.empty()) out.emplace_back().args[0] = CMD_END_OF_LIST;
  return true;
}

// ---- page refresh -------------------------------------------------------------------------------

void Game_Event::ClearAppearance() {
  graphicNumber = -1;
  SetGraphic("");
  SetLayeredChip("", 1);
  through = 1;
  moveType = 0;
}

void Game_Event::Refresh(int mode) {
  const int32_t n = ChoosePage();
  if (n == currentPage && n == appliedPage) return;
  const bool changesPage = mode == 0 && n != currentPage;
  if (changesPage) {
    if (n >= 0) page = mapEvent.pages[static_cast<size_t>(n)];
    currentPage = n;
    startRequest = 0;
    if (n < 0) {
      appliedPage = -1;
      ClearAppearance();
      trigger = 0;
      commands.clear();
      parallelRunners.clear();
      return;
    }
  }
  if (n != appliedPage) ApplyAppearance(n);
  if (!changesPage) return;
  trigger = page.condition.trigger;
  page.commands.CopyTo(commands);
  parallelRunners.clear();
  if (trigger == kTriggerParallel) {
    parallelRunners.emplace_back();
    parallelRunners.back().Start(false);
    parallelRunners.back().parallelFlag = 1;
  }
  CheckTriggersAfterRefresh();
}

void Game_Event::ApplyAppearance(int32_t n) {
  appliedPage = n;
  if (n < 0) {
    ClearAppearance();
    return;
  }
  const Data_EventPage& p = mapEvent.pages[static_cast<size_t>(n)];
  const Data_MoveRoute& route = p.movement;
  // The update right after a reset or a load keeps what the save brought.
  if (!GameMap.updatingAfterReset) {
    graphicNumber = p.graphicNumber;
    SetGraphic(p.graphicFile);
    walkingAnimation = route.HasFullRateAnimation();
    steppingAnimation = route.HasSlowRateAnimation();
    opacity = p.opacity;
    blendMode = p.blendMode;
    moveType = route.moveType;
    moveSpeed = route.moveSpeed;
    frequency = route.frequency;
    animationSpeed = route.animationSpeed;
  }
  const bool newRule = GameInfo.BehaviourVersion() >= kPageDirectionVersion;
  // Older games turn only to a page direction other than the last one
  // applied (kept in saves): a page that faces as an earlier one did, even
  // across a spell without a page, leaves a turned event as it stands.
  if (newRule ? direction != p.direction : pageDirection != p.direction) {
    direction = pageDirection = p.direction;
    savedFacing = 0;
  }
  if (newRule ? pattern != p.pattern : restPattern != p.pattern) restPattern = pattern = p.pattern;
  if (routeActive) {
    savedRoute = route;
    savedRouteIndex = 0;
  } else {
    currentRoute = route;
    routeIndex = 0;
  }
  eraseRemaining = eraseDuration = -1;
  twoRowCollision = route.HasTwoRowCollision();
  directionFix = route.HasDirectionFix();
  through = route.HasThrough();
  alwaysOnTop = route.IsAboveCharacters();
  contactRange.assign(p.settings.begin(), p.settings.end());
  if (contactRange.empty()) contactRange.push_back(0);  // the shadow number is always there
  stepSize = GameInfo.Byte(GIB_FullTileSteps) == 1 ? 2 : 1;
}

// ---- start requests and triggers ----------------------------------------------------------------

void Game_Event::RequestStart() {
  // A page without commands holds only the end marker.
  const bool hasCommands = commands.size() > 1 || (commands.size() == 1 && commands[0].Code() != CMD_END_OF_LIST);
  if (hasCommands && eraseDuration == -1) startRequest = 1;
}

void Game_Event::StartErase(int32_t frames) {
  eraseOpacity = opacity;
  eraseRemaining = eraseDuration = frames;
}

int32_t Game_Event::GetContactRange(int axis) const {
  if (currentPage < 0 || contactRange.size() < 3) return 0;
  return contactRange[axis == 0 ? 1 : 2];
}

namespace {

// Is the player within reach of an event at (ex, ey)? `eventTwoRow`: the
// event's own two-row collision widens its lower edge.
bool PlayerInReach(const Game_Event& e, int64_t ex, int64_t ey, bool eventTwoRow) {
  const int64_t px = GamePlayer.x, py = GamePlayer.y;
  const int64_t tp = GamePlayer.twoRowCollision ? 1 : 0;
  const int64_t rh = e.GetContactRange(0), rv = e.GetContactRange(1);
  return py >= ey - tp - rv && py - (eventTwoRow ? 0 : tp) <= ey + rv && ex - rh - 1 <= px && px <= ex + rh + 1;
}

}  // namespace

void Game_Event::CheckTriggersAfterRefresh() {
  if (trigger == kTriggerTouchByEvent && !MainScriptRunning() && PlayerInReach(*this, x, y, twoRowCollision) &&
      !IsJumping() && IsSteppable())
    RequestStart();
  if (trigger == kTriggerAutomatic) RequestStart();
}

void Game_Event::CheckTouchPlayer(int32_t tx, int32_t ty) {
  if (MainScriptRunning() || trigger != kTriggerTouchByEvent) return;
  if (PlayerInReach(*this, tx, ty, false) && !IsJumping() && !IsSteppable()) RequestStart();
}

void Game_Character::CheckTouchBeforeStep(int32_t d) {
  // Only map events set touchSteps.
  auto& self = static_cast<Game_Event&>(*this);
  if (CanStep(x, y, d) && self.GetContactRange(0) == 0 && self.GetContactRange(1) == 0) return;
  const int64_t s = stepSize;
  const int64_t dx = (d == 3 || d == 6 || d == 9) ? s : (d == 1 || d == 4 || d == 7) ? -s : 0;
  const int64_t dy = (d == 1 || d == 2 || d == 3) ? s : (d == 7 || d == 8 || d == 9) ? -s : 0;
  self.CheckTouchPlayer(static_cast<int32_t>(std::clamp<int64_t>(x + dx, INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(y + dy, INT32_MIN, INT32_MAX)));
}

// ---- the frame ----------------------------------------------------------------------------------

void Game_Event::Update() {
  UpdateErase();
  Game_Character::Update();
  UpdateAutonomousMovement();
  CheckDiagonalTouch();
  WrapOnLoopingMap();
  CheckTriggersAfterRefresh();
  UpdateParallelRunner();
  // A load by the runner's script replaced the map's events, this one too.
  if (LoadedThisFrame) return;
  pixelMoving = 0;
  crossedCell = 0;
  pixelRequestX = pixelRequestY = 0;
  movedX = movedY = 0;
}

void Game_Event::UpdateErase() {
  if (eraseDuration == -1 || erased) return;
  if (eraseRemaining < 1) {
    erased = 1;
    Refresh(0);
  }
  eraseRemaining = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(eraseRemaining) - std::max(FramesPerTick, 1), INT32_MIN));
  const int64_t duration = eraseDuration == 0 ? 1 : eraseDuration;
  const int64_t o = static_cast<int64_t>(eraseRemaining) * eraseOpacity / duration;
  opacity = static_cast<int16_t>(std::clamp<int64_t>(o, 0, 255));
}

void Game_Event::UpdateAutonomousMovement() {
  if (MainScriptRunning() && !GameScreen.moveDuringEvents) return;
  const int64_t f = frequency;
  if (stopCount <= 20 * f * f) return;
  // A forced route runs in the character update; it is not run twice. Random
  // and approaching moves go on beside it while it leaves the event standing.
  if (moveType == 1 && routeActive) return;
  switch (moveType) {
    case 1: UpdateCustomRoute(); break;
    case 2: MoveRandom(); break;
    case 3: MoveApproachPlayer(); break;
    default: break;
  }
}

void Game_Event::UpdateCustomRoute() { RunRoute(true); }

void Game_Event::MoveRandom() {
  const uint8_t was = touchSteps;
  touchSteps = 1;
  switch (GameRandom(0) % 6) {
    case 4: StepForward(); break;
    case 5: stopCount = 0; break;
    default: StepRandom(); break;
  }
  touchSteps = was;
}

void Game_Event::MoveApproachPlayer() {
  const uint8_t was = touchSteps;
  touchSteps = 1;
  int64_t dx = static_cast<int64_t>(GamePlayer.x) - x, dy = static_cast<int64_t>(GamePlayer.y) - y;
  // The short way round on a looping axis.
  if (GameMap.loopX && GameMap.GetWidth() > 0) {
    const int64_t n = 2LL * GameMap.GetWidth();
    dx = WrapIndex(dx + n / 2, n) - n / 2;
  }
  if (GameMap.loopY && GameMap.GetHeight() > 0) {
    const int64_t n = 2LL * GameMap.GetHeight();
    dy = WrapIndex(dy + n / 2, n) - n / 2;
  }
  if (std::llabs(dx) + std::llabs(dy) >= kApproachReach) {
    StepRandom();
  } else {
    switch (GameRandom(0) % 6) {
      case 4: StepRandom(); break;
      case 5: StepForward(); break;
      default: StepTowardPlayer(); break;
    }
  }
  touchSteps = was;
}

void Game_Event::CheckDiagonalTouch() {
  if (pixelRequestX == 0 || pixelRequestY == 0) return;
  const int32_t ox = pixelOffsetX >= 1 ? 1 : 0, oy = pixelOffsetY >= 1 ? 1 : 0;
  const int64_t tx = pixelRequestX > 0 ? x + 1LL : x - 1LL + ox;
  const int64_t ty = pixelRequestY > 0 ? y + 1LL : y - 1LL + oy;
  CheckTouchPlayer(static_cast<int32_t>(std::clamp<int64_t>(tx, INT32_MIN, INT32_MAX)),
                   static_cast<int32_t>(std::clamp<int64_t>(ty, INT32_MIN, INT32_MAX)));
}

void Game_Event::WrapOnLoopingMap() {
  const int64_t t2 = 2LL * TileSize();
  // By division: one move however far outside the map the event stands.
  if (GameMap.loopX && GameMap.GetWidth() > 0) {
    const int64_t n = 2LL * GameMap.GetWidth();
    if ((x < 0 && fineX >= x * t2) || (x >= n && fineX <= x * t2)) {
      const int64_t laps = (WrapIndex(x, n) - x) / n;
      SetCell(static_cast<int32_t>(x + laps * n), y);
      fineX = static_cast<int32_t>(std::clamp<int64_t>(fineX + laps * n * t2, INT32_MIN, INT32_MAX));
    }
  }
  if (GameMap.loopY && GameMap.GetHeight() > 0) {
    const int64_t n = 2LL * GameMap.GetHeight();
    // The vertical wrap waits until the slide has reached the cell.
    if ((y < 0 && fineY <= y * t2) || (y >= n && fineY >= y * t2)) {
      const int64_t laps = (WrapIndex(y, n) - y) / n;
      SetCell(x, static_cast<int32_t>(y + laps * n));
      fineY = static_cast<int32_t>(std::clamp<int64_t>(fineY + laps * n * t2, INT32_MIN, INT32_MAX));
    }
  }
}

void Game_Event::UpdateParallelRunner() {
  if (parallelRunners.empty() || eraseDuration != -1) return;
  Game_Interpreter& runner = parallelRunners.front();
  // Its own copy of the commands: the event list may move while it runs.
  if (!runner.IsRunning()) runner.SetupOwnCopy(commands, id, -1);
  runner.Update();
}

void Game_Event::DrawRunnerInputBox() {
  for (Game_Interpreter& runner : parallelRunners) runner.DrawStringInput();
}
