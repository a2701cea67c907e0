// Input tables of the kit: SDL scancodes turned into the original library's
// key codes (DirectInput scan codes), the scripted input, and the per-frame sample.
#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/kit_input.h"
#include "platform/kit_input_for_tests.h"
#include "platform/kit_state.h"
#include "platform/kit_window.h"
#include "platform/surface.h"

namespace kit {

namespace {

// Turns keyboard, mouse, pad and touch input, together with a timed input script, into one
// snapshot per game frame. Loading a script parses its lines into events sorted by frame; each
// sample then applies the events that are due, merges the script's held keys and buttons with the
// devices or the headless pointer, and stores the result in the shared kit state. The plain
// readers return that stored snapshot, so their answers stay the same until the next sample. Key
// names in scripts pass through the same scancode table that yields the game's key codes.
struct KeyPair {
  SDL_Scancode sdl;
  uint8_t code;
};

// Keys by position (the US layout names the SDL scancodes).
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19}, {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23}, {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33}, {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 112},  // Kana
    {SDL_SCANCODE_INTERNATIONAL1, 115},  // the Japanese "ro" key
    {SDL_SCANCODE_INTERNATIONAL4, 121},  // Henkan
    {SDL_SCANCODE_INTERNATIONAL5, 123},  // Muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 125},  // Yen
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_LANG5, 148},           // Kanji (Zenkaku/Hankaku)
    {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_MUTE, 160},
    {SDL_SCANCODE_KP_COMMA, 179}, {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
    {SDL_SCANCODE_POWER, 222}, {SDL_SCANCODE_SLEEP, 223},
};

// Inverts the pair list into an array indexed by scancode, so a lookup is a single read. Scancodes
// missing from the list keep 0, which callers take as "no key"; a new code must therefore be
// nonzero and fit in a byte.
struct KeyTable {
  uint8_t bySdl[SDL_NUM_SCANCODES] = {};
  KeyTable() {
    for (const KeyPair& k : kKeys) bySdl[k.sdl] = k.code;
  }
};

// Built on the first call and shared from then on.
const KeyTable& Keys() {
  static const KeyTable table;
  return table;
}

// The mouse buttons an input script names beside the keys.
int MouseButtonFromName(const std::string& name) {
  if (name == "MouseLeft") return KIT_MOUSE_LEFT;
  if (name == "MouseRight") return KIT_MOUSE_RIGHT;
  return 0;
}

// "X Y": two whole numbers and nothing else.
bool ParseMousePosition(const std::string& text, int* x, int* y) {
  std::istringstream in(text);
  long long px = 0, py = 0;
  if (!(in >> px >> py)) return false;
  std::string rest;
  if (in >> rest) return false;
  constexpr long long kLimit = 1000000;  // far outside any screen, far inside int
  if (px < -kLimit || px > kLimit || py < -kLimit || py > kLimit) return false;
  *x = static_cast<int>(px);
  *y = static_cast<int>(py);
  return true;
}

// Text made only of white space gives an empty string. The casts matter because isspace is
// undefined for negative values, which UTF-8 bytes become where char is signed.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

int KeyCodeFromScancode(int sdlScancode) {
  // The bounds check protects the array read; 0 is SDL's unknown scancode.
  if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return Keys().bySdl[sdlScancode];
}

}  // namespace kit

using kit::S;

// Returns 0 both for a name SDL does not know and for a key SDL knows but the table lacks, such as
// "F16". "Return" gives 28.
int KitKeyCodeFromName(const std::string& sdlName) {
  if (sdlName.empty()) return 0;
  SDL_Scancode sc = SDL_GetScancodeFromName(sdlName.c_str());
  return kit::KeyCodeFromScancode(sc);
}

// Each line reads "frame action argument". Events gather in a local list and the shared state is
// touched only after the last line parses, so a bad line leaves the script already loaded running.
// The sample counter is not reset: events for frames already past all fire at the next sample.
bool LoadKitInputScriptText(const std::string& text, std::string* error) {
  std::vector<kit::ScriptEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Trimming also removes the carriage return of Windows line endings, which getline leaves in
    // place.
    line = kit::Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string frameText, action;
    fields >> frameText >> action;
    std::string key;
    // Takes the whole rest of the line, so key names and typed text may contain spaces, as in "5
    // press Left Shift". Spaces around the text are lost.
    std::getline(fields, key);
    key = kit::Trim(key);
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so a stale value would reject a
    // good number.
    errno = 0;
    const long long frame = std::strtoll(frameText.c_str(), &end, 10);
    // Frames start at 1 because the counter is raised before events are compared with it. The end
    // check refuses "12x".
    if (frameText.empty() || *end != '\0' || errno != 0 || frame < 1)
      return fail("\"" + frameText + "\" is not a frame number (1 or more)");
    if (action == "text") {
      if (key.empty()) return fail("no text to type");
      // A text event has no key code, move flag or button; SampleKitInput recognises it by that
      // absence.
      events.push_back({frame, 0, false, key});
      continue;
    }
    if (action == "mouse") {
      kit::ScriptEvent move{frame, 0, false, ""};
      if (!kit::ParseMousePosition(key, &move.mouseX, &move.mouseY))
        return fail("expected \"mouse X Y\" in back-screen pixels, found \"" + key + "\"");
      move.mouseMove = true;
      events.push_back(move);
      continue;
    }
    if (action != "press" && action != "release")
      return fail("expected \"press\", \"release\", \"text\" or \"mouse\", found \"" + action + "\"");
    if (key.empty()) return fail("no key name");
    // Button names are tried before SDL key names, since they have no key code and would be
    // refused as unknown keys.
    if (const int button = kit::MouseButtonFromName(key)) {
      kit::ScriptEvent e{frame, 0, action == "press", ""};
      e.mouseButton = button;
      events.push_back(e);
      continue;
    }
    const int code = KitKeyCodeFromName(key);
    if (code == 0) return fail("unknown key name \"" + key + "\"");
    events.push_back({frame, code, action == "press", ""});
  }
  // Lines may come in any frame order, but sampling stops at the first event not yet due, so the
  // list must be sorted. Stability keeps events of one frame in file order.
  std::stable_sort(events.begin(), events.end(),
                   [](const kit::ScriptEvent& a, const kit::ScriptEvent& b) { return a.frame < b.frame; });
  kit::State& s = S();
  s.script = std::move(events);
  s.nextScriptEvent = 0;
  // Releases whatever the previous script still held; its release events are gone with it.
  std::fill(std::begin(s.scriptKeys), std::end(s.scriptKeys), uint8_t{0});
  s.scriptMouseButtons = 0;
  return true;
}

