// The input commands: read a key into a variable (at once or by waiting),
// make keys, buttons and mouse values appear pressed for the next sample, and
// switch keys, the mouse and the pad on or off for the game.
#include <algorithm>
#include <cstdint>

#include "commands/command_registry.h"
#include "interpreter/game_interpreter.h"
#include "shellstate/game_input.h"

namespace {

constexpr int32_t kWaitBit = 1 << 7;
constexpr int32_t kSpecificKeyBit = 1 << 12;
constexpr int kKeyCodeBase = 100;  // script key codes are platform codes + 100

int Selector(int32_t argument) { return static_cast<int>(static_cast<uint32_t>(argument) >> 28); }
int Device(int32_t control) { return (control >> 8) & 15; }
// In 64 bits: a code near INT_MIN is below the table, not wrapped past its end.
int KeyTableIndex(int32_t keyCode) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{keyCode} - kKeyCodeBase, 0, KIT_KEY_COUNT - 1));
}

// The basic keys of a mask in bit order: decide, cancel, sub, (none), down, left, right, up.
struct BasicKey {
  int bit;
  uint8_t Game_Input::*forced;
  uint8_t Game_Input::*enabled;
  uint8_t Game_Input::*playerEnabled;
};
constexpr BasicKey kBasicKeys[] = {
    {0, &Game_Input::forcedDecide, &Game_Input::decideEnabled, &Game_Input::playerDecideEnabled},
    {1, &Game_Input::forcedCancel, &Game_Input::cancelEnabled, &Game_Input::playerCancelEnabled},
    {2, &Game_Input::forcedSub, &Game_Input::subEnabled, &Game_Input::playerSubEnabled},
    {4, &Game_Input::forcedDown, &Game_Input::downEnabled, &Game_Input::playerDownEnabled},
    {5, &Game_Input::forcedLeft, &Game_Input::leftEnabled, &Game_Input::playerLeftEnabled},
    {6, &Game_Input::forcedRight, &Game_Input::rightEnabled, &Game_Input::playerRightEnabled},
    {7, &Game_Input::forcedUp, &Game_Input::upEnabled, &Game_Input::playerUpEnabled},
};

bool ExecKeyInput(Game_Interpreter& it) {
  const int32_t control = it.Arg(2);
  it.specificKeyCode = 0;
  if ((control & kSpecificKeyBit) && it.ArgCount() >= 4) it.specificKeyCode = it.ResolvedArg(3);
  if (!(control & kWaitBit)) {
    it.UpdateKeyInput();
    return true;
  }
  it.keyWait = 1;
  // The keys already down when the wait begins are remembered, so only a new press ends it.
  if (Device(control) == 1) GetKeyboardInputCode(1, 0, it.keyboardInputState, -1);
  if (Device(control) == 2) GetPadInputCode(1, 0, it.padInputState, -1);
  return true;
}

bool ExecSimulateInput(Game_Interpreter& it) {
  const int32_t bits = it.Arg(1);
  Game_Input& in = GameInput;
  switch (Selector(bits)) {
    case 0:
      for (const BasicKey& key : kBasicKeys)
        if ((bits >> key.bit) & 1) in.*key.forced = 1;
      break;
    case 1:
      in.forcedKeys[KeyTableIndex(it.ResolvedArg(2))] = 1;
      break;
    case 2:
      if (bits & 1) in.forcedMouseLeft = 1;
      if (bits & 2) in.forcedMouseRight = 1;
      if (bits & 4) in.forcedMouseMiddle = 1;
      if (bits & 8) {
        in.forcedMouseX = it.ResolvedArg(2);
        in.forcedMouseY = it.ResolvedArg(3);
      }
      if (bits & 16) in.forcedWheel = it.ResolvedArg(2);
      break;
    default:
      break;
  }
  return true;
}

bool ExecInputEnable(Game_Interpreter& it) {
  const int32_t bits = it.Arg(1);
  Game_Input& in = GameInput;
  if (Selector(bits) == 0) {
    // Bits 8 and 9: 0 both enabled, 1 only the player's use off, 2 or 3 both off.
    const uint8_t input = (bits & (1 << 9)) ? 0 : 1;
    const uint8_t player = (bits & (3 << 8)) ? 0 : 1;
    for (const BasicKey& key : kBasicKeys) {
      if (!((bits >> key.bit) & 1)) continue;
      in.*key.enabled = input;
      in.*key.playerEnabled = player;
    }
  } else if (Selector(bits) == 1) {
    const uint8_t on = (bits & (1 << 8)) ? 0 : 1;
    const int what = bits & 15;
    if (what == 0) {
      const int32_t code = it.ResolvedArg(2);
      if (code == -1)
        std::fill(std::begin(in.keyEnabled), std::end(in.keyEnabled), on);
      else
        in.keyEnabled[KeyTableIndex(code)] = on;
    }
    if (what == 3) std::fill(std::begin(in.keyEnabled), std::end(in.keyEnabled), on);
    if (what == 1 || what == 3) in.mouseEnabled = on;
    if (what == 2 || what == 3) in.padEnabled = on;
  }
  return true;
}

}  // namespace

void RegisterInputHandlers() {
  RegisterCommandHandler(CMD_KEY_INPUT, &ExecKeyInput);
  RegisterCommandHandler(CMD_SIMULATE_INPUT, &ExecSimulateInput);
  RegisterCommandHandler(CMD_INPUT_ENABLE, &ExecInputEnable);
}
