// The input state: keyboard, first game pad and mouse, sampled once per frame
// from the kit's tables into the game's virtual input (four directions, the
// buttons decide, cancel, sub and extra, function keys, modifiers, mouse), with
// key repeat and key configuration. Scripts may force buttons, keys and mouse
// values for one sample and disable keys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit_input.h"

// The key repeat, key configuration and cursor visibility of the game: part
// of the screen record (saved with the game), read by the input state through
// LiveInputSettings.
struct Game_InputSettings {
  // Key repeat in frames: the first repeat after keyRepeatFirst, then every keyRepeatNext.
  int32_t keyRepeatFirst = 16;
  int32_t keyRepeatNext = 5;
  // Key configuration: keyboard codes (platform key code + 100; Z, X, C) and
  // pad button masks (buttons 1, 2, 3) of decide, cancel and sub.
  int32_t decideKey = 144, cancelKey = 145, subKey = 146;
  int32_t decidePadButton = 0x10, cancelPadButton = 0x20, subPadButton = 0x40;
  uint8_t povAsDirection = 1;    // the pad's POV moves the player
  uint8_t stickAsDirection = 1;  // the pad's stick moves the player
  uint8_t mousePointerShown = 1; // 0: the cursor hides over the game screen
};

// The input settings in force: the live screen record's once start-up has
// linked them (SetLiveInputSettings), default ones before.
Game_InputSettings& LiveInputSettings();
void SetLiveInputSettings(Game_InputSettings* keys);

// Key-configuration slots.
enum KeyConfigSlot { KEYCFG_DECIDE = 0, KEYCFG_CANCEL = 1, KEYCFG_SUB = 2 };

struct Game_Input {
  // 1. The game's copy of the directions, cleared at the start of each sample.
  uint8_t up = 0, down = 0, left = 0, right = 0;

  // 2. Modifiers and special keys.
  uint8_t ctrlHeld = 0, shiftHeld = 0, altHeld = 0;
  uint8_t printScreenHeld = 0, printScreenPressed = 0;  // Print Screen, Scroll Lock or Pause
  uint8_t enterHeld = 0, enterPressed = 0;
  uint8_t windowsKeyHeld = 0, windowsKeyPressed = 0;

  // 3. Direction state (numpad codes): the chosen vertical (8, 2, 0) and
  // horizontal (4, 6, 0) directions, newest pressed first; the eight-way and
  // four-way codes; each also in a repeat form, set on the frame of the press
  // and at the key-repeat times, 0 otherwise.
  int vertical = 0, horizontal = 0;
  int direction8 = 0, direction4 = 0;
  int vertical8Repeat = 0, horizontalRepeat = 0, direction8Repeat = 0, direction4Repeat = 0;
  int direction8Frames = 0;  // frames the eight-way code has stayed the same (1 on the frame it changed)
  uint32_t pressOrder[4] = {0, 0, 0, 0};  // up, down, left, right: when each was last pressed
  uint32_t pressCounter = 0;

  // 4. Mouse, in game pixels.
  uint8_t mouseLeft = 0, mouseRight = 0, mouseMiddle = 0;
  uint8_t mouseLeftPressed = 0, mouseRightPressed = 0, mouseMiddlePressed = 0;
  uint8_t previousMouseLeft = 0, previousMouseRight = 0, previousMouseMiddle = 0;
  int mouseX = 0, mouseY = 0, mouseWheel = 0;
  int mouseMoveX = 0, mouseMoveY = 0;
  int previousMouseX = 0, previousMouseY = 0;

  // 5. Virtual buttons: held and newly pressed from the devices, and the
  // game's copy (a playing replay supplies it).
  uint8_t decideHeld = 0, cancelHeld = 0, subHeld = 0, extraHeld = 0;
  uint8_t decidePressed = 0, cancelPressed = 0, subPressed = 0, extraPressed = 0;
  uint8_t gameDecideHeld = 0, gameCancelHeld = 0, gameSubHeld = 0, gameExtraHeld = 0;
  uint8_t gameDecidePressed = 0, gameCancelPressed = 0, gameSubPressed = 0, gameExtraPressed = 0;
  int decideFrames = 0, cancelFrames = 0;
  uint8_t decideRepeat = 0, cancelRepeat = 0;
  // The game's copy of the directions in the previous sample.
  uint8_t previousUp = 0, previousDown = 0, previousLeft = 0, previousRight = 0;

