// Input half of the platform kit: the keyboard, the first game pad and the
// mouse, read once per frame into tables in the original library's terms.
#pragma once

#include <cstdint>
#include <string>

constexpr int KIT_KEY_COUNT = 256;

// Mouse button bits.
constexpr int KIT_MOUSE_LEFT = 1;
constexpr int KIT_MOUSE_RIGHT = 2;
constexpr int KIT_MOUSE_MIDDLE = 4;

struct KitPadState {
  bool connected = false;
  // Button bits: button 1 = 0x10, each next button doubles, button 15 = 0x40000.
  // The left and right triggers at 10 or more also set 0x4000 and 0x8000.
  int buttons = 0;
  int pov = -1;                          // d-pad angle in hundredths of a degree clockwise from up; -1 centred
  int stickX = 0, stickY = 0;            // -1000..1000, y grows downwards
  int rightStickX = 0, rightStickY = 0;  // -1000..1000
  int z = 0;                             // -1000..1000: right trigger minus left trigger
  int leftTrigger = -1, rightTrigger = -1;  // 0..255; -1 while no pad gives a reading
};

struct KitMouseState {
  int x = 0, y = 0;   // position in back-screen pixels; may lie outside the screen
  bool inside = false;  // the cursor is over the presented screen
  int buttons = 0;    // KIT_MOUSE_* bits held down
  int wheel = 0;      // notches turned since the previous sample, positive away from the user
};

// A finger on a touch screen, in back-screen pixels.
struct KitTouchPoint {
  int x = 0, y = 0;
  int64_t id = 0;  // stays the same while the finger stays down
};
constexpr int KIT_MAX_TOUCH_POINTS = 10;

struct KitInputState {
  uint8_t keys[KIT_KEY_COUNT] = {};  // by key code (DirectInput scan code 1..255): 1 down
  KitPadState pad;
  KitMouseState mouse;
  int touchCount = 0;
  KitTouchPoint touch[KIT_MAX_TOUCH_POINTS];
};

// Reads every device once (one call per game frame), applies the scripted
// input of this frame and counts the frame (see SetKitFrameLimit).
void SampleKitInput();
// The tables of the last sample.
const KitInputState& KitInput();
// The touch points of the last sample: their number, and one of them (false
// when the index is out of range).
int CountTouchPoints();
bool ReadTouchPoint(int index, KitTouchPoint* point);
// The pad as it is now, read without taking a sample (no frame is counted and
// no scripted input advances). Headless: the pad of the last sample.
KitPadState ReadKitPadNow();

// Pad stick values inside this fraction of the full deflection read as 0.
void SetPadDeadZone(double fraction);

// The key code of an SDL key name ("Return", "Up", "Z", "Escape", "F12", ...),
// compared without case; 0 when the name is unknown or has no key code.
int KitKeyCodeFromName(const std::string& sdlName);

// Scripted input: one event a line, "FRAME press KEY" or "FRAME release KEY",
// FRAME counting the input samples from 1, KEY an SDL key name, or
// "FRAME text TEXT", which commits the UTF-8 TEXT (the rest of the line,
// without its outer blanks) to the active text entry; blank lines and
// lines starting with '#' are skipped. Replaces any script loaded before.
// False (and nothing loaded) with a message naming the line on any error.
bool LoadKitInputScriptText(const std::string& text, std::string* error);
bool LoadKitInputScriptFile(const std::string& path, std::string* error);
