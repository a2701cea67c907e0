// The kit core shared by both back ends: settings, the pump, clocks, message
// boxes, presenting, and the automation controls. The SDL specifics live in
// kit_sdl.cpp; the headless back end is the absence of them plus the virtual clock.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/kit_core.h"
#include "platform/kit_core_for_tests.h"
#include "platform/atomic_file.h"
#include "platform/kit_state.h"
#include "platform/kit_window.h"
#include "platform/kit_sound.h"
#include "platform/sound/audio_link.h"
#include "platform/stop_signals.h"
#include "platform/surface.h"

namespace kit {

// The one state that all kit calls share. It is built on first use, and ResetKit puts it back by
// assigning a fresh State.
State& S() {
  static State state;
  return state;
}

// The environment is looked at only while no back end has been chosen, so an earlier
// SelectKitBackend wins. Exactly "1" selects headless; anything else, or nothing, selects SDL.
void EnsureBackendChosen() {
  State& s = S();
  if (s.backendChosen) return;
  const char* env = std::getenv("VESK_HEADLESS");
  s.backend = (env && std::strcmp(env, "1") == 0) ? KitBackend::Headless : KitBackend::Sdl;
  s.backendChosen = true;
}

bool Headless() {
  EnsureBackendChosen();
  return S().backend == KitBackend::Headless;
}

namespace {

int64_t RealMicroseconds() {
  // Time counts from the first call, not from program start, and the steady clock is not moved by
  // changes to the system time.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// The answer a box with these buttons gives for a wanted answer.
int AnswerFor(int buttons, int wanted) {
  // OK and Yes count as the same wish, and so do Cancel and No, so one configured answer fits
  // every kind of box. A wanted Yes gives OK on an OK/Cancel box; a wanted No gives Cancel. A box
  // with only OK always gives OK.
  const bool positive = wanted == KIT_ID_OK || wanted == KIT_ID_YES;
  switch (buttons) {
    case KIT_MB_OKCANCEL: return positive ? KIT_ID_OK : KIT_ID_CANCEL;
    case KIT_MB_YESNO: return positive ? KIT_ID_YES : KIT_ID_NO;
    default: return KIT_ID_OK;
  }
}

const char* AnswerName(int id) {
  switch (id) {
    case KIT_ID_CANCEL: return "cancel";
    case KIT_ID_YES: return "yes";
    case KIT_ID_NO: return "no";
    default: return "ok";
  }
}

std::string WithoutCarriageReturns(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '\r') out.push_back(*p);
  return out;
}

}  // namespace
}  // namespace kit

using kit::S;

void SelectKitBackend(KitBackend backend) {
  // Setting the chosen flag as well keeps EnsureBackendChosen from replacing this choice with the
  // one from the environment.
  S().backend = backend;
  S().backendChosen = true;
}

bool KitIsHeadless() { return kit::Headless(); }

// ---- settings -------------------------------------------------------------------

void SetKitTextEncoding(int codePage) { S().codePage = codePage; }

void EnableKitLog(int on) {
  S().logOn = on != 0;
  // Closing the file here means that the next text after the log is switched on again opens it
  // anew.
  if (!S().logOn && S().logFile) {
    std::fclose(S().logFile);
    S().logFile = nullptr;
  }
}

namespace {
// Held outside the kit state, so ResetKit leaves it in place.
KitLogOpener g_logOpener = nullptr;
}  // namespace

void SetKitLogOpener(KitLogOpener opener) { g_logOpener = opener; }
bool KitLogOpenerSet() { return g_logOpener != nullptr; }

// The file is opened by the first text written, so a run that logs nothing creates none. If
// opening fails the text is dropped, and the next call tries again.
void AppendKitLog(const char* text) {
  kit::State& s = S();
  if (!s.logOn || !text) return;
  if (!s.logFile) {
    // A fresh log for each run, like the library's own. It lies in the game
    // folder, which a game fills: a new file replaces whatever has the name
    // (a link, a file with another name too), which is never written through.
    const int fd = g_logOpener ? g_logOpener() : ReplaceWithNewFileAt(AT_FDCWD, "Log.txt");
    s.logFile = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!s.logFile) {
      // fdopen takes over the descriptor only when it succeeds; after a failure it has to be
      // closed here or it would leak.
      if (fd >= 0) ::close(fd);
      return;
    }
  }
  std::fputs(text, s.logFile);
  // Flushed after every text so that the log is complete up to the last call if the program dies.
  std::fflush(s.logFile);
}

