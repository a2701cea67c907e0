// The key-input reading: the frame's input state turned into one code for the
// key-input command, by device kind and sub-code, at once or while waiting
// for a press.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit_input.h"
#include "shellstate/game_input.h"

namespace {

constexpr int32_t kSysvarRepeatDecide = 59;
constexpr int32_t kSysvarRepeatCancel = 60;

// The control argument packs its parts by bits: 0 to 3 the sub-code, 8 to 11 the kind, and for
// buttons 4 to 6 which ones to test. A control of 49 (binary 110001) is kind 0, sub-code 1 with
// bits 4 and 5 set, so decide and cancel are tested before the direction.
struct KeyRead {
  int32_t control = 0;
  bool waiting = false;
  int SubCode() const { return control & 15; }
  int Kind() const { return (control >> 8) & 15; }
  bool Bit(int n) const { return (control >> n) & 1; }
};

// Kind 0: the buttons first (bits 4, 5, 6), then the direction of the sub-code.
int BasicInputCode(const KeyRead& k, const Game_Input& in, Game_Variables& vars) {
  const int32_t repeatDecide = vars.ReadSystemVariable(kSysvarRepeatDecide);
  const int32_t repeatCancel = vars.ReadSystemVariable(kSysvarRepeatCancel);
  // Shared by the tests below: a held decide or cancel button clears it when its bit is set and
  // its system variable is odd. Only a waiting read looks at it, so a held button can keep
  // direction repeats from ending the wait.
  bool repeatAllowed = true;
  if (k.Bit(4)) {
    if ((repeatDecide & 1) && in.gameDecideHeld) repeatAllowed = false;
    const bool decide = k.waiting ? in.gameDecidePressed || (repeatDecide == 1 && in.decideRepeat) : in.gameDecideHeld;
    if (decide) return 10;
  }
  if (k.Bit(5)) {
    // Cancel's repeat counts as the decide test left the flag: cleared by
    // cancel's own hold first, its repeat could never end a wait.
    const bool cancel = k.waiting ? in.gameCancelPressed || (repeatCancel == 1 && in.cancelRepeat && repeatAllowed)
                                  : in.gameCancelHeld;
    if (cancel) return 11;
    if ((repeatCancel & 1) && in.gameCancelHeld) repeatAllowed = false;
  }
  if (k.Bit(6) && (k.waiting ? in.gameSubPressed : in.gameSubHeld)) return 12;

  const bool up = in.up, down = in.down, left = in.left, right = in.right;
  if (!k.waiting) {
    switch (k.SubCode()) {
      case 1: return in.direction4;
      case 2: return in.direction8;
      case 3: return up ? 8 : 0;
      case 4: return down ? 2 : 0;
      case 5: return left ? 4 : 0;
      case 6: return right ? 6 : 0;
      case 7: return in.vertical;
      case 8: return in.horizontal;
      default: return 0;
    }
  }
  // A fresh press counts even with repeats off, because only the repeating half looks at the flag.
  // Sub-codes 1, 2, 7 and 8 use the repeat fields alone and give 0 when repeats are off.
  const bool repeating = in.direction4Repeat != 0 && repeatAllowed;
  auto counts = [&](bool held, bool before) { return (held && !before) || (held && repeating); };
  switch (k.SubCode()) {
    case 1: return repeatAllowed ? in.direction4Repeat : 0;
    case 2: return repeatAllowed ? in.direction8Repeat : 0;
    case 3: return counts(up, in.previousUp) ? 8 : 0;
    case 4: return counts(down, in.previousDown) ? 2 : 0;
    case 5: return counts(left, in.previousLeft) ? 4 : 0;
    case 6: return counts(right, in.previousRight) ? 6 : 0;
    case 7: return repeatAllowed ? in.vertical8Repeat : 0;
    case 8: return repeatAllowed ? in.horizontalRepeat : 0;
    default: return 0;
  }
}

// Buttons are tested in a fixed order, so left wins when several are down. A wait asks for the
// press, a plain read for the hold; position and wheel read the same either way.
int MouseCode(const KeyRead& k, const Game_Input& in) {
  switch (k.SubCode()) {
    case 0:
      if (k.Bit(4) && (k.waiting ? in.mouseLeftPressed : in.mouseLeft)) return 20;
      if (k.Bit(5) && (k.waiting ? in.mouseRightPressed : in.mouseRight)) return 21;
      if (k.Bit(6) && (k.waiting ? in.mouseMiddlePressed : in.mouseMiddle)) return 22;
      return 0;
    case 1: return in.mouseX;
    case 2: return in.mouseY;
    case 3: return in.mouseWheel;
    default: return 0;
  }
}

// Tenths of a degree clockwise from right (y grows downwards); 0 when centred.
int StickAngle(int x, int y) {
  // Without this test a centred stick would read as up, since atan2(0, 0) is 0 and the offset
  // makes that 2700.
  if (x == 0 && y == 0) return 0;
  constexpr double kPi = 3.1415926535;
  // The swapped arguments measure clockwise from up, from -180 to 180 degrees. Adding 2700 moves
  // zero to the right and keeps the sum positive: right gives 900, 3600, then 0; down gives 1800,
  // 4500, then 900.
  const double a = std::atan2(static_cast<double>(x), static_cast<double>(-y));
  return (2700 + static_cast<int>(std::trunc(a * 1800.0 / kPi))) % 3600;
}

int StickDistance(int x, int y) {
  // Squaring in double keeps large coordinates from overflowing an int; the root is cut to a whole
  // number, 1414 for (1000, 1000).
  return static_cast<int>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

int AnalogCode(const KeyRead& k, const Game_Input& in) {
  switch (k.SubCode()) {
    case 1: return in.stickY;
    case 2: return in.stickX;
    case 3: return StickAngle(in.stickX, in.stickY);
    case 4: return StickDistance(in.stickX, in.stickY);
    case 5: return in.rightStickY;
    case 6: return in.rightStickX;
    case 7: return StickAngle(in.rightStickX, in.rightStickY);
    case 8: return StickDistance(in.rightStickX, in.rightStickY);
    // Scales 0..255 to 0..1000, rounding down: 128 becomes 501.
    case 9: return in.leftTrigger * 1000 / 255;
    case 10: return in.rightTrigger * 1000 / 255;
    case 11: return in.padZ;
    default: return 0;
  }
}

bool Within(int value, int low, int high) { return value >= low && value <= high; }

int PovCode(const KeyRead& k, const Game_Input& in) {
  const int raw = in.rawPov;
  if (raw == -1) return 0;
  // The ranges share their end values, so a diagonal belongs to two directions: 4500 is both up
  // and right. Up needs two tests because it lies on both sides of 0.
  const bool up = Within(raw, 0, 4500) || raw >= 31500;
  const bool down = Within(raw, 13500, 22500);
  const bool left = Within(raw, 22500, 31500);
  const bool right = Within(raw, 4500, 13500);
  switch (k.SubCode()) {
    case 1:
      switch (in.pov) {
        case 0: return 8;
        case 9000: return 6;
        case 18000: return 2;
        case 27000: return 4;
        default: return 0;
      }
    case 2:
      switch (raw) {
        case 0: return 8;
        case 4500: return 9;
        case 9000: return 6;
        case 13500: return 3;
        case 18000: return 2;
        case 22500: return 1;
        case 27000: return 4;
        case 31500: return 7;
        default: return 0;
      }
    case 3: return up ? 8 : 0;
    case 4: return down ? 2 : 0;
    case 5: return left ? 4 : 0;
    case 6: return right ? 6 : 0;
    case 7: return down ? 2 : up ? 8 : 0;
    case 8: return left ? 4 : right ? 6 : 0;
    default: return 0;
  }
}

int TouchCode(const KeyRead& k, int32_t index) {
  KitTouchPoint point;
  if (CountTouchPoints() <= index || !ReadTouchPoint(index, &point)) return -1;
  // At least 1, so the divisions below cannot divide by zero. At scale 2 a touch at x 300 reads
  // 150.
  const int scale = std::max(1, WindowScale);
  switch (k.SubCode()) {
    case 1: return std::clamp(point.x / scale, 0, ScreenPixelWidth / scale);
    case 2: return std::clamp(point.y / scale, 0, ScreenPixelHeight / scale);
    case 3: return static_cast<int>(std::min<int64_t>(std::llabs(point.id), INT32_MAX));
    default: return -1;
  }
}

}  // namespace

void Game_Interpreter::UpdateKeyInput() {
  // Leaving here keeps a wait open and the target variable untouched.
  if (LoadedThisFrame || GameVariables.ReadSystemVariable(SYSVAR_KEYBOARD_INPUT_RESULT) == 1) return;
  // While waiting, the frame step has moved past the command already.
  const Data_EventCommand* command = currentCommand;
  // The waiting command is at line - 1, so line may equal the list's size when that command is the
  // last.
  if (keyWait && commandList != nullptr && line >= 1 && static_cast<size_t>(line) <= commandList->size()) {
    command = &(*commandList)[static_cast<size_t>(line - 1)];
  }
  if (command == nullptr) return;
  const auto& args = command->args;
  // Argument 0 is the code, so the target is argument 1, the control 2 and the touch index 3; a
  // missing one reads as 0.
  const int32_t target = args.size() > 1 ? args[1] : 0;
  KeyRead k;
  k.control = args.size() > 2 ? args[2] : 0;
  k.waiting = keyWait != 0;
  const Game_Input& in = GameInput;
  int code = 0;
  switch (k.Kind()) {
    case 0: code = BasicInputCode(k, in, GameVariables); break;
    case 1: code = GetKeyboardInputCode(0, k.waiting, keyboardInputState, specificKeyCode); break;
    case 2: code = GetPadInputCode(0, k.waiting, padInputState, specificKeyCode); break;
    case 3: code = MouseCode(k, in); break;
    case 4: code = AnalogCode(k, in); break;
    case 5: code = PovCode(k, in); break;
    case 6: code = TouchCode(k, GetNumber(args.size() > 3 ? args[3] : 0)); break;
    default: break;
  }
  // During a wait 0 means no input yet: the target keeps its value and keyWait stays set for the
  // next call. A plain read writes the 0 too.
  if (k.waiting) {
    if (code == 0) return;
    keyWait = 0;
  }
  SetNumber(target, code);
}
