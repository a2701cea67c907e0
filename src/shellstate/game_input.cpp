#include "shellstate/game_input.h"
#include "shellstate/game_input_for_tests.h"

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

// ---- the steps of a sample, in the order SampleFrom runs them ------------------------

// The game's directions and the modifier flags start each sample cleared.
void BeginSample(Game_Input& in, bool active) {
  in.previousUp = in.up;
  in.previousDown = in.down;
  in.previousLeft = in.left;
  in.previousRight = in.right;
  in.up = in.down = in.left = in.right = 0;
  in.ctrlHeld = in.shiftHeld = in.altHeld = in.printScreenHeld = in.printScreenPressed = 0;
  in.enterHeld = in.enterPressed = in.windowsKeyHeld = in.windowsKeyPressed = 0;
  in.windowActive = active ? 1 : 0;
  if (!g_deadZoneSet) {
    SetPadDeadZone(0.15);
    g_deadZoneSet = true;
  }
}

// Buttons, sticks, triggers (a pulled trigger is a button too) and POV; all
// released while the window is inactive or the pad is switched off.
void ReadPad(Game_Input& in, const KitPadState& p, bool active) {
  if (!active || !in.padEnabled) {
    in.padButtons = in.stickX = in.stickY = in.rightStickX = in.rightStickY = in.padZ = 0;
    in.leftTrigger = in.rightTrigger = 0;
    in.rawPov = -1;
    return;
  }
  in.padButtons = p.buttons;
  in.stickX = p.stickX;
  in.stickY = p.stickY;
  in.rightStickX = p.rightStickX;
  in.rightStickY = p.rightStickY;
  in.padZ = p.z;
  in.leftTrigger = p.leftTrigger;
  in.rightTrigger = p.rightTrigger;
  if (in.leftTrigger >= 10) in.padButtons |= 0x4000;
  if (in.rightTrigger >= 10) in.padButtons |= 0x8000;
  in.rawPov = p.pov;
}

// The key table (a key counts while the window is active and the key enabled,
// or when a script forces it) and the modifier and special keys read from it.
void ReadKeyboard(Game_Input& in, const uint8_t* deviceKeys, bool active) {
  std::memcpy(in.previousKeys, in.keys, sizeof in.keys);
  std::memcpy(in.rawKeys, deviceKeys, sizeof in.rawKeys);
  for (int k = 0; k < KIT_KEY_COUNT; ++k)
    in.keys[k] = ((active && in.rawKeys[k] && in.keyEnabled[k]) || in.forcedKeys[k]) ? 1 : 0;
  const uint8_t* keys = in.keys;
  auto pressed = [&](int k) { return keys[k] && !in.previousKeys[k]; };
  in.ctrlHeld = keys[kLeftCtrl] || keys[kRightCtrl];
  in.shiftHeld = keys[kLeftShift] || keys[kRightShift];
  in.altHeld = keys[kLeftAlt] || keys[kRightAlt];
  in.printScreenHeld = keys[kPrintScreen] || keys[kScrollLock] || keys[kPause];
  in.printScreenPressed = pressed(kPrintScreen) || pressed(kScrollLock) || pressed(kPause);
  in.enterHeld = keys[kEnter];
  in.enterPressed = pressed(kEnter);
  in.windowsKeyHeld = keys[kLeftWindows] || keys[kRightWindows];
  in.windowsKeyPressed = pressed(kLeftWindows) || pressed(kRightWindows);
}

// The game's copy of the four directions: arrow and numpad keys, the stick and
// the POV (these two where the screen record lets them steer); forced ones always.
void ReadDirections(Game_Input& in, const Game_InputSettings& screen, bool active) {
  in.pov = ResolvePov(in.rawPov, in.lastCardinalPov);
  const bool povCounts = in.povTrust && screen.povAsDirection;
  const bool stickCounts = screen.stickAsDirection != 0;
  const uint8_t* keys = in.keys;
  auto fromPov = [&](int centre) { return povCounts && PovWithin45(in.pov, centre); };
  auto direction = [&](uint8_t forced, uint8_t enabled, bool sources) {
    return static_cast<uint8_t>(forced || (active && enabled && sources));
  };
  const bool stickUp = stickCounts && in.stickY <= -kStickThreshold;
  const bool stickDown = stickCounts && in.stickY >= kStickThreshold;
  const bool stickLeft = stickCounts && in.stickX <= -kStickThreshold;
  const bool stickRight = stickCounts && in.stickX >= kStickThreshold;
  in.up = direction(in.forcedUp, in.upEnabled, keys[kUp] || keys[kNumpad8] || stickUp || fromPov(0));
  in.down = direction(in.forcedDown, in.downEnabled, keys[kDown] || keys[kNumpad2] || stickDown || fromPov(18000));
  in.left = direction(in.forcedLeft, in.leftEnabled, keys[kLeft] || keys[kNumpad4] || stickLeft || fromPov(27000));
  in.right = direction(in.forcedRight, in.rightEnabled, keys[kRight] || keys[kNumpad6] || stickRight || fromPov(9000));
}