  // 6. Function keys F2 to F12 by number (entries 0 and 1 unused).
  uint8_t functionHeld[13] = {};
  uint8_t functionPressed[13] = {};

  // 7. Key tables by platform key code: current (1 down), previous frame, raw.
  uint8_t keys[KIT_KEY_COUNT] = {};
  uint8_t previousKeys[KIT_KEY_COUNT] = {};
  uint8_t rawKeys[KIT_KEY_COUNT] = {};

  // 8. Pad.
  int padButtons = 0;
  int stickX = 0, stickY = 0, rightStickX = 0, rightStickY = 0, padZ = 0;
  int leftTrigger = -1, rightTrigger = -1;
  int rawPov = -1, pov = -1, lastCardinalPov = -1;  // hundredths of a degree, -1 none
  uint8_t povTrust = 1;

  // 9. Script overrides for one sample.
  uint8_t forcedDecide = 0, forcedCancel = 0, forcedSub = 0;
  uint8_t forcedUp = 0, forcedDown = 0, forcedLeft = 0, forcedRight = 0;
  uint8_t forcedKeys[KIT_KEY_COUNT] = {};
  uint8_t forcedMouseLeft = 0, forcedMouseRight = 0, forcedMouseMiddle = 0;
  int forcedMouseX = -1000, forcedMouseY = -1000, forcedWheel = -1000;  // -1000: not forced

  // 10. Enable settings.
  uint8_t keyEnabled[KIT_KEY_COUNT];
  uint8_t decideEnabled = 1, cancelEnabled = 1, subEnabled = 1;
  uint8_t upEnabled = 1, downEnabled = 1, leftEnabled = 1, rightEnabled = 1;
  uint8_t mouseEnabled = 1, padEnabled = 1;
  // What the player's own control may use (moving and the action key); a key
  // can reach scripts while the player ignores it.
  uint8_t playerDecideEnabled = 1, playerCancelEnabled = 1, playerSubEnabled = 1;
  uint8_t playerUpEnabled = 1, playerDownEnabled = 1, playerLeftEnabled = 1, playerRightEnabled = 1;

  uint8_t windowActive = 0;
  int cursorShownState = -1;  // what the cursor was last set to (-1 not yet)

  Game_Input();
  friend bool operator==(const Game_Input&, const Game_Input&) = default;

  // Clears the forced values (forced mouse x, y and wheel -1000).
  void Clear();
  // POV-trust from the pad as it is now: a POV that reports a direction while
  // nobody touches it is not trusted.
  void CheckPovCentred();
  // Once per frame: takes the kit's sample and turns it into the state above.
  void Sample();
  // The same from a given device state (the kit's tables or a test's).
  void SampleFrom(const KitInputState& devices, bool active);
};

extern Game_Input GameInput;

// The input state of program load: everything as a fresh Game_Input, the
// pad's dead zone not yet given to the kit.
void ResetInputState();
// At each title point: mouse and direction values 0, key tables cleared,
// overrides cleared, every key and input enabled, POV-trust 1, POV values -1,
// stick values 0. What else the devices held stays, so that a key held
// through the reset (F12, which asked for it) is not pressed anew.
void ResetInputAtTitlePoint();

// The pad mask of a pad code: 301 -> 0x10 doubling to 317 -> 0x100000; 318 and
// 319 repeat 307 and 310; 320 -> 0x400000. 0 for any other code.
int PadMaskOfCode(int code);

// slot 0 decide, 1 cancel, 2 sub. Keyboard codes 100-355, pad codes 301-320.
// A value another slot holds is swapped with it. Out of range: reported in test
// play, ignored otherwise. `record` null means the live configuration.
void SetKeyConfig(int keyboard, int code, int slot, Game_InputSettings* record = nullptr);
// Keyboard: the stored code; pad: 301 to 315 from the mask, 0 for any other mask.
int GetKeyConfig(int slot, int keyboard, const Game_InputSettings* record = nullptr);
// The display name of the configured key or pad button; empty when it has none.
void GetKeyConfigName(std::string& out, int slot, int keyboard);
// The display name of a platform key code ("???" for codes without one).
void GetKeyCodeName(std::string& out, int key);

// Helpers of the key-input commands: the code of a key (or pad button) that is
// down, or 0. With either flag only newly pressed keys count and `lastKey`
// remembers the key returned (the first flag restarts it).
int GetKeyboardInputCode(int firstFlag, int secondFlag, int& lastKey, int code);
int GetPadInputCode(int firstFlag, int secondFlag, int& lastKey, int code);