void SetScreenFormat(int width, int height, int colourDepth, int refreshRate) {
  kit::State& s = S();
  // A side of less than 1 is raised to 1, so the back screen is not asked for with an empty size.
  // Before InitKit the values are only stored, and InitKit then sizes the back screen from them.
  s.screenWidth = std::max(1, width);
  s.screenHeight = std::max(1, height);
  s.colourDepth = colourDepth;
  s.refreshRate = refreshRate;
  if (s.started) {
    KitResizeBackScreen(s.screenWidth, s.screenHeight);
    if (!kit::Headless()) kit::SdlApplyWindowMode();
  }
}

void ChangeWindowMode(int windowed) {
  S().windowed = windowed != 0;
  if (S().started && !kit::Headless()) kit::SdlApplyWindowMode();
}

bool KitWindowed() { return S().windowed; }

void SetWindowScale(double x, double y) {
  kit::State& s = S();
  s.scaleX = x > 0 ? x : 1.0;
  // A negative y means the same scale as x, while 0 falls back to 1. So (2, -1) gives 2 by 2, and
  // (2, 0) gives 2 by 1.
  s.scaleY = y < 0 ? s.scaleX : (y > 0 ? y : 1.0);
  if (s.started && !kit::Headless()) kit::SdlApplyWindowMode();
}

void AllowWindowResize(int allow, int keepAspect) {
  S().resizable = allow != 0;
  S().keepAspect = keepAspect != 0;
  if (S().started && !kit::Headless()) kit::SdlApplyWindowMode();
}

void SetFullScreenScaling(int mode, int subMode) { S().fullScreenScaling = mode; }
void SetHardwareRendering(int on) { S().hardware = on != 0; }
// The input back end, icon resource, window style and Direct3D choices name
// Windows facilities; they are kept only so that the calls stay in place.
void SetInputBackend(int kind) { S().inputBackend = kind; }
void SetWindowIconId(int id) { S().iconId = id; }
void SetWindowStyleKind(int kind) { S().styleKind = kind; }
void SelectDirect3DVersion(int kind) { S().direct3DVersion = kind; }
void AllowDirect3D11(int on) { S().direct3D11 = on != 0; }
void SetRunWhileInactive(int on) { S().runWhileInactive = on != 0; }

void SetWindowTitle(const char* utf8) {
  S().title = utf8 ? utf8 : "";
  if (S().started && !kit::Headless()) kit::SdlApplyTitle();
}

const std::string& KitWindowTitle() { return S().title; }

// ---- start and stop ---------------------------------------------------------------

int InitKit() {
  kit::State& s = S();
  kit::EnsureBackendChosen();
  if (s.started) return 0;
  KitResizeBackScreen(s.screenWidth, s.screenHeight);
  if (KitBackScreen().Empty()) return -1;
  if (!kit::Headless() && kit::SdlInit() != 0) return -1;
  s.started = true;
  s.active = true;
  return 0;
}

void ShutDownKit() {
  kit::State& s = S();
  // Also after a message box or a clipboard read that started SDL without a window.
  if (!kit::Headless()) kit::SdlShutDown();
  // The settings stay in the state, so InitKit can start again with the same ones.
  s.started = false;
  if (s.logFile) {
    std::fclose(s.logFile);
    s.logFile = nullptr;
  }
}

// Returns -1 once the run is to end, and keeps doing so because nothing here clears quit. Audio is
// pumped on both back ends, window events only with SDL started.
int PumpWindowMessages() {
  kit::State& s = S();
  if (!kit::Headless() && s.started) kit::SdlPump();
  PumpKitAudio();
  // A negative limit means none; a limit of 0 is reached at the first pump.
  const bool limitReached = s.frameLimit >= 0 && s.framesSampled >= s.frameLimit;
  // closedByKit is set only if quit was not set already, which tells a frame limit or stop signal
  // apart from a window closed earlier.
  if ((limitReached || StopSignalReceived()) && !s.quit) {
    s.quit = true;
    s.closedByKit = true;
  }
  return s.quit ? -1 : 0;
}

bool WasClosedByKit() { return S().closedByKit; }

// ---- clocks -------------------------------------------------------------------------

void WaitMs(int ms) {
  kit::State& s = S();
  // The value is recorded as passed, also when it is 0 or negative.
  if (s.recordWaits) s.waits.push_back(ms);
  if (kit::Headless()) {
    // Headless waiting takes no real time: WaitMs(16) moves the virtual clock on by 16000
    // microseconds and returns after one pump.
    if (ms > 0) s.virtualUs += static_cast<int64_t>(ms) * 1000;
    PumpWindowMessages();
    return;
  }
  const int64_t deadline = kit::RealMicroseconds() + static_cast<int64_t>(std::max(ms, 0)) * 1000;
  for (;;) {
    // Pumping comes before the deadline test, so even a wait of 0 handles pending events once.
    if (PumpWindowMessages() != 0) return;  // the window closed: nothing left to wait for
    const int64_t left = deadline - kit::RealMicroseconds();
    if (left <= 0) return;
    // Sleeps at most one millisecond at a time to keep events and audio served during a long wait.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(left, 1000)));
  }
}

