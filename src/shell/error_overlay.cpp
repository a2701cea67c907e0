#include "shell/error_overlay.h"
#include "shell/error_overlay_for_tests.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "gamedata/basic_data.h"
#include "gamedata/file_helpers.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_font.h"
#include "platform/stop_signals.h"
#include "presentation/game_screen.h"
#include "presentation/screen_mask.h"
#include "savedata/save_store.h"
#include "shell/startup.h"
#include "shell/system_keys.h"
#include "interpreter/debug_text.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"

namespace {

constexpr char kSeparator[] = "--------------------";
// Longest call chain followed; guards against a chain that loops.
constexpr int kMaxChainItems = 10000;

bool g_loaderPhase = false;
int g_autoAcknowledge = -1;
bool g_inReport = false;

// Reports name files by their path inside the game folder.
void StripGameFolder(std::string& l1, std::string& l2, std::string& l3) {
  if (ExeFolder.empty()) return;
  const size_t at = l1.find(ExeFolder);
  if (at != std::string::npos) l1.erase(0, at + ExeFolder.size());
  for (std::string* l : {&l2, &l3})
    if (l->compare(0, ExeFolder.size(), ExeFolder) == 0) l->erase(0, ExeFolder.size());
}

void LogReport(const std::string& l1, const std::string& l2, const std::string& l3) {
  AppendErrorLog(l1);
  AppendErrorLog(l2);
  AppendErrorLog(l3);
  AppendErrorLog(kSeparator);
}

// "error: " line 1, line 2, line 3 and the dashed line.
void WriteToStandardError(const std::string& l1, const std::string& l2, const std::string& l3) {
  std::fprintf(stderr, "error: %s\n%s\n%s\n%s\n", l1.c_str(), l2.c_str(), l3.c_str(), kSeparator);
  std::fflush(stderr);
}

// The debug log is kept in the game's code page.
std::string ToGameCodePage(const std::string& utf8) { return ConvertUtf8ToLocale(CurrentLocaleName(), utf8); }

void AppendDebugLog(const std::string& l1, const std::string& l2, const std::string& l3) {
  Game_ErrorContext& c = GameErrorContext;
  c.debugLog += ToGameCodePage(l1) + "\r\n" + ToGameCodePage(l2) + "\r\n" + ToGameCodePage(l3);
  c.lastErrorText = l1 + "\n" + l2 + "\n" + l3;
  c.debugLog += ToGameCodePage(DebugLocationSuffix()) + "\r\n";
  DebugLogChanged = true;
}

// ---- text of the overlay: the default font, set by SetErrorFont -------------------------
void DrawOverlayText(int x, int y, const std::string& text, uint32_t colour) {
  DrawTextDefaultFont(x, y, text.c_str(), colour);
}
int MeasureOverlayText(const std::string& text) {
  return MeasureTextDefaultFont(text.c_str(), static_cast<int>(text.size()));
}
// The game's default font size goes back after the report.
void RestoreDefaultFontSize() {
  if (GameScreen.baseFontSize > 0) SetDefaultFontSize(GameScreen.baseFontSize);
}

// A line too wide for the screen is split in two at half its length, moved
// back to the start of a character so that no character is cut in two.
void DrawSplitLine(const std::string& line, int y, int secondY, uint32_t white) {
  if (MeasureOverlayText(line) < ScreenPixelWidth) {
    DrawOverlayText(10, y, line, white);
    return;
  }
  size_t half = line.size() / 2;
  while (half > 0 && (static_cast<unsigned char>(line[half]) & 0xC0) == 0x80) --half;
  DrawOverlayText(10, y, line.substr(0, half), white);
  DrawOverlayText(10, secondY, line.substr(half), white);
}

void DrawOverlay(const std::string& l1, const std::string& l2, const std::string& l3) {
  ScopedDrawState kept;
  SetDrawTarget(KIT_BACK_SCREEN);
  SetErrorFont();
  SetDrawBlend(1, 240);
  const int scale = std::max(1, WindowScale);
  DrawRectangle(0, 192, ScreenPixelWidth / scale * scale, 288, PackColor(0, 50, 0), 1);
  // The text draws plain, whatever state the caller had.
  SetDrawBlend(0, 255);
  SetDrawBrightness(255, 255, 255);
  const uint32_t white = PackColor(255, 255, 255);
  DrawSplitLine(l1, 200, 210, white);
  DrawSplitLine(l2, 234, 244, white);
  DrawOverlayText(10, 260, l3, white);
  PresentFrame();
}

bool AutoAcknowledge() { return g_autoAcknowledge == -1 ? KitIsHeadless() : g_autoAcknowledge == 1; }

// The system keys answer F11 and F12 during a report (the screenshot key too).
void HandleSystemKeysDuringReport() { HandleSystemKeys(ScreenshotStep::Take); }

// False when the window was closed (the program is to end).
bool WaitForPlayer() {
  if (PumpWindowMessages() != 0 || PumpWindowMessages() != 0) return false;
  int heldFrames = 0;
  for (;;) {
    WaitMs(16);
    if (PumpWindowMessages() != 0 || PumpWindowMessages() != 0) return false;
    Game_Input& in = GameInput;
    in.Sample();
    if (in.functionPressed[11] || in.functionPressed[12]) {
      HandleSystemKeysDuringReport();
      return true;
    }
    if (in.decidePressed || in.mouseLeftPressed) return true;
    // A key held from before the report does not keep it open for ever.
    if (in.decideHeld || in.mouseLeft) {
      if (++heldFrames > 10) return true;
    } else {
      heldFrames = 0;
    }
  }
}

void EndProgramFromReport() {
  GameSystem.frame.StopAllCommands();
  GameSystem.gameState = -1;
}

void ShowLoaderReport(const std::string& l1, const std::string& l2, const std::string& l3) {
  LogReport(l1, l2, l3);
  AppendDebugLog(l1, l2, l3);
  GameSystem.errorText = GameErrorContext.lastErrorText;
  std::string text = l1;
  for (const std::string* l : {&l2, &l3})
    if (!l->empty()) text += "\r\n" + *l;
  const std::string caption = TranslateText("エラー");
  ShowKitMessageBox(text.c_str(), caption.c_str(), KIT_MB_OK);
}

}  // namespace

