#include "shellstate/game_system.h"

#include <algorithm>

#include "platform/kit.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "shellstate/game_ini.h"
#include "gamedata/startup_values.h"

Game_System GameSystem;

namespace {

// The branch slots of an interpreter, one per indent depth.
constexpr int kBranchSlots = 500;

// Linux has no Windows version to ask; the record reads as a current NT-line
// system, which is what the font-size clamp expects of a modern machine.
SystemVersionRecord QuerySystemVersion() {
  SystemVersionRecord r;
  r.majorVersion = 10;
  r.minorVersion = 0;
  r.buildNumber = 19045;
  r.platformId = 2;
  return r;
}

int ScreenSideInGamePixels(int pixels) {
  const int scale = std::max(1, WindowScale);
  return pixels / scale * scale;
}

}  // namespace

Game_System::Game_System() {
  systemVersion = QuerySystemVersion();
  ResetFields();
  gameState = 0;
  transitionKindInForce = -1;
  transitionImageInForce = -1;
  transitionCountdownInForce = -1;
  transitionDurationInForce = -1;
}

void Game_System::ResetFields() {
  message.pendingText.clear();
  message.waiterKind = -1;
  choice.count = 0;
  choice.cancelSetting = 0;
  choice.options = 0;
  choice.waiterDepth = -1;
  reservedCommonEvent = -1;
  message.windowShowing = 0;
  message.waiter = InterpreterRef{};
  choice.waiter = InterpreterRef{};
  message.closeRequest = 0;
  choice.selected = -1;
  choice.closeRequest = 0;
  clockMode = 0;
  clockOffset = 0;
  musicVolumeInForce = 0;
  backgroundSoundVolumeInForce = 0;
  legacyTextSpacing = GameInfo.BehaviourVersion() <= 202 ? 1 : 0;
  std::fill(std::begin(TileWindow), std::end(TileWindow), -99999);
}

void SystemMessageTraffic::SetWaiter(int kind, InterpreterRef interpreter) {
  waiterKind = kind;
  waiter = interpreter;
}

void SystemMessageTraffic::ReleaseWaiter() {
  if (waiterKind != 1) return;
  Game_Interpreter* found = ResolveInterpreter(waiter);
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  if (found && hooks.clearMessageWait) hooks.clearMessageWait(*found);
}

void SystemChoiceTraffic::SetWaiter(int depth, InterpreterRef interpreter) {
  waiterDepth = depth;
  waiter = interpreter;
}

void SystemChoiceTraffic::DeliverResult(int value) {
  Game_Interpreter* found = ResolveInterpreter(waiter);
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  if (!found || !hooks.deliverChoice) return;
  if (waiterDepth < 0 || waiterDepth >= kBranchSlots) return;
  hooks.deliverChoice(*found, waiterDepth, value);
}

void Game_System::RecreateTransitionScreens() {
  DeleteImage(capturedScreen);
  DeleteImage(secondWorkImage);
  reservedCommonEvent = -1;
  const int w = ScreenSideInGamePixels(ScreenPixelWidth);
  const int h = ScreenSideInGamePixels(ScreenPixelHeight);
  capturedScreen = CreateBlankImage(w, h);
  secondWorkImage = CreateBlankImage(w, h);
}

void Game_System::LoadTransitionImage(int source, int duration, int flag) {
  if (transitionImage != transitionImageInForce && transitionImage >= 1) DeleteImage(transitionImage);
  transitionImage = 0;
  if (source == -2) {
    // Reload after a device restore or a loaded save; nothing else changes.
    if (!transitionImageFile.empty()) transitionImage = LoadTransitionMaskImage(transitionImageFile.c_str());
    return;
  }
  if (source >= 0) {
    transitionImageFile = BasePath + SystemDatabase.GetString(11, source, 0);
    transitionImage = LoadTransitionMaskImage(transitionImageFile.c_str());
    transitionKind = 0;
  } else {
    transitionImageFile.clear();
    transitionKind = 1;
  }
  transitionDuration = duration;
  transitionWait = static_cast<uint8_t>(flag);
}

void Game_System::DrawTransition() {
  if (!transitionRunning) return;
  SetDrawBrightness(255, 255, 255);
  if (transitionCountdownInForce >= 0 && transitionDurationInForce > 0) {
    const int level = static_cast<int>(static_cast<int64_t>(transitionCountdownInForce) * 255 /
                                       transitionDurationInForce);
    if (transitionKindInForce != 0) {
      SetDrawBlend(1, level);
      DrawImage(0, 0, capturedScreen, 0);
    } else {
      SetDrawBlend(1, 255);
      DrawImageThroughBlendMask(0, 0, capturedScreen, transitionImageInForce, 255 - level, 64);
    }
    SetDrawBlend(0, 255);
  } else if (twoStageTransition) {
    // The first stage has ended: capture what it revealed and run the second.
    twoStageTransition = 0;
    CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, capturedScreen);
    screenFrozen = 0;
    transitionRunning = 1;
    transitionCountdown = transitionDurationInForce;
    transitionCountdownInForce = transitionDurationInForce;
  } else {
    transitionRunning = 0;
    transitionKindInForce = -1;
    if (transitionImageInForce != transitionImage) {
      DeleteImage(transitionImageInForce);
      transitionImageInForce = -1;
    }
  }
}

void Game_System::StartTransition() {
  screenFrozen = 0;
  transitionRunning = 1;
  if (transitionImageInForce != transitionImage) DeleteImage(transitionImageInForce);
  transitionImageInForce = transitionImage;
  transitionKindInForce = transitionKind;
  transitionDurationInForce = transitionDuration;
  // The countdowns stop at -10 anyway; a hostile negative duration must not
  // start them where counting down would wrap.
  transitionCountdown = transitionCountdownInForce = std::max(transitionDuration, -10);
}

void Game_System::ResetTransition() {
  twoStageTransition = 0;
  transitionRunning = 0;
  transitionKindInForce = -1;
  if (transitionImageInForce != transitionImage) {
    DeleteImage(transitionImageInForce);
    transitionImageInForce = -1;
  }
}

void Game_System::EndMapLayerDraw() {
  SetDrawBlend(0, 255);
  DrawImage(0, 0, secondWorkImage, 0);
}

void Game_System::ConfineCursor(int mode) {
  if (mode != -1) cursorConfinementOn = std::clamp(mode, 0, 1);
  if (GameIniSettings.WindowModeFlag != 0 && cursorConfinementOn && cursorConfinementAllowed) {
    const double s = GetWindowScale();
    const KitRect r{0, 0, static_cast<int>(ScreenPixelWidth * s), static_cast<int>(ScreenPixelHeight * s)};
    ClipKitCursor(&r);
  } else {
    ClipKitCursor(nullptr);
  }
}

void Game_System::StoreSoundListSizes() {
  for (int t = 0; t < 3; ++t) {
    soundListSizes[t] = SystemDatabase.GetRecordCount(t + 1) - 10;
    soundListCounters[t] = 0;
  }
}

void Game_System::StopAllCommandsThisFrame() {
  frameCommandCount = FRAME_STEP_CAP;
  commandsStopped = 1;
}

void Game_System::Update() {
  const int k = FramesPerTick;
  transitionCountdown = std::max(-10, transitionCountdown - k);
  // Computed from the value just stored, so it runs one step ahead of it.
  transitionCountdownInForce = std::max(-10, transitionCountdown - k);
  if (IsWindowActive()) ConfineCursor(-1);
}