int GetTickMs() {
  // Reading milliseconds leaves the virtual clock where it is, unlike GetTickMicroseconds.
  if (kit::Headless()) return static_cast<int>(S().virtualUs / 1000);
  return static_cast<int>(kit::RealMicroseconds() / 1000);
}

int64_t GetTickMicroseconds() {
  if (kit::Headless()) {
    kit::State& s = S();
    const int64_t now = s.virtualUs;
    // Each headless read moves the clock on, so a loop that polls until some time has passed comes
    // to an end without calling WaitMs. With a step of 100, reads starting at 5000 give 5000,
    // 5100, 5200.
    s.virtualUs += s.readStepUs;
    return now;
  }
  return kit::RealMicroseconds();
}

// ---- presenting ------------------------------------------------------------------------

void PresentFrame() {
  kit::State& s = S();
  const KitSurface& back = KitBackScreen();
  // A copy is needed because the back screen is drawn over for the next frame. It is made on both
  // back ends, before and apart from the SDL presenting.
  if (s.keepPresented && !back.Empty()) {
    if (s.presented.width != back.width || s.presented.height != back.height)
      s.presented = MakeSurface(back.width, back.height, false);
    // The test for an empty copy covers a failed allocation, in which case no frame is kept.
    for (int y = 0; y < back.height && !s.presented.Empty(); ++y)
      std::copy_n(back.Row(y), back.width, s.presented.Row(y));
  }
  if (s.started && !kit::Headless() && !back.Empty()) kit::SdlPresent(back);
}

// ---- displays ----------------------------------------------------------------------------

int CountDisplays() { return kit::Headless() ? 1 : kit::SdlCountDisplays(); }
void SelectDisplay(int index) { S().selectedDisplay = index; }

bool GetDisplayRect(int index, KitRect* out) {
  if (!out) return false;
  if (kit::Headless()) {
    // Headless runs have one display, index 0, in agreement with CountDisplays.
    if (index != 0) return false;
    *out = S().virtualDisplay;
    return true;
  }
  return kit::SdlDisplayRect(index, out);
}

bool GetWindowDisplayUsableRect(KitRect* out) {
  // The whole virtual display counts as usable, with nothing set aside for panels.
  if (kit::Headless()) {
    *out = S().virtualDisplay;
    return true;
  }
  return kit::SdlWindowUsableRect(out);
}

int GetDisplayUnderMouse() { return kit::Headless() ? 0 : kit::SdlDisplayUnderMouse(); }

int GetDesktopColourDepth() { return kit::Headless() ? 32 : kit::SdlDesktopDepth(); }
bool IsWindowActive() { return S().active; }
double GetWindowScale() { return S().scaleX; }

void ClipKitCursor(const KitRect* clientRect) {
  kit::State& s = S();
  // Null lifts the clipping. The state is stored on every back end, so GetKitCursorClip answers in
  // headless runs as well.
  s.cursorClipped = clientRect != nullptr;
  s.cursorClip = clientRect ? *clientRect : KitRect{};
  if (s.started && !kit::Headless()) kit::SdlClipCursor(clientRect);
}

bool GetKitCursorClip(KitRect* out) {
  if (out) *out = S().cursorClip;
  return S().cursorClipped;
}

void ShowMouseCursor(int show) {
  S().cursorShown = show != 0;
  if (S().started && !kit::Headless()) kit::SdlShowCursor(show != 0);
}

// ---- message boxes -------------------------------------------------------------------------

int ShowKitMessageBox(const char* textUtf8, const char* captionUtf8, int buttons) {
  kit::State& s = S();
  // A configured answer suppresses the real box even with SDL. If SDL could not show the box,
  // control falls through to the unattended path, where the default is OK.
  if (!kit::Headless() && s.messageBoxAnswer == 0) {
    bool shown = false;
    const int r = kit::SdlMessageBox(textUtf8, captionUtf8, buttons, &shown);
    if (shown) return r;
  }
  // Unattended: the box goes to standard error and takes the configured answer.
  const int answer = kit::AnswerFor(buttons, s.messageBoxAnswer ? s.messageBoxAnswer : KIT_ID_OK);
  std::fprintf(stderr, "[message box] %s\n%s\n[answered: %s]\n", kit::WithoutCarriageReturns(captionUtf8).c_str(),
               kit::WithoutCarriageReturns(textUtf8).c_str(), kit::AnswerName(answer));
  std::fflush(stderr);
  return answer;
}

// ---- clipboard, locale, memory ----------------------------------------------------------------

std::string GetClipboardText() { return kit::Headless() ? S().headlessClipboard : kit::SdlGetClipboard(); }