bool LoadKitInputScriptFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!LoadKitInputScriptText(text.str(), &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

// Clears the frame counter too, so a script loaded next counts from frame 1 again. The pad dead
// zone is left as it is.
void ResetKitInput() {
  kit::State& s = S();
  s.script.clear();
  s.nextScriptEvent = 0;
  std::fill(std::begin(s.scriptKeys), std::end(s.scriptKeys), uint8_t{0});
  s.scriptMouseButtons = 0;
  s.input = KitInputState{};
  s.wheelAccum = 0;
  s.framesSampled = 0;
  s.headlessMouseX = s.headlessMouseY = 0;
  s.headlessMouseMoved = false;
}

// Call once per game frame: each call advances the script's time and uses up the wheel movement
// gathered so far.
void SampleKitInput() {
  kit::State& s = S();
  ++s.framesSampled;
  // Applies every due event before the snapshot is built. A press and release of one key in the
  // same frame therefore cancel out, and the key never shows as held; releasing it a frame later
  // makes it visible for one sample.
  while (s.nextScriptEvent < s.script.size() && s.script[s.nextScriptEvent].frame <= s.framesSampled) {
    const kit::ScriptEvent& e = s.script[s.nextScriptEvent++];
    if (e.key != 0)
      s.scriptKeys[e.key] = e.press ? 1 : 0;
    else if (e.mouseMove)
      MoveMouseCursor(e.mouseX, e.mouseY);
    else if (e.mouseButton != 0)
      s.scriptMouseButtons = e.press ? (s.scriptMouseButtons | e.mouseButton) : (s.scriptMouseButtons & ~e.mouseButton);
    else
      kit::CommitTextInput(e.text);
  }
  KitInputState now;
  if (s.started && !kit::Headless()) {
    kit::SdlReadDevices(now);
  } else {
    now.mouse.x = s.headlessMouseX;
    now.mouse.y = s.headlessMouseY;
    const KitSurface& back = KitBackScreen();
    // Headless, the pointer is over the screen only once something moved it there.
    now.mouse.inside = s.headlessMouseMoved && now.mouse.x >= 0 && now.mouse.y >= 0 && now.mouse.x < back.width && now.mouse.y < back.height;
  }
  // Script and device input are combined, so a script's release does not let go of a button that
  // is physically held. The keys below follow the same rule.
  now.mouse.buttons |= s.scriptMouseButtons;
  now.mouse.wheel = s.wheelAccum;
  // Emptied once reported, so the same wheel movement is not counted again in the next frame.
  s.wheelAccum = 0;
  for (int k = 0; k < KIT_KEY_COUNT; ++k) now.keys[k] = (now.keys[k] || s.scriptKeys[k]) ? 1 : 0;
  // Needs the previous sample's keys beside the new ones, so it must run before the stored
  // snapshot is replaced.
  kit::UpdateTextEntryKeys(s.input.keys, now.keys);
  s.input = now;
}

const KitInputState& KitInput() { return S().input; }

int CountTouchPoints() { return S().input.touchCount; }

// Leaves the output untouched when it returns false. Valid indices run from 0 to one below
// CountTouchPoints.
bool ReadTouchPoint(int index, KitTouchPoint* point) {
  const KitInputState& in = S().input;
  if (index < 0 || index >= in.touchCount || point == nullptr) return false;
  *point = in.touch[index];
  return true;
}

// Reads the devices at once instead of waiting for the next sample, into a temporary so that the
// frame's snapshot stays unchanged. Before the kit starts, or headless, it falls back to the pad
// of the last sample.
KitPadState ReadKitPadNow() {
  kit::State& s = S();
  if (!s.started || kit::Headless()) return s.input.pad;
  KitInputState now;
  kit::SdlReadDevices(now);
  return now.pad;
}

// Out-of-range fractions are clamped: 1.5 is stored as 1.0 and -0.2 as 0.0.
void SetPadDeadZone(double fraction) { S().padDeadZone = std::clamp(fraction, 0.0, 1.0); }
