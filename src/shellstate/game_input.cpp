#include "shellstate/game_input.h"

#include <algorithm>
#include <cstring>

#include "messages/messages.h"
#include "platform/kit.h"
#include "gamedata/error_report.h"
#include "shellstate/game_replay.h"
#include "gamedata/startup_values.h"

Game_Input GameInput;

namespace {
Game_InputSettings g_defaultKeys;
Game_InputSettings* g_liveKeys = &g_defaultKeys;
}  // namespace

Game_InputSettings& LiveInputSettings() { return *g_liveKeys; }
void SetLiveInputSettings(Game_InputSettings* keys) { g_liveKeys = keys ? keys : &g_defaultKeys; }

namespace {

// Platform key codes.
constexpr int kEsc = 1, kBackspace = 14, kEnter = 28, kLeftCtrl = 29, kLeftShift = 42, kRightShift = 54;
constexpr int kLeftAlt = 56, kSpace = 57, kScrollLock = 70, kNumpad8 = 72, kNumpad4 = 75, kNumpad6 = 77;
constexpr int kNumpad2 = 80, kNumpad0 = 82, kKanji = 148, kNumpadEnter = 156, kRightCtrl = 157;
constexpr int kPrintScreen = 183, kRightAlt = 184, kPause = 197, kUp = 200, kLeft = 203, kRight = 205;
constexpr int kDown = 208, kInsert = 210, kLeftWindows = 219, kRightWindows = 220;

constexpr int kStickThreshold = 50;
constexpr int kExtraPadBit = 0x4000;

bool g_deadZoneSet = false;

int FunctionKeyCode(int n) { return n <= 10 ? 58 + n : (n == 11 ? 87 : 88); }

bool RepeatDue(int frames, int first, int next) {
  return frames == first || (frames > first && (frames - first) % next == 0);
}

int CountUp(int frames) { return frames < 1000000000 ? frames + 1 : frames; }

// The angle a diagonal POV stands for: the neighbour that was not the last
// cardinal, so that rolling the thumb onto a diagonal turns the direction.
int ResolvePov(int raw, int& lastCardinal) {
  if (raw < 0) return -1;
  if (raw % 9000 == 0) {
    lastCardinal = raw;
    return raw;
  }
  switch (raw) {
    case 4500: return lastCardinal == 0 ? 9000 : 0;
    case 13500: return lastCardinal == 18000 ? 9000 : 18000;
    case 22500: return lastCardinal == 18000 ? 27000 : 18000;
    case 31500: return lastCardinal == 0 ? 27000 : 0;
    default: return raw;
  }
}

bool PovWithin45(int pov, int centre) {
  if (pov < 0) return false;
  int d = std::abs(pov - centre) % 36000;
  if (d > 18000) d = 36000 - d;
  return d <= 4500;
}

int Combine(int vertical, int horizontal) {
  if (vertical == 8) return horizontal == 4 ? 7 : horizontal == 6 ? 9 : 8;
  if (vertical == 2) return horizontal == 4 ? 1 : horizontal == 6 ? 3 : 2;
  return horizontal;
}

// Chooses one direction of an axis, newest pressed first.
int ChooseOnAxis(int chosen, bool a, bool aBefore, int aCode, bool b, bool bBefore, int bCode) {
  if (a && !aBefore) return aCode;
  if (b && !bBefore) return bCode;
  if (chosen == aCode && !a) return b ? bCode : 0;
  if (chosen == bCode && !b) return a ? aCode : 0;
  if (chosen == 0) return a ? aCode : (b ? bCode : 0);
  return chosen;
}

bool ValidKeyCode(int code) { return code >= 100 && code <= 355; }

void ReportKeyConfigRange(bool keyboard, int code) {
  if (TestPlayMode != 1) return;
  std::string location;
  FormatErrorLocation(location);
  ShowErrorOverlay(0,
                   TranslateText(keyboard ? "ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"
                                          : "ERROR:キー設定(パッド)で範囲外(301～308外)の値を与えました"),
                   location, std::to_string(code));
}

}  // namespace

Game_Input::Game_Input() { std::memset(keyEnabled, 1, sizeof keyEnabled); }

void Game_Input::Clear() {
  forcedDecide = forcedCancel = forcedSub = 0;
  forcedUp = forcedDown = forcedLeft = forcedRight = 0;
  std::memset(forcedKeys, 0, sizeof forcedKeys);
  forcedMouseLeft = forcedMouseRight = forcedMouseMiddle = 0;
  forcedMouseX = forcedMouseY = forcedWheel = -1000;
}