bool SetClipboardText(const std::string& utf8) {
  // Nothing to put there: the clipboard keeps what it holds, on either back end.
  if (utf8.empty()) return false;
  if (kit::Headless()) {
    S().headlessClipboard = utf8;
    return true;
  }
  return kit::SdlSetClipboard(utf8);
}

void OpenKitUrl(const std::string& utf8) {
  if (kit::Headless()) {
    // Headless runs only report the address and start no browser.
    std::fprintf(stderr, "[open URL] %s\n", utf8.c_str());
    std::fflush(stderr);
    return;
  }
  kit::SdlOpenUrl(utf8);
}

std::string GetSystemLanguageName() {
  // The language of the user's locale: LC_ALL, then LC_MESSAGES, then LANG.
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so the next one is tried.
    if (v && *v) {
      value = v;
      break;
    }
  }
  std::string lang = value ? value : "";
  // Cuts off territory, encoding and modifier: "ja_JP.UTF-8" becomes "ja", and "C.UTF-8" becomes
  // "C", which is treated as English below. Without such a mark the whole text is kept.
  lang = lang.substr(0, lang.find_first_of("_.@"));
  static const struct { const char* code; const char* name; } kNames[] = {
      {"ja", "Japanese"}, {"en", "English"}, {"ko", "Korean"}, {"zh", "Chinese"},   {"de", "German"},
      {"fr", "French"},   {"es", "Spanish"}, {"it", "Italian"}, {"pt", "Portuguese"}, {"ru", "Russian"},
      {"nl", "Dutch"},    {"pl", "Polish"},  {"sv", "Swedish"}, {"fi", "Finnish"},  {"tr", "Turkish"},
  };
  if (lang.empty() || lang == "C" || lang == "POSIX") return "English";
  for (const auto& n : kNames)
    if (lang == n.code) return n.name;
  // A code missing from the table is returned as it stands, for example "cs".
  return lang;
}

uint64_t GetAvailablePhysicalMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  // Reads name, number and unit at a time. The figure is in units of 1024 bytes, so 2048 gives
  // 2097152. If the file cannot be opened or the entry is not found, the result is 0.
  while (in >> key >> kb >> unit) {
    if (key == "MemAvailable:") return kb * 1024;
  }
  return 0;
}

// ---- automation ---------------------------------------------------------------------------------

void SetKitFrameLimit(int64_t frames) { S().frameLimit = frames; }
int64_t KitFramesSampled() { return S().framesSampled; }

// The name must match exactly, in lower case; an unknown one returns false and leaves the earlier
// answer in force.
bool SetKitMessageBoxAnswer(const std::string& answer) {
  static const struct { const char* name; int id; } kAnswers[] = {
      {"ok", KIT_ID_OK}, {"cancel", KIT_ID_CANCEL}, {"yes", KIT_ID_YES}, {"no", KIT_ID_NO}};
  for (const auto& a : kAnswers) {
    if (answer == a.name) {
      S().messageBoxAnswer = a.id;
      return true;
    }
  }
  return false;
}

void KeepPresentedFrame(bool on) {
  S().keepPresented = on;
  // Switching off drops the copy, so KitPresentedFrame then returns an empty surface.
  if (!on) S().presented = KitSurface{};
}

const KitSurface& KitPresentedFrame() { return S().presented; }

// ---- virtual clock -----------------------------------------------------------------------------

int64_t VirtualClockMicroseconds() { return S().virtualUs; }
// Negative amounts are ignored, so the virtual clock cannot be turned back.
void AdvanceVirtualClock(int64_t microseconds) { S().virtualUs += std::max<int64_t>(0, microseconds); }
// At least 1, since with a step of 0 a loop polling GetTickMicroseconds in a headless run would
// never see time pass.
void SetVirtualClockReadStep(int64_t microseconds) { S().readStepUs = std::max<int64_t>(1, microseconds); }

void RecordKitWaits(bool on) {
  S().recordWaits = on;
  // The list is emptied on switching off too, so it has to be read before that.
  S().waits.clear();
}

const std::vector<int>& KitRecordedWaits() { return S().waits; }

void SetGraphicsRestoreCallback(void (*callback)()) { S().graphicsRestoreCallback = callback; }

void RunGraphicsRestoreCallback() {
  if (S().graphicsRestoreCallback) S().graphicsRestoreCallback();
}

bool GraphicsRestoreCallbackSet() { return S().graphicsRestoreCallback != nullptr; }

void ResetKit() {
  // Must come before the state is replaced: it needs the chosen back end to close SDL and the
  // stored file pointer to close the log.
  ShutDownKit();
  kit::ResetAudio();
  S() = kit::State{};
  KitResizeBackScreen(0, 0);
}
