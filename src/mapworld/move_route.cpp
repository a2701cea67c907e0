// The move-route interpreter of a character: forced routes given by the
// move-route command, and the route run with its three kinds of command
// (movement ends the frame's run and may be retried, a face or turn ends it,
// everything else goes straight on to the next command).
#include <algorithm>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"
#include "sound/game_sound.h"

namespace {

constexpr int32_t kThisEventSelfEnd = VARID_THIS_EVENT_SELF + 99999;
constexpr int32_t kThisEventInfoEnd = VARID_THIS_EVENT_INFO + 9999;
constexpr int32_t kThisCommonSelfEnd = VARID_THIS_COMMON_SELF + 99999;
// System-database type of the chip graphics named by the route's graphic command.
constexpr int32_t kChipGraphicType = 8;

enum class RouteGroup { Movement, FaceOrTurn, Other };

RouteGroup GroupOf(uint8_t code) {
  if (code <= 7 || (code >= 16 && code <= 21) || code == 53 || code == 54) return RouteGroup::Movement;
  if ((code >= 8 && code <= 15) || (code >= 22 && code <= 27)) return RouteGroup::FaceOrTurn;
  return RouteGroup::Other;
}

// The commands whose steps on a map event's own route first test whether
// they touch the player; the other movements (away, backward, toward a
// character or a tile, jump) step without that test.
bool StepChecksTouch(uint8_t code) { return code <= 7 || code == 16 || code == 17 || code == 19; }

// A rebased ID that leaves int32 names no variable.
int32_t RebasedOrZero(int64_t id) { return id >= INT32_MIN && id <= INT32_MAX ? static_cast<int32_t>(id) : 0; }

}  // namespace

int32_t Game_Character::ResolveRouteArgument(int32_t v) const {
  if (v >= VARID_THIS_EVENT_SELF && v <= kThisEventSelfEnd) {
    if (id < 0) {
      ReportAtLocation(TranslateText("[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。"));
      return 0;
    }
    return RebasedOrZero(VARID_MAP_SELF_BASE + static_cast<int64_t>(id) * 10 + (v - VARID_THIS_EVENT_SELF) % 10);
  }
  if (v >= VARID_THIS_EVENT_INFO && v <= kThisEventInfoEnd)
    return RebasedOrZero(VARID_EVENT_INFO_BASE + static_cast<int64_t>(id) * 10 + (v - VARID_THIS_EVENT_INFO) % 10);
  if (v >= VARID_THIS_COMMON_SELF && v <= kThisCommonSelfEnd) {
    ReportAtLocation(TranslateText("[動作指定]ではコモンセルフ変数を利用できません。"));
    return 0;
  }
  return v;
}

void Game_Character::StartForcedMoveRoute(const Data_MoveRoute& route) {
  // Decided by the running state, not by an empty saved route: a forced route
  // given while another runs keeps the page's route (even an empty one), and
  // a forced route never becomes the page's route.
  if (!routeActive) {
    savedRoute = currentRoute;
    savedRouteIndex = routeIndex;
  }
  currentRoute = route;
  routeActive = 1;
  routeIndex = 0;
  savedFacing = 0;
  waitCount = 0;
  RunMoveRoute();
}

void Game_Character::RunMoveRoute() { RunRoute(false); }

void Game_Character::RunRoute(bool ownRoute) {
  if ((IsJumping() || IsMoving()) && (GameScreen.routesRunWhileMoving == 0 || ownRoute)) return;
  const int64_t count = static_cast<int64_t>(currentRoute.commands.size());
  if (routeIndex < 0 || routeIndex > count) return;
  while (waitCount <= 0) {
    if (routeIndex >= count) {
      if (currentRoute.routeFlags & 1) {
        routeIndex = 0;
        return;
      }
      if (routeActive) {
        routeActive = 0;
        currentRoute = savedRoute;
        routeIndex = savedRouteIndex;
        savedRoute.commands.clear();
      }
      stopCount = 0;
      return;
    }
    Data_MoveCommand command = currentRoute.commands[static_cast<size_t>(routeIndex)];
    for (int32_t& a : command.args) a = ResolveRouteArgument(a);
    const RouteGroup group = GroupOf(command.code);
    const uint8_t touchBefore = touchSteps;
    touchSteps = ownRoute && StepChecksTouch(command.code) ? 1 : 0;
    RunMoveCommand(command);
    touchSteps = touchBefore;
    if (group == RouteGroup::Movement) {
      // A blocked step is tried again next frame unless the route skips it.
      if ((currentRoute.routeFlags & 2) || IsMoving() || IsJumping()) ++routeIndex;
      return;
    }
    ++routeIndex;
    if (group == RouteGroup::FaceOrTurn) return;
  }
}

