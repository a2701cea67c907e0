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
  transition.kindInForce = -1;
  transition.imageInForce = -1;
  transition.countdownInForce = -1;
  transition.durationInForce = -1;
}

void Game_System::ResetFields() {
  message.pendingText.clear();
  message.waiterKind = -1;
  choice.count = 0;
  choice.cancelSetting = 0;
  choice.options = 0;
  choice.waiterDepth = -1;
  reservedCommonEvent = -1;
  message.windowShowing = false;
  message.waiter = InterpreterRef{};
  choice.waiter = InterpreterRef{};
  message.closeRequest = false;
  choice.selected = -1;
  choice.closeRequest = false;
  clock.mode = 0;
  clock.offset = 0;
  sound.musicVolumeInForce = 0;
  sound.backgroundSoundVolumeInForce = 0;
  legacyTextSpacing = GameInfo.BehaviourVersion() <= 202 ? 1 : 0;
  std::fill(std::begin(mapView.tileWindow), std::end(mapView.tileWindow), -99999);
}

void SystemMessageTraffic::SetWaiter(int kind, InterpreterRef interpreter) {
  waiterKind = kind;
  waiter = interpreter;
}

void SystemMessageTraffic::ReleaseWaiter() {
  if (waiterKind != 1) return;
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  if (hooks.clearMessageWait) hooks.clearMessageWait(waiter);
}

void SystemChoiceTraffic::SetWaiter(int depth, InterpreterRef interpreter) {
  waiterDepth = depth;
  waiter = interpreter;
}

void SystemChoiceTraffic::DeliverResult(int value) {
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  // An indent of 128 or more reads as a negative depth, which has no branch
  // slot: the result goes nowhere, but the script must not wait for ever.
  if (waiterDepth < 0 || waiterDepth >= kBranchSlots) {
    if (hooks.clearMessageWait) hooks.clearMessageWait(waiter);
    return;
  }
  if (hooks.deliverChoice) hooks.deliverChoice(waiter, waiterDepth, value);
}

void Game_System::RecreateTransitionScreens() {
  DeleteImage(transition.capturedScreen);
  DeleteImage(stoppedMapImage);
  reservedCommonEvent = -1;
  const int w = ScreenSideInGamePixels(ScreenPixelWidth);
  const int h = ScreenSideInGamePixels(ScreenPixelHeight);
  transition.capturedScreen = CreateBlankImage(w, h);
  stoppedMapImage = CreateBlankImage(w, h);
}

void SystemScreenTransition::LoadImage(int source, int frames, int flag) {
  if (image != imageInForce && image >= 1) DeleteImage(image);
  image = 0;
  if (source == -2) {
    // Reload after a device restore or a loaded save; nothing else changes.
    if (!imageFile.empty()) image = LoadTransitionMaskImage(imageFile.c_str());
    return;
  }
  if (source >= 0) {
    imageFile = BasePath + SystemDatabase.GetString(11, source, 0);
    image = LoadTransitionMaskImage(imageFile.c_str());
    kind = 0;
  } else {
    imageFile.clear();
    kind = 1;
  }
  duration = frames;
  wait = (flag & 0xFF) != 0;  // only the low byte counts: the saved transition flag is one byte
}

void SystemScreenTransition::Draw() {
  if (!running) return;
  SetDrawBrightness(255, 255, 255);
  if (countdownInForce >= 0 && durationInForce > 0) {
    const int level = static_cast<int>(static_cast<int64_t>(countdownInForce) * 255 / durationInForce);
    if (kindInForce != 0) {
      SetDrawBlend(1, level);
      DrawImage(0, 0, capturedScreen, 0);
    } else {
      SetDrawBlend(1, 255);
      DrawImageThroughBlendMask(0, 0, capturedScreen, imageInForce, 255 - level, 64);
    }
    // Set, not put back: the text entry boxes drawn after the transition start unblended.
    SetDrawBlend(0, 255);
  } else if (twoStage) {
    // The first stage has ended: capture what it revealed and run the second.
    twoStage = false;
    CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, capturedScreen);
    screenFrozen = false;
    running = true;
    countdown = durationInForce;
    countdownInForce = durationInForce;
  } else {
    running = false;
    kindInForce = -1;
    if (imageInForce != image) {
      DeleteImage(imageInForce);
      imageInForce = -1;
    }
  }
}

void SystemScreenTransition::Start() {
  screenFrozen = false;
  running = true;
  if (imageInForce != image) DeleteImage(imageInForce);
  imageInForce = image;
  kindInForce = kind;
  durationInForce = duration;
  // The countdowns stop at -10 anyway; a hostile negative duration must not
  // start them where counting down would wrap.
  countdown = countdownInForce = std::max(duration, -10);
}

void SystemScreenTransition::Stop() {
  twoStage = false;
  running = false;
  kindInForce = -1;
  if (imageInForce != image) {
    DeleteImage(imageInForce);
    imageInForce = -1;
  }
}

void Game_System::EndMapLayerDraw() {
  SetDrawBlend(0, 255);
  DrawImage(0, 0, stoppedMapImage, 0);
}

void SystemCursorConfinement::Confine(int mode) {
  if (mode != -1) confinementOn = std::clamp(mode, 0, 1);
  if (GameIniSettings.WindowModeFlag != 0 && confinementOn && confinementAllowed) {
    const double s = GetWindowScale();
    const KitRect r{0, 0, static_cast<int>(ScreenPixelWidth * s), static_cast<int>(ScreenPixelHeight * s)};
    ClipKitCursor(&r);
  } else {
    ClipKitCursor(nullptr);
  }
}

void SystemSoundState::StoreListSizes() {
  for (int t = 0; t < 3; ++t) {
    listSizes[t] = SystemDatabase.GetRecordCount(t + 1) - 10;
    listCounters[t] = 0;
  }
}

void SystemFrameTiming::StopAllCommands() {
  commandCount = FRAME_STEP_CAP;
  commandsStopped = true;
}

void Game_System::Update() {
  const int k = FramesPerTick;
  transition.countdown = std::max(-10, transition.countdown - k);
  // Computed from the value just stored, so it runs one step ahead of it.
  transition.countdownInForce = std::max(-10, transition.countdown - k);
  if (IsWindowActive()) cursor.Confine(-1);
}
