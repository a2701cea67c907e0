// State shared by the parts of the kit core; not for use outside src/platform/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit_core.h"
#include "platform/kit_input.h"
#include "platform/kit_text_entry_store.h"

struct SDL_Window;

namespace kit {

struct ScriptEvent {
  int64_t frame = 0;
  int key = 0;
  bool press = false;
  std::string text;  // committed to the active text entry when key is 0 and no mouse part is set
  int mouseButton = 0;           // KIT_MOUSE_* bit pressed or released (key 0)
  bool mouseMove = false;        // moves the pointer to (mouseX, mouseY) (key 0)
  int mouseX = 0, mouseY = 0;    // back-screen pixels
};

struct State {
  bool backendChosen = false;
  KitBackend backend = KitBackend::Sdl;
  bool started = false;
  bool quit = false;
  bool closedByKit = false;

  // settings
  int codePage = 0;
  bool logOn = false;
  std::FILE* logFile = nullptr;
  int screenWidth = 640, screenHeight = 480, colourDepth = 32, refreshRate = 60;
  bool windowed = true;
  double scaleX = 1.0, scaleY = 1.0;
  bool resizable = false, keepAspect = true;
  int fullScreenScaling = 1;
  bool hardware = true;
  int inputBackend = 0, iconId = 0, styleKind = 0, direct3DVersion = 0;
  bool direct3D11 = true;
  bool runWhileInactive = true;
  std::string title;
  int selectedDisplay = -1;
  bool cursorShown = true;
  bool cursorClipped = false;
  KitRect cursorClip;
  bool active = true;

  // clocks
  int64_t virtualUs = 0;
  int64_t readStepUs = 1;
  bool recordWaits = false;
  std::vector<int> waits;
  bool wallClockChosen = false;  // VESK_CLOCK read
  bool wallClockFixed = false;
  int64_t wallClockStart = 0;

  // automation
  int64_t frameLimit = -1;
  int64_t framesSampled = 0;
  int messageBoxAnswer = 0;  // 0 not set, else a KIT_ID_* of the answer "ok", "cancel", "yes", "no"
  bool keepPresented = false;
  KitSurface presented;

  // input
  std::vector<ScriptEvent> script;
  size_t nextScriptEvent = 0;
  uint8_t scriptKeys[KIT_KEY_COUNT] = {};
  int scriptMouseButtons = 0;  // KIT_MOUSE_* bits held by the input script
  KitInputState input;
  double padDeadZone = 0.0;
  int wheelAccum = 0;

  std::string headlessClipboard;

  TextEntryStore textEntries;

  // The main window's place and maximised state, and where the pointer was
  // last moved to (headless runs have no other pointer).
  bool maximised = false;
  int windowX = 0, windowY = 0;
  int headlessMouseX = 0, headlessMouseY = 0;
  bool headlessMouseMoved = false;  // a script or the game placed the pointer
  KitRect virtualDisplay{0, 0, 1920, 1080};  // the display headless runs report

  // run after a lost graphics device was restored
  void (*graphicsRestoreCallback)() = nullptr;
};

State& S();
void EnsureBackendChosen();
bool Headless();

// The SDL back end (kit_sdl.cpp).
int SdlInit();
void SdlShutDown();
void SdlPump();
void SdlPresent(const KitSurface& screen);
void SdlReadDevices(KitInputState& into);  // keys, pad and mouse position/buttons
int SdlMessageBox(const char* text, const char* caption, int buttons, bool* shown);
std::string SdlGetClipboard();
bool SdlSetClipboard(const std::string& text);
void SdlOpenUrl(const std::string& url);
int SdlCountDisplays();
bool SdlDisplayRect(int index, KitRect* out);
bool SdlWindowUsableRect(KitRect* out);
int SdlDesktopDepth();
int SdlDisplayUnderMouse();
void SdlShowCursor(bool show);
void SdlClipCursor(const KitRect* clientRect);  // null frees the cursor
void SdlApplyTitle();
void SdlApplyWindowMode();
void SdlWarpMouse(int x, int y);  // back-screen pixels
SDL_Window* SdlMainWindow();     // null before InitKit

}  // namespace kit

namespace kit {
// The key code (DirectInput scan code) of an SDL scancode, 0 for none.
int KeyCodeFromScancode(int sdlScancode);
}  // namespace kit