// The pointer in game pixels: forced values first, clamped to the screen,
// divided by the window scale.
void PlaceMousePointer(Game_Input& in, const KitMouseState& m) {
  int x = in.forcedMouseX != -1000 ? in.forcedMouseX : m.x;
  int y = in.forcedMouseY != -1000 ? in.forcedMouseY : m.y;
  x = std::clamp(x, 0, ScreenPixelWidth);
  y = std::clamp(y, 0, ScreenPixelHeight);
  if (WindowScale >= 2) {
    x /= WindowScale;
    y /= WindowScale;
  }
  in.mouseX = x;
  in.mouseY = y;
}

// Buttons and wheel from the mouse. A click starts only over the game screen;
// a drag that began there stays held outside it.
void HoldMouseButtons(Game_Input& in, const KitMouseState& m) {
  auto held = [&](uint8_t forced, int bit, uint8_t before) {
    return static_cast<uint8_t>(forced || ((m.buttons & bit) && (m.inside || before)));
  };
  in.mouseLeft = held(in.forcedMouseLeft, KIT_MOUSE_LEFT, in.previousMouseLeft);
  in.mouseRight = held(in.forcedMouseRight, KIT_MOUSE_RIGHT, in.previousMouseRight);
  in.mouseMiddle = held(in.forcedMouseMiddle, KIT_MOUSE_MIDDLE, in.previousMouseMiddle);
  in.mouseWheel = in.forcedWheel != -1000 ? in.forcedWheel : m.wheel;
}

// Position, buttons, wheel and moves of the mouse; only forced values while the
// window is inactive or the mouse is switched off. True when the pointer is
// over the game screen of the active window, whether or not the game reads the
// mouse.
bool ReadMouse(Game_Input& in, const KitMouseState& m, bool active) {
  in.previousMouseLeft = in.mouseLeft;
  in.previousMouseRight = in.mouseRight;
  in.previousMouseMiddle = in.mouseMiddle;
  in.previousMouseX = in.mouseX;
  in.previousMouseY = in.mouseY;
  const bool readMouse = active && in.mouseEnabled;
  if (readMouse) {
    PlaceMousePointer(in, m);
    HoldMouseButtons(in, m);
  } else {
    in.mouseLeft = in.forcedMouseLeft;
    in.mouseRight = in.forcedMouseRight;
    in.mouseMiddle = in.forcedMouseMiddle;
    in.mouseWheel = in.forcedWheel != -1000 ? in.forcedWheel : 0;
  }
  in.mouseLeftPressed = in.mouseLeft && !in.previousMouseLeft;
  in.mouseRightPressed = in.mouseRight && !in.previousMouseRight;
  in.mouseMiddlePressed = in.mouseMiddle && !in.previousMouseMiddle;
  in.mouseMoveX = in.mouseX - in.previousMouseX;
  in.mouseMoveY = in.mouseY - in.previousMouseY;
  return active && m.inside;
}

// With the pointer hidden by the game, it hides over the game screen and shows
// elsewhere. The platform is told every sample: a window-mode switch sets the
// pointer by the setting alone, wherever it stands.
void UpdateCursorVisibility(Game_Input& in, const Game_InputSettings& screen, bool active, bool overScreen) {
  if (screen.mousePointerShown != 0) return;
  const int show = (active && overScreen) ? 0 : 1;
  ShowMouseCursor(show);
  in.cursorShownState = show;
}

// A key-configuration code (100-355) whose key is down in the table.
bool ConfiguredKeyDown(const uint8_t* table, int code) { return ValidKeyCode(code) && table[code - 100]; }