void Game_Input::CheckPovCentred() {
  povTrust = 1;
  PumpWindowMessages();
  if (ReadKitPadNow().pov != -1) povTrust = 0;
}

void Game_Input::Sample() {
  SampleKitInput();
  SampleFrom(KitInput(), IsWindowActive());
}

void Game_Input::SampleFrom(const KitInputState& devices, bool active) {
  if (GameReplay.playing && GameReplay.stopRequested) return;
  const Game_InputSettings& screen = LiveInputSettings();

  // The game's directions and the modifier flags start each sample cleared.
  previousUp = up;
  previousDown = down;
  previousLeft = left;
  previousRight = right;
  up = down = left = right = 0;
  ctrlHeld = shiftHeld = altHeld = printScreenHeld = printScreenPressed = 0;
  enterHeld = enterPressed = windowsKeyHeld = windowsKeyPressed = 0;
  windowActive = active ? 1 : 0;
  if (!g_deadZoneSet) {
    SetPadDeadZone(0.15);
    g_deadZoneSet = true;
  }

  // Pad.
  if (active && padEnabled) {
    const KitPadState& p = devices.pad;
    padButtons = p.buttons;
    stickX = p.stickX;
    stickY = p.stickY;
    rightStickX = p.rightStickX;
    rightStickY = p.rightStickY;
    padZ = p.z;
    leftTrigger = p.leftTrigger;
    rightTrigger = p.rightTrigger;
    if (leftTrigger >= 10) padButtons |= 0x4000;
    if (rightTrigger >= 10) padButtons |= 0x8000;
    rawPov = p.pov;
  } else {
    padButtons = stickX = stickY = rightStickX = rightStickY = padZ = leftTrigger = rightTrigger = 0;
    rawPov = -1;
  }

  // Keyboard.
  std::memcpy(previousKeys, keys, sizeof keys);
  std::memcpy(rawKeys, devices.keys, sizeof rawKeys);
  for (int k = 0; k < KIT_KEY_COUNT; ++k)
    keys[k] = ((active && rawKeys[k] && keyEnabled[k]) || forcedKeys[k]) ? 1 : 0;
  auto pressed = [&](int k) { return keys[k] && !previousKeys[k]; };
  ctrlHeld = keys[kLeftCtrl] || keys[kRightCtrl];
  shiftHeld = keys[kLeftShift] || keys[kRightShift];
  altHeld = keys[kLeftAlt] || keys[kRightAlt];
  printScreenHeld = keys[kPrintScreen] || keys[kScrollLock] || keys[kPause];
  printScreenPressed = pressed(kPrintScreen) || pressed(kScrollLock) || pressed(kPause);
  enterHeld = keys[kEnter];
  enterPressed = pressed(kEnter);
  windowsKeyHeld = keys[kLeftWindows] || keys[kRightWindows];
  windowsKeyPressed = pressed(kLeftWindows) || pressed(kRightWindows);

  // POV and stick.
  pov = ResolvePov(rawPov, lastCardinalPov);
  const bool povCounts = povTrust && screen.povAsDirection;
  const bool stickCounts = screen.stickAsDirection != 0;
  auto fromPov = [&](int centre) { return povCounts && PovWithin45(pov, centre); };

  // Directions (game copy).
  auto direction = [&](uint8_t forced, uint8_t enabled, bool sources) {
    return static_cast<uint8_t>(forced || (active && enabled && sources));
  };
  up = direction(forcedUp, upEnabled,
                 keys[kUp] || keys[kNumpad8] || (stickCounts && stickY <= -kStickThreshold) || fromPov(0));
  down = direction(forcedDown, downEnabled,
                   keys[kDown] || keys[kNumpad2] || (stickCounts && stickY >= kStickThreshold) || fromPov(18000));
  left = direction(forcedLeft, leftEnabled,
                   keys[kLeft] || keys[kNumpad4] || (stickCounts && stickX <= -kStickThreshold) || fromPov(27000));
  right = direction(forcedRight, rightEnabled,
                    keys[kRight] || keys[kNumpad6] || (stickCounts && stickX >= kStickThreshold) || fromPov(9000));

  // Mouse.
  const uint8_t wasLeft = mouseLeft, wasRight = mouseRight, wasMiddle = mouseMiddle;
  previousMouseLeft = wasLeft;
  previousMouseRight = wasRight;
  previousMouseMiddle = wasMiddle;
  previousMouseX = mouseX;
  previousMouseY = mouseY;
  const bool readMouse = active && mouseEnabled;
  bool overScreen = false;
  if (readMouse) {
    const KitMouseState& m = devices.mouse;
    int x = forcedMouseX != -1000 ? forcedMouseX : m.x;
    int y = forcedMouseY != -1000 ? forcedMouseY : m.y;
    x = std::clamp(x, 0, ScreenPixelWidth);
    y = std::clamp(y, 0, ScreenPixelHeight);
    if (WindowScale >= 2) {
      x /= WindowScale;
      y /= WindowScale;
    }
    mouseX = x;
    mouseY = y;
    overScreen = m.inside;
    // A click starts only over the game screen; a drag that began there stays held outside it.
    auto held = [&](uint8_t forced, int bit, uint8_t before) {
      return static_cast<uint8_t>(forced || ((m.buttons & bit) && (overScreen || before)));
    };
    mouseLeft = held(forcedMouseLeft, KIT_MOUSE_LEFT, wasLeft);
    mouseRight = held(forcedMouseRight, KIT_MOUSE_RIGHT, wasRight);
    mouseMiddle = held(forcedMouseMiddle, KIT_MOUSE_MIDDLE, wasMiddle);
    mouseWheel = forcedWheel != -1000 ? forcedWheel : m.wheel;
  } else {
    mouseLeft = forcedMouseLeft;
    mouseRight = forcedMouseRight;
    mouseMiddle = forcedMouseMiddle;
    mouseWheel = forcedWheel != -1000 ? forcedWheel : 0;
  }
  mouseLeftPressed = mouseLeft && !wasLeft;
  mouseRightPressed = mouseRight && !wasRight;
  mouseMiddlePressed = mouseMiddle && !wasMiddle;
  mouseMoveX = mouseX - previousMouseX;
  mouseMoveY = mouseY - previousMouseY;

  // Cursor visibility.
  if (screen.mousePointerShown == 0) {
    const int show = (active && overScreen) ? 0 : 1;
    if (show != cursorShownState) {
      ShowMouseCursor(show);
      cursorShownState = show;
    }
  }

  // Virtual buttons.
  const uint8_t wasDecide = decideHeld, wasCancel = cancelHeld, wasSub = subHeld, wasExtra = extraHeld;
  auto configuredKey = [&](int code) { return ValidKeyCode(code) && keys[code - 100]; };
  extraHeld = active && (padButtons & kExtraPadBit) ? 1 : 0;
  if (!GameReplay.playing) {
    decideHeld = forcedDecide || (decideEnabled && ((padButtons & screen.decidePadButton) ||
                                                    configuredKey(screen.decideKey) || keys[kEnter] ||
                                                    keys[kSpace] || keys[kNumpadEnter]));
    cancelHeld = forcedCancel || (cancelEnabled && ((padButtons & screen.cancelPadButton) ||
                                                    configuredKey(screen.cancelKey) || keys[kEsc] ||
                                                    keys[kBackspace] || keys[kNumpad0] || keys[kInsert]));
    subHeld = forcedSub || (subEnabled && ((padButtons & screen.subPadButton) || configuredKey(screen.subKey) ||
                                           keys[kLeftShift] || keys[kRightShift]));
  } else {
    // The replay supplies the game's copy; the devices still steer the replay
    // itself (speed, stop), read without the script's overrides and switches.
    auto raw = [&](int k) { return active && rawKeys[k]; };
    auto rawKey = [&](int code) { return ValidKeyCode(code) && raw(code - 100); };
    decideHeld = (padButtons & screen.decidePadButton) || rawKey(screen.decideKey) || raw(kEnter) || raw(kSpace);
    cancelHeld = (padButtons & screen.cancelPadButton) || rawKey(screen.cancelKey) || raw(kEsc) ||
                 raw(kBackspace) || raw(kNumpad0) || raw(kInsert) || raw(kKanji);
    subHeld = (padButtons & screen.subPadButton) || rawKey(screen.subKey) || raw(kLeftShift) || raw(kRightShift);
  }
  decidePressed = decideHeld && !wasDecide;
  cancelPressed = cancelHeld && !wasCancel;
  subPressed = subHeld && !wasSub;
  extraPressed = extraHeld && !wasExtra;
  if (!GameReplay.playing) {
    gameDecideHeld = decideHeld;
    gameCancelHeld = cancelHeld;
    gameSubHeld = subHeld;
    gameExtraHeld = extraHeld;
    gameDecidePressed = decidePressed;
    gameCancelPressed = cancelPressed;
    gameSubPressed = subPressed;
    gameExtraPressed = extraPressed;
    GameReplay.RecordFrame(*this);
  } else {
    GameReplay.PlayFrame(*this);
  }

  // Directions per axis, newest pressed first; the four-way code is the held
  // direction pressed last.
  const bool held[4] = {up != 0, down != 0, left != 0, right != 0};
  const bool before[4] = {previousUp != 0, previousDown != 0, previousLeft != 0, previousRight != 0};
  // Same-frame presses: up, then down, left, right get later stamps in reverse,
  // so up wins a tie like it does on the vertical axis.
  for (int i = 3; i >= 0; --i)
    if (held[i] && !before[i]) pressOrder[i] = ++pressCounter;
  vertical = ChooseOnAxis(vertical, held[0], before[0], 8, held[1], before[1], 2);
  horizontal = ChooseOnAxis(horizontal, held[2], before[2], 4, held[3], before[3], 6);
  const int previous8 = direction8;
  direction8 = Combine(vertical, horizontal);
  static constexpr int kCodes[4] = {8, 2, 4, 6};
  direction4 = 0;
  uint32_t newest = 0;
  for (int i = 0; i < 4; ++i) {
    if (held[i] && pressOrder[i] >= newest) {
      newest = pressOrder[i];
      direction4 = kCodes[i];
    }
  }

  // Key repeat.
  const int k = std::max(1, FramesPerTick);
  const int first = std::max(1, screen.keyRepeatFirst / k);
  const int next = std::max(1, screen.keyRepeatNext / k);
  decideFrames = gameDecideHeld ? CountUp(decideFrames) : 0;
  cancelFrames = gameCancelHeld ? CountUp(cancelFrames) : 0;
  decideRepeat = decideFrames > 0 && RepeatDue(decideFrames, first, next);
  cancelRepeat = cancelFrames > 0 && RepeatDue(cancelFrames, first, next);
  direction8Frames = direction8 == previous8 ? CountUp(direction8Frames) : 1;
  const bool due = direction8Frames == 1 || RepeatDue(direction8Frames, first, next);
  direction8Repeat = due ? direction8 : 0;
  direction4Repeat = due ? direction4 : 0;
  vertical8Repeat = due ? vertical : 0;
  horizontalRepeat = due ? horizontal : 0;

  // Function keys.
  for (int n = 2; n <= 12; ++n) {
    const uint8_t was = functionHeld[n];
    functionHeld[n] = active && keys[FunctionKeyCode(n)];
    functionPressed[n] = functionHeld[n] && !was;
  }

  Clear();
}