void RunErrorOverlay(int flushSaves, std::string l1, std::string l2, std::string l3) {
  // Errors met while a report is on screen are not reported again.
  if (g_inReport) return;
  Game_System& sys = GameSystem;
  const bool loader = g_loaderPhase && sys.gameState != -1;
  StripGameFolder(l1, l2, l3);
  // Unattended runs show every report on standard error, also those the game
  // drops; start-up's reports go there in every run.
  if (KitIsHeadless() || loader) WriteToStandardError(l1, l2, l3);
  if (!loader && (sys.resetInProgress || sys.gameState <= 0)) return;
  g_inReport = true;
  struct Leave {
    ~Leave() { g_inReport = false; }
  } leave;

  GameScreenMask.SetUse(0);
  if (flushSaves) FlushPendingSaveFiles();
  if (loader) {
    ShowLoaderReport(l1, l2, l3);
    return;
  }
  LogReport(l1, l2, l3);
  if (WasClosedByKit() || sys.gameState == -1) {
    EndProgramFromReport();
    return;
  }
  DrawOverlay(l1, l2, l3);
  AppendDebugLog(l1, l2, l3);
  sys.errorText = GameErrorContext.lastErrorText;
  // The open debug window shows the report while the overlay waits.
  RefreshDebugWindow();
  // The overlay drew with its own font size: the game's is back however the
  // report is left, acknowledged at once included. A report acknowledged at
  // once still ends the run on a stop signal, as a closed window ends the
  // wait: a script that reports at every step would otherwise keep its
  // frame, and so the run, from ever ending.
  const bool goOn = AutoAcknowledge() ? !StopSignalReceived() : WaitForPlayer();
  RestoreDefaultFontSize();
  if (!goOn) EndProgramFromReport();
}

