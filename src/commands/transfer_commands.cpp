// The transfer command: the hero to a map and cell (or to a registered
// position), or any other character to a cell of the current map, with an
// optional screen transition.
#include <algorithm>
#include <cstdint>

#include "commands/command_registry.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/world_hooks.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "shellstate/game_system.h"

namespace {

// Literal codes of args[1]; a value uses the character numbering instead.
constexpr int32_t kLiteralHero = -1;
constexpr int32_t kLiteralThisEvent = -2;
constexpr int32_t kLiteralRegisteredPosition = -10001;
constexpr int32_t kValueHero = -2;
constexpr int32_t kNobody = -1000;
// Numbers from here on are variable IDs to GetNumber, not literals.
constexpr int32_t kFirstVariableId = 1000000;
constexpr int32_t kKeepMap = -1;
constexpr int32_t kRegisteredPositionType = 7;
constexpr int32_t kHalfTileBit = 1;
constexpr int kTransitionOnce = 1, kTransitionTwoStage = 2;

// A coordinate times `factor` in 64 bits, saturated: the cell check of the
// move reports what is left outside the map.
int32_t Scaled(int32_t v, int64_t factor) {
  return static_cast<int32_t>(std::clamp<int64_t>(v * factor, INT32_MIN, INT32_MAX));
}

// The options are flags as stored, never a variable's ID.
int32_t Options(Game_Interpreter& it) { return it.ArgCount() > 5 ? it.Arg(5) : 0; }

// Starts the transition the command asks for, when no window shows and none runs.
void StartTransitionOf(int32_t options) {
  const int mode = (options >> 4) & 0xF;
  if (mode != kTransitionOnce && mode != kTransitionTwoStage) return;
  Game_System& sys = GameSystem;
  if (mode == kTransitionTwoStage) sys.transition.twoStage = 1;
  if (sys.message.windowShowing || sys.transition.running) return;
  {
    ScopedDrawState kept;
    SetDrawTarget(KIT_BACK_SCREEN);
    CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, sys.transition.capturedScreen);
  }
  sys.transition.Start();
}

// Fills the pending transfer; false while one is pending or a transition runs.
bool RequestHeroTransfer(Game_Interpreter& it, int32_t who) {
  Game_System& sys = GameSystem;
  if (sys.transfer.pending || sys.transition.running) return false;
  int32_t map, x, y;
  if (who == kLiteralRegisteredPosition) {
    const int32_t row = it.ResolvedArg(2);
    map = it.GetNumber(SystemDatabase.GetNumber(kRegisteredPositionType, row, 0));
    x = Scaled(it.GetNumber(SystemDatabase.GetNumber(kRegisteredPositionType, row, 1)), 2);
    y = Scaled(it.GetNumber(SystemDatabase.GetNumber(kRegisteredPositionType, row, 2)), 2);
  } else {
    const bool keepMap = who != kLiteralHero || it.Arg(4) == kKeepMap;
    map = keepMap ? GameMap.mapId : it.ResolvedArg(4);
    const int64_t factor = it.ArgCount() > 5 ? 2 - (Options(it) & kHalfTileBit) : 2;
    x = Scaled(it.ResolvedArg(2), factor);
    y = Scaled(it.ResolvedArg(3), factor);
  }
  sys.transfer.pending = 1;
  sys.transfer.target[0] = map;
  sys.transfer.target[1] = x;
  sys.transfer.target[2] = y;
  // One frame's wait: the frame routine carries the transfer out.
  it.waitFrames = 1;
  return true;
}

bool ExecTransfer(Game_Interpreter& it) {
  const int32_t who = it.Arg(1);
  if (who == kLiteralHero || who == kLiteralRegisteredPosition) {
    if (!RequestHeroTransfer(it, who)) return false;
  } else {
    const int32_t v = who == kLiteralThisEvent ? -1 : it.GetNumber(who);
    if (v <= kNobody) return true;
    if (v == kValueHero) {
      if (!RequestHeroTransfer(it, v)) return false;
    } else {
      // v is already the character's number: one that is also a variable's
      // ID names a map event, it is not read a second time.
      const CharacterRef ref =
          v >= kFirstVariableId ? CharacterRef{CharacterRef::Group::kMapEvent, v} : it.CharacterArgument(v);
      Game_Character* c = FindCharacter(ref);
      if (!c) return true;
      // x is read before y: a read can report, and scripts see the order.
      const int32_t x = it.ResolvedArg(2);
      const int32_t y = it.ResolvedArg(3);
      c->MoveTo(x, y, Options(it) & kHalfTileBit);
    }
  }
  StartTransitionOf(Options(it));
  return true;
}

}  // namespace

void RegisterTransferHandlers() { RegisterCommandHandler(CMD_TRANSFER, &ExecTransfer); }
