// Core of the platform kit: start and shut down, the message pump, clocks,
// the window, message boxes, clipboard and system information.
//
// Two back ends implement it: "sdl" (a real window) and "headless" (no display,
// a virtual clock that advances only when the program waits or reads the
// microsecond clock, scripted input, the frame kept in memory). The back end is
// chosen before InitKit; VESK_HEADLESS=1 selects headless.
#pragma once

#include <cstdint>
#include <string>

// ---- settings made before InitKit -------------------------------------------
void SetKitTextEncoding(int codePage);          // 65001: every narrow string is UTF-8
void EnableKitLog(int on);                      // "Log.txt" in the current folder (test play)
void AppendKitLog(const char* text);
void SetScreenFormat(int width, int height, int colourDepth, int refreshRate);
void ChangeWindowMode(int windowed);            // 1 windowed, 0 full screen
void SetWindowScale(double x, double y);        // y < 0: same as x
void AllowWindowResize(int allow, int keepAspect);
void SetFullScreenScaling(int mode, int subMode);
void SetHardwareRendering(int on);
void SetInputBackend(int kind);
void SetWindowIconId(int id);
void SetWindowStyleKind(int kind);
void SetRunWhileInactive(int on);
void SelectDirect3DVersion(int kind);
void AllowDirect3D11(int on);
void SetWindowTitle(const char* utf8);

// ---- start and stop ---------------------------------------------------------
int InitKit();       // 0 success, -1 failure
void ShutDownKit();
bool KitIsHeadless();

// 0, or -1 when the application must quit (the window was closed).
int PumpWindowMessages();
// True when the kit itself closed the window (the quit came from outside the game).
bool WasClosedByKit();

// ---- clocks -------------------------------------------------------------------
void WaitMs(int ms);                 // waits while pumping messages
int GetTickMs();
int64_t GetTickMicroseconds();

// ---- presenting -----------------------------------------------------------------
void PresentFrame();                 // shows the back screen (KitBackScreen())

// ---- displays -----------------------------------------------------------------
int CountDisplays();
void SelectDisplay(int index);       // -1: the display under the mouse cursor
struct KitRect { int left = 0, top = 0, right = 0, bottom = 0; };
bool GetDisplayRect(int index, KitRect* out);
int GetDesktopColourDepth();
bool IsWindowActive();
void ShowMouseCursor(int show);

// ---- message boxes (shown even before the window exists) ----------------------
enum KitMessageBoxButtons { KIT_MB_OK = 0, KIT_MB_OKCANCEL = 1, KIT_MB_YESNO = 4 };
enum KitMessageBoxResult { KIT_ID_OK = 1, KIT_ID_CANCEL = 2, KIT_ID_YES = 6, KIT_ID_NO = 7 };
int ShowKitMessageBox(const char* textUtf8, const char* captionUtf8, int buttons);

// ---- clipboard, locale, memory --------------------------------------------------
std::string GetClipboardText();                 // UTF-8, empty when none
bool SetClipboardText(const std::string& utf8);
std::string GetSystemLanguageName();            // English name: "Japanese", "English", ...
uint64_t GetAvailablePhysicalMemory();          // bytes