void FormatRunningLocation(std::string& out) {
  out = TranslateText("処理地点:【");
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  const InterpreterRef running = GameSystem.runningInterpreter;
  const std::optional<InterpreterPlace> found = hooks.place ? hooks.place(running) : std::nullopt;
  InterpreterPlace place;
  if (found) {
    place = *found;
  } else {
    place.mapEventId = GameErrorContext.mapEventId;
    place.commonEventId = GameErrorContext.commonEventId;
    place.line = GameErrorContext.line;
  }
  if (place.mapEventId != -1) out += FormatReportLine(TranslateText("マップEv %d "), place.mapEventId);
  if (place.commonEventId != -1) out += FormatReportLine(TranslateText("コモンEv %d "), place.commonEventId);
  out += FormatReportLine(TranslateText("行 %d 】"), place.line);
  if (found && hooks.caller && !hooks.caller(running).empty()) {
    std::string chain;
    FormatCallChain(chain, running, true);
    std::string flat;
    for (size_t i = 0; i < chain.size(); ++i) {
      if (chain[i] == '\r' && i + 1 < chain.size() && chain[i + 1] == '\n') {
        ++i;
        continue;
      }
      flat.push_back(chain[i]);
    }
    out += "       <=[ " + flat + " ]";
  }
}

void FormatCallChain(std::string& out, InterpreterRef interpreter, bool upward) {
  out.clear();
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  if (!hooks.place) return;
  auto item = [](const InterpreterPlace& p) {
    std::string s;
    if (p.mapEventId != -1) s += "Ev" + std::to_string(p.mapEventId) + " ";
    if (p.commonEventId != -1) s += "Common" + std::to_string(p.commonEventId);
    return s + " line" + std::to_string(p.hasCalled ? p.line - 1 : p.line);
  };
  // Each step is one interpreter, found through its token; a token whose
  // interpreter is gone (the empty one included) ends the chain.
  InterpreterRef it = interpreter;
  if (upward) {
    for (int n = 0; n < kMaxChainItems; ++n) {
      const std::optional<InterpreterPlace> place = hooks.place(it);
      if (!place) break;
      if (n > 0) out += " <- \r\n";
      out += item(*place);
      it = hooks.caller ? hooks.caller(it) : InterpreterRef{};
    }
    return;
  }
  for (int n = 0; hooks.caller && n < kMaxChainItems; ++n) {
    const InterpreterRef up = hooks.caller(it);
    if (up.empty()) break;
    it = up;
  }
  for (int n = 0; n < kMaxChainItems; ++n) {
    const std::optional<InterpreterPlace> place = hooks.place(it);
    if (!place) break;
    if (n > 0) out += " -> \r\n";
    out += item(*place);
    it = hooks.lastCalled ? hooks.lastCalled(it) : InterpreterRef{};
  }
}

void SetErrorFont() {
  SetDefaultFontFace(TranslateText("Meiryo"), KIT_CHARSET_DEFAULT);
  SetDefaultFontSize(11);
  SetDefaultFontStyle(KIT_FONT_ANTIALIAS);
  SetDefaultFontThickness(5);
}

void SetLoaderReportPhase(bool on) { g_loaderPhase = on; }

void SetErrorOverlayAutoAcknowledge(int mode) { g_autoAcknowledge = mode; }

bool ErrorOverlayStateIsFresh() { return !g_loaderPhase && g_autoAcknowledge == -1 && !g_inReport; }

void ResetErrorOverlay() {
  g_loaderPhase = false;
  g_autoAcknowledge = -1;
  g_inReport = false;
}
