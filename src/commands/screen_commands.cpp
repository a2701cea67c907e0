// The screen-colour command (tone change or flash) and the transition
// commands: set the transition, capture the screen for it, run it.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "commands/command_registry.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

namespace {

constexpr int32_t kFlashBit = 1 << 24;
constexpr int32_t kTransitionWaitBit = 1 << 16;
constexpr int32_t kTransitionFramesMask = 0xFFFF;
constexpr int32_t kReloadTransitionMask = -2;

// A percentage as a signed colour offset: 0 % gives -255, 100 % gives 0,
// 200 % gives 255. Saturated so that the 16-bit tone and flash fields (the
// flash colour stored + 255) never wrap: a huge percentage stays the
// brightest tint, never turns into the opposite one.
int ColourOffset(int32_t percent) {
  const int64_t offset = (int64_t{percent} - 100) * 255 / 100;
  return static_cast<int>(std::clamp<int64_t>(offset, std::numeric_limits<int16_t>::min(),
                                              std::numeric_limits<int16_t>::max() - 255));
}

bool ExecScreenTone(Game_Interpreter& it) {
  const int32_t bits = it.Arg(1);
  int32_t percent[3] = {bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF};
  if (it.ArgCount() >= 4)
    for (int i = 0; i < 3; ++i) percent[i] = it.ResolvedArg(3 + i);
  const int frames = it.ResolvedArg(2);
  const int r = ColourOffset(percent[0]), g = ColourOffset(percent[1]), b = ColourOffset(percent[2]);
  if (bits & kFlashBit)
    GameScreen.StartFlash(r, g, b, frames);
  else
    GameScreen.StartToneChange(r, g, b, frames);
  return true;
}

bool ExecSetTransition(Game_Interpreter& it) {
  const int32_t source = it.Arg(1);
  const int32_t bits = it.Arg(2);
  const int32_t frames = it.ArgCount() >= 4 ? it.ResolvedArg(3) : bits & kTransitionFramesMask;
  const int wait = (bits & kTransitionWaitBit) ? 1 : 0;
  // A reload keeps the stored mask row: storing -2 would make a loaded save
  // lose its mask, whose file name is not saved. Duration and wait flag are
  // stored whatever the source.
  if (source != kReloadTransitionMask) GameScreen.transitionImage = source;
  GameScreen.transitionValue = frames;
  GameScreen.transitionFlag = static_cast<uint8_t>(wait);
  GameSystem.transition.LoadImage(source, frames, wait);
  return true;
}

// The screen as last drawn becomes the transition's capture, and the frame
// stops drawing until the transition runs.
bool PrepareTransition(Game_Interpreter&) {
  Game_System& sys = GameSystem;
  if (sys.message.windowShowing || sys.transition.running) return false;
  sys.transition.screenFrozen = 1;
  ScopedDrawState kept;
  SetDrawTarget(KIT_BACK_SCREEN);
  CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, sys.transition.capturedScreen);
  return true;
}

bool RunTransition(Game_Interpreter& it) {
  Game_System& sys = GameSystem;
  // Not prepared: capture now; while a window shows, the previous capture serves.
  if (!sys.transition.screenFrozen) PrepareTransition(it);
  if (sys.transition.running) return false;
  sys.transition.Start();
  return true;
}

}  // namespace

void RegisterScreenHandlers() {
  RegisterCommandHandler(CMD_SCREEN_TONE, &ExecScreenTone);
  RegisterCommandHandler(CMD_SET_TRANSITION, &ExecSetTransition);
  RegisterCommandHandler(CMD_PREPARE_TRANSITION, &PrepareTransition);
  RegisterCommandHandler(CMD_RUN_TRANSITION, &RunTransition);
}