// Decide, cancel and sub held for the game: the configured pad button and key
// and the fixed keys of each (unless the button is disabled), or forced.
void HoldButtons(Game_Input& in, const Game_InputSettings& screen) {
  const uint8_t* keys = in.keys;
  // The pad button and key the key configuration gives the button.
  auto configured = [&](int padMask, int keyCode) {
    return (in.padButtons & padMask) || ConfiguredKeyDown(keys, keyCode);
  };
  in.decideHeld = in.forcedDecide || (in.decideEnabled && (configured(screen.decidePadButton, screen.decideKey) ||
                                                           keys[kEnter] || keys[kSpace] || keys[kNumpadEnter]));
  in.cancelHeld = in.forcedCancel ||
                  (in.cancelEnabled && (configured(screen.cancelPadButton, screen.cancelKey) || keys[kEsc] ||
                                        keys[kBackspace] || keys[kNumpad0] || keys[kInsert]));
  in.subHeld = in.forcedSub || (in.subEnabled && (configured(screen.subPadButton, screen.subKey) ||
                                                  keys[kLeftShift] || keys[kRightShift]));
}

// While a replay plays it supplies the game's copy; the devices still steer the
// replay itself (speed, stop), read without the script's overrides and switches.
void HoldButtonsSteeringReplay(Game_Input& in, const Game_InputSettings& screen, bool active) {
  auto raw = [&](int k) { return active && in.rawKeys[k]; };
  auto rawKey = [&](int code) { return active && ConfiguredKeyDown(in.rawKeys, code); };
  const int pad = in.padButtons;
  in.decideHeld = (pad & screen.decidePadButton) || rawKey(screen.decideKey) || raw(kEnter) || raw(kSpace);
  in.cancelHeld = (pad & screen.cancelPadButton) || rawKey(screen.cancelKey) || raw(kEsc) || raw(kBackspace) ||
                  raw(kNumpad0) || raw(kInsert) || raw(kKanji);
  in.subHeld = (pad & screen.subPadButton) || rawKey(screen.subKey) || raw(kLeftShift) || raw(kRightShift);
}

// The game's copy of the buttons is the devices' own, and goes into a recording.
void CopyButtonsToGame(Game_Input& in) {
  in.gameDecideHeld = in.decideHeld;
  in.gameCancelHeld = in.cancelHeld;
  in.gameSubHeld = in.subHeld;
  in.gameExtraHeld = in.extraHeld;
  in.gameDecidePressed = in.decidePressed;
  in.gameCancelPressed = in.cancelPressed;
  in.gameSubPressed = in.subPressed;
  in.gameExtraPressed = in.extraPressed;
  GameReplay.RecordFrame(in);
}

// The virtual buttons decide, cancel, sub and extra, held and newly pressed,
// and the game's copy of them (recorded, or played back by a replay).
void ReadButtons(Game_Input& in, const Game_InputSettings& screen, bool active) {
  const uint8_t wasDecide = in.decideHeld, wasCancel = in.cancelHeld, wasSub = in.subHeld, wasExtra = in.extraHeld;
  in.extraHeld = active && (in.padButtons & kExtraPadBit) ? 1 : 0;
  if (!GameReplay.playing) {
    HoldButtons(in, screen);
  } else {
    HoldButtonsSteeringReplay(in, screen, active);
  }
  in.decidePressed = in.decideHeld && !wasDecide;
  in.cancelPressed = in.cancelHeld && !wasCancel;
  in.subPressed = in.subHeld && !wasSub;
  in.extraPressed = in.extraHeld && !wasExtra;
  if (!GameReplay.playing) {
    CopyButtonsToGame(in);
  } else {
    GameReplay.PlayFrame(in);
  }
}

// Directions per axis, newest pressed first; the four-way code is the held
// direction pressed last.
void ChooseDirections(Game_Input& in) {
  const bool held[4] = {in.up != 0, in.down != 0, in.left != 0, in.right != 0};
  const bool before[4] = {in.previousUp != 0, in.previousDown != 0, in.previousLeft != 0, in.previousRight != 0};
  // Same-frame presses: up, then down, left, right get later stamps in reverse,
  // so up wins a tie like it does on the vertical axis.
  for (int i = 3; i >= 0; --i)
    if (held[i] && !before[i]) in.pressOrder[i] = ++in.pressCounter;
  in.vertical = ChooseOnAxis(in.vertical, held[0], before[0], 8, held[1], before[1], 2);
  in.horizontal = ChooseOnAxis(in.horizontal, held[2], before[2], 4, held[3], before[3], 6);
  in.direction8 = Combine(in.vertical, in.horizontal);
  static constexpr int kCodes[4] = {8, 2, 4, 6};
  in.direction4 = 0;
  uint32_t newest = 0;
  for (int i = 0; i < 4; ++i) {
    if (held[i] && in.pressOrder[i] >= newest) {
      newest = in.pressOrder[i];
      in.direction4 = kCodes[i];
    }
  }
}