void ResetInputState() { GameInput = Game_Input(); }

int PadMaskOfCode(int code) {
  if (code >= 301 && code <= 317) return 0x10 << (code - 301);
  if (code == 318) return PadMaskOfCode(307);
  if (code == 319) return PadMaskOfCode(310);
  if (code == 320) return 0x400000;
  return 0;
}

void SetKeyConfig(int keyboard, int code, int slot, Game_InputSettings* record) {
  Game_InputSettings& r = record ? *record : LiveInputSettings();
  int32_t* const values[3] = {keyboard ? &r.decideKey : &r.decidePadButton,
                              keyboard ? &r.cancelKey : &r.cancelPadButton, keyboard ? &r.subKey : &r.subPadButton};
  int value;
  if (keyboard) {
    if (!ValidKeyCode(code)) return ReportKeyConfigRange(true, code);
    value = code;
  } else {
    if (code < 301 || code > 320) return ReportKeyConfigRange(false, code);
    value = PadMaskOfCode(code);
  }
  if (slot < 0 || slot > 2) return;
  // A key that another slot holds changes places with this slot's key.
  for (int other = 0; other < 3; ++other) {
    if (other != slot && *values[other] == value) {
      *values[other] = *values[slot];
      break;
    }
  }
  *values[slot] = value;
}