void Game_Character::SetRouteVariable(const Data_MoveCommand& command, bool add) {
  auto arg = [&](size_t i) { return i < command.args.size() ? command.args[i] : 0; };
  const int32_t target = arg(0);
  const int32_t value = GameVariables.GetNumber(arg(1));
  const int64_t result = add ? static_cast<int64_t>(GameVariables.GetNumber(target)) + value : value;
  GameVariables.SetNumber(target, static_cast<int32_t>(static_cast<uint32_t>(result)));
  GameMap.refreshRequest = 1;
}

bool Game_Character::RunMoveCommand(const Data_MoveCommand& command) {
  auto arg = [&](size_t i) { return i < command.args.size() ? command.args[i] : 0; };
  auto value = [&](size_t i) { return GameVariables.GetNumber(arg(i)); };
  auto restPatternTo = [&](int16_t p) {
    restPattern = p;
    if (GameInfo.BehaviourVersion() >= 306) pattern = p;
  };
  switch (command.code) {
    case 0: return StepDown(true);
    case 1: return StepLeft(true);
    case 2: return StepRight(true);
    case 3: return StepUp(true);
    case 4: return StepDownLeft(true);
    case 5: return StepDownRight(true);
    case 6: return StepUpLeft(true);
    case 7: return StepUpRight(true);
    case 8: FaceDown(); break;
    case 9: FaceLeft(); break;
    case 10: FaceRight(); break;
    case 11: FaceUp(); break;
    case 12: FaceDownLeft(); break;
    case 13: FaceDownRight(); break;
    case 14: FaceUpLeft(); break;
    case 15: FaceUpRight(); break;
    case 16: StepRandom(); break;
    case 17: StepTowardPlayer(); break;
    case 18: StepAwayFromPlayer(); break;
    case 19: StepForward(); break;
    case 20: StepBackward(); break;
    case 21: Jump(value(0), value(1)); break;
    case 22: TurnRight(); break;
    case 23: TurnLeft(); break;
    case 24: TurnRandomSide(); break;
    case 25: FaceRandom(); break;
    case 26: FaceTowardPlayer(); break;
    case 27: FaceAwayFromPlayer(); break;
    case 28: SetRouteVariable(command, false); break;
    case 29: moveSpeed = static_cast<int16_t>(arg(0)); break;
    case 30: frequency = static_cast<int16_t>(arg(0)); break;
    case 31: animationSpeed = static_cast<int16_t>(arg(0)); break;
    case 32: steppingAnimation = 1; break;
    case 33: steppingAnimation = 0; break;
    case 34: walkingAnimation = 1; break;
    case 35: walkingAnimation = 0; break;
    case 36: directionFix = 1; break;
    case 37: directionFix = 0; break;
    case 38: through = 1; break;
    case 39: through = 0; break;
    case 40: alwaysOnTop = 1; break;
    case 41: alwaysOnTop = 0; break;
    case 44: SetGraphic(SystemDatabase.GetString(kChipGraphicType, value(0), 0)); break;
    case 45: opacity = static_cast<int16_t>(std::clamp(value(0), 0, 255)); break;
    case 46: GameSound.Play(2, value(0), 1, 0, -1); break;
    case 47: waitCount = value(0); break;
    case 48: stepSize = 1; break;
    case 49: stepSize = 2; break;
    case 50: restPatternTo(0); break;
    case 51: restPatternTo(1); break;
    case 52: restPatternTo(2); break;
    case 56: restPatternTo(3); break;
    case 57: restPatternTo(4); break;
    case 53: StepTowardTarget(1, value(0)); break;
    case 54: StepTowardTarget(0, value(0), value(1)); break;
    case 55: SetRouteVariable(command, true); break;
    case 58: altitude = value(0); break;
    default: break;
  }
  return true;
}