// Repeats of decide, cancel and the directions at the screen record's delay and
// interval (in frames, so fewer samples at a lower frame rate); `previous8` is
// the eight-way code of the sample before.
void UpdateKeyRepeat(Game_Input& in, const Game_InputSettings& screen, int previous8) {
  const int k = std::max(1, FramesPerTick);
  const int first = std::max(1, screen.keyRepeatFirst / k);
  const int next = std::max(1, screen.keyRepeatNext / k);
  in.decideFrames = in.gameDecideHeld ? CountUp(in.decideFrames) : 0;
  in.cancelFrames = in.gameCancelHeld ? CountUp(in.cancelFrames) : 0;
  in.decideRepeat = in.decideFrames > 0 && RepeatDue(in.decideFrames, first, next);
  in.cancelRepeat = in.cancelFrames > 0 && RepeatDue(in.cancelFrames, first, next);
  in.direction8Frames = in.direction8 == previous8 ? CountUp(in.direction8Frames) : 1;
  const bool due = in.direction8Frames == 1 || RepeatDue(in.direction8Frames, first, next);
  in.direction8Repeat = due ? in.direction8 : 0;
  in.direction4Repeat = due ? in.direction4 : 0;
  in.vertical8Repeat = due ? in.vertical : 0;
  in.horizontalRepeat = due ? in.horizontal : 0;
}

// F2 to F12, held and newly pressed.
void ReadFunctionKeys(Game_Input& in, bool active) {
  for (int n = 2; n <= 12; ++n) {
    const uint8_t was = in.functionHeld[n];
    in.functionHeld[n] = active && in.keys[FunctionKeyCode(n)];
    in.functionPressed[n] = in.functionHeld[n] && !was;
  }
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
  BeginSample(*this, active);
  ReadPad(*this, devices.pad, active);
  ReadKeyboard(*this, devices.keys, active);
  ReadDirections(*this, screen, active);
  const bool overScreen = ReadMouse(*this, devices.mouse, active);
  UpdateCursorVisibility(*this, screen, active, overScreen);
  ReadButtons(*this, screen, active);
  const int previous8 = direction8;
  ChooseDirections(*this);
  UpdateKeyRepeat(*this, screen, previous8);
  ReadFunctionKeys(*this, active);
  Clear();
}

void ResetInputState() {
  GameInput = Game_Input();
  // The kit's reset forgets the dead zone: the next run's first sample gives it again.
  g_deadZoneSet = false;
}

bool PadDeadZoneApplied() { return g_deadZoneSet; }

void ResetInputAtTitlePoint() {
  Game_Input& in = GameInput;
  in.mouseX = in.mouseY = in.mouseWheel = in.mouseMoveX = in.mouseMoveY = 0;
  in.up = in.down = in.left = in.right = 0;
  in.vertical = in.horizontal = in.direction8 = in.direction4 = 0;
  in.vertical8Repeat = in.horizontalRepeat = in.direction8Repeat = in.direction4Repeat = 0;
  std::memset(in.keys, 0, sizeof in.keys);
  std::memset(in.previousKeys, 0, sizeof in.previousKeys);
  std::memset(in.rawKeys, 0, sizeof in.rawKeys);
  in.Clear();
  std::memset(in.keyEnabled, 1, sizeof in.keyEnabled);
  in.decideEnabled = in.cancelEnabled = in.subEnabled = 1;
  in.upEnabled = in.downEnabled = in.leftEnabled = in.rightEnabled = 1;
  in.mouseEnabled = in.padEnabled = 1;
  in.playerDecideEnabled = in.playerCancelEnabled = in.playerSubEnabled = 1;
  in.playerUpEnabled = in.playerDownEnabled = in.playerLeftEnabled = in.playerRightEnabled = 1;
  in.povTrust = 1;
  in.rawPov = in.pov = in.lastCardinalPov = -1;
  in.stickX = in.stickY = in.rightStickX = in.rightStickY = 0;
}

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