int GetKeyConfig(int slot, int keyboard, const Game_InputSettings* record) {
  const Game_InputSettings& r = record ? *record : LiveInputSettings();
  if (slot < 0 || slot > 2) return 0;
  if (keyboard) {
    const int32_t codes[3] = {r.decideKey, r.cancelKey, r.subKey};
    return codes[slot];
  }
  const int32_t masks[3] = {r.decidePadButton, r.cancelPadButton, r.subPadButton};
  for (int i = 0; i < 15; ++i)
    if (masks[slot] == (0x10 << i)) return 301 + i;
  return 0;
}

void GetKeyConfigName(std::string& out, int slot, int keyboard) {
  out.clear();
  const int code = GetKeyConfig(slot, keyboard);
  if (keyboard) {
    GetKeyCodeName(out, code - 100);
    return;
  }
  if (code >= 301 && code <= 315) {
    const std::string key = "ボタン" + std::to_string(code - 300);
    out = TranslateText(key.c_str());
  }
}

void GetKeyCodeName(std::string& out, int key) {
  static constexpr const char* kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static constexpr const char* kRowQ[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
  static constexpr const char* kRowA[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L"};
  static constexpr const char* kRowZ[] = {"Z", "X", "C", "V", "B", "N", "M"};
  static constexpr const char* kF[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  const char* name = "???";
  bool translate = false;
  if (key >= 2 && key <= 10) name = kDigits[key - 2];
  else if (key >= 16 && key <= 25) name = kRowQ[key - 16];
  else if (key >= 30 && key <= 38) name = kRowA[key - 30];
  else if (key >= 44 && key <= 50) name = kRowZ[key - 44];
  else if (key >= 59 && key <= 68) name = kF[key - 59];
  else {
    switch (key) {
      case 1: name = "ESC"; break;
      case 11: name = "0"; break;
      case 12: name = "-"; break;
      case 14: name = "BS"; break;
      case 15: name = "TAB"; break;
      case 26: name = "["; break;
      case 27: name = "]"; break;
      case 28: name = "Enter"; break;
      case 29: name = "左Ctrl"; translate = true; break;
      case 39: name = ";"; break;
      case 42: name = "左Shift"; translate = true; break;
      case 43: name = "\\"; break;
      case 51: name = ","; break;
      case 52: name = "."; break;
      case 53: name = "/"; break;
      case 54: name = "右Shift"; translate = true; break;
      case 55: name = "Num *"; break;
      case 56: name = "左Alt"; translate = true; break;
      case 57: name = "SPACE"; break;
      case 58: name = "Caps"; break;
      case 69: name = "NumLock"; break;
      case 70: name = "Scroll"; break;
      case 71: name = "Num 7"; break;
      case 72: name = "Num 8"; break;
      case 73: name = "Num 9"; break;
      case 74: name = "Num -"; break;
      case 75: name = "Num 4"; break;
      case 76: name = "Num 5"; break;
      case 77: name = "Num 6"; break;
      case 78: name = "Num +"; break;
      case 79: name = "Num 1"; break;
      case 80: name = "Num 2"; break;
      case 81: name = "Num 3"; break;
      case 82: name = "Num 0"; break;
      case 83: name = "Num ."; break;
      case 87: name = "F11"; break;
      case 88: name = "F12"; break;
      case 125: name = "\\"; break;
      case 144: name = "^"; break;
      case 145: name = "@"; break;
      case 146: name = ":"; break;
      case 156: name = "Num Enter"; break;
      case 157: name = "右Ctrl"; translate = true; break;
      case 181: name = "Num /"; break;
      case 184: name = "右Alt"; translate = true; break;
      case 197: name = "Pause"; break;
      case 199: name = "HOME"; break;
      case 200: name = "↑"; translate = true; break;
      case 201: name = "PageUp"; break;
      case 203: name = "←"; translate = true; break;
      case 205: name = "→"; translate = true; break;
      case 207: name = "END"; break;
      case 208: name = "↓"; translate = true; break;
      case 209: name = "PageDown"; break;
      case 211: name = "DEL"; break;
      default: break;
    }
  }
  out = translate ? TranslateText(name) : name;
}

int GetKeyboardInputCode(int firstFlag, int secondFlag, int& lastKey, int code) {
  const Game_Input& in = GameInput;
  if (firstFlag) lastKey = 0;
  if (ValidKeyCode(code)) return in.keys[code - 100] ? code : 0;
  const bool newOnly = firstFlag || secondFlag;
  for (int key = 2; key <= 146; ++key) {
    if (!in.keys[key]) continue;
    switch (key) {
      case kEnter: case kEsc: case kLeftShift: case kRightShift: case kBackspace: case kSpace: case 58: case 112:
        continue;
      default: break;
    }
    if (!newOnly) return key + 100;
    if (key == lastKey || in.previousKeys[key]) continue;
    lastKey = firstFlag ? key : 0;
    return key + 100;
  }
  lastKey = 0;
  return 0;
}

int GetPadInputCode(int firstFlag, int secondFlag, int& lastKey, int code) {
  const int buttons = GameInput.padButtons;
  if (!firstFlag && !secondFlag) lastKey = 0;
  int found = 0;
  if (code >= 301 && code <= 315) {
    if (buttons & PadMaskOfCode(code)) found = code;
  } else if (code < 300 || code > 320) {
    for (int c = 301; c <= 315 && !found; ++c)
      if (buttons & PadMaskOfCode(c)) found = c;
  }
  if (!found) {
    lastKey = 0;
    return 0;
  }
  if (found == lastKey) return 0;
  lastKey = firstFlag ? found : 0;
  return found;
}
