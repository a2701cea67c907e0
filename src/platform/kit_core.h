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
#include <vector>

#include "platform/surface.h"

// ---- back end -----------------------------------------------------------------
enum class KitBackend { Sdl, Headless };
// Chooses the back end. Without a call the first use of the kit reads
// VESK_HEADLESS from the environment ("1": headless, anything else: sdl).
void SelectKitBackend(KitBackend backend);

// ---- settings made before InitKit -------------------------------------------
void SetKitTextEncoding(int codePage);          // 65001: every narrow string is UTF-8
void EnableKitLog(int on);                      // "Log.txt" in the current folder (test play)
void AppendKitLog(const char* text);
// Opens the log for writing as a new empty file that replaces whatever had
// its name (never written through: a link or a file with another name too
// keeps its bytes): a descriptor or -1. The game sets one
// that writes through its game folder's confinement (and so into the
// fallback of a folder that cannot be written); without one the kit opens
// "Log.txt" in the current folder itself.
using KitLogOpener = int (*)();
void SetKitLogOpener(KitLogOpener opener);
bool KitLogOpenerSet();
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

// The routine run once the graphics device, lost (a locked screen, a
// display change), has been restored: every image must be reloaded.
void SetGraphicsRestoreCallback(void (*callback)());
bool GraphicsRestoreCallbackSet();

// 0, or -1 when the application must quit (the window was closed). Once it has
// reported quit it keeps doing so.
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
int GetDisplayUnderMouse();         // index of the display the mouse cursor is on (0 when unknown)
int GetDesktopColourDepth();
bool IsWindowActive();
void ShowMouseCursor(int show);
// The window scale in force (SetWindowScale's x factor).
double GetWindowScale();
// Confines the mouse cursor to a rectangle in the window's client pixels, or
// frees it (null). Kept while the window exists; headless runs only record it.
void ClipKitCursor(const KitRect* clientRect);

// ---- message boxes (shown even before the window exists) ----------------------
enum KitMessageBoxButtons { KIT_MB_OK = 0, KIT_MB_OKCANCEL = 1, KIT_MB_YESNO = 4 };
enum KitMessageBoxResult { KIT_ID_OK = 1, KIT_ID_CANCEL = 2, KIT_ID_YES = 6, KIT_ID_NO = 7 };
int ShowKitMessageBox(const char* textUtf8, const char* captionUtf8, int buttons);

// ---- clipboard, locale, memory --------------------------------------------------
std::string GetClipboardText();                 // UTF-8, empty when none
bool SetClipboardText(const std::string& utf8);  // false for an empty text, which changes nothing
std::string GetSystemLanguageName();            // English name: "Japanese", "English", ...
uint64_t GetAvailablePhysicalMemory();          // bytes
// Hands the address (UTF-8) to the desktop's opener (the web browser). Headless
// runs open nothing: they write the address to standard error.
void OpenKitUrl(const std::string& utf8);

// ---- automation: unattended runs and tests (both back ends) ---------------------
// After `frames` input samples (SampleKitInput, one per game frame) the message
// pump reports quit, as if the window had been closed. -1: no limit.
void SetKitFrameLimit(int64_t frames);
int64_t KitFramesSampled();
// Answers every message box without showing it ("ok", "cancel", "yes", "no");
// the box is written to standard error instead. False for any other text.
// Headless runs always answer this way, "ok" unless set.
bool SetKitMessageBoxAnswer(const std::string& answer);
// Keeps a copy of the back screen at every PresentFrame (for a screenshot of
// the last presented frame at the end of a run).
void KeepPresentedFrame(bool on);
const KitSurface& KitPresentedFrame();          // empty until something was presented

// ---- virtual clock of the headless back end --------------------------------------
// The clock starts at 0 and moves only when the program waits (WaitMs) or reads
// the microsecond clock: each GetTickMicroseconds call returns the time and then
// advances it by the read step (default 1 us), so a loop spinning on the clock
// always ends. GetTickMs reads without advancing.
int64_t VirtualClockMicroseconds();

// Shuts the kit down and puts every setting back to its default (tests).
void ResetKit();
