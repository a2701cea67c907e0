// The debug window. The original was a dialog with a read-only edit control
// and a save button; here it is one picture drawn in memory: the log text on
// white, scrolled to its end, and the button below it.
#include "shell/debug_window.h"
#include "shell/debug_window_for_tests.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_codec.h"
#include "gamedata/text_helpers.h"
#include "interpreter/debug_text.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_window.h"
#include "platform/kit_font.h"
#include "platform/kit_side_window.h"
#include "platform/owned_image.h"
#include "platform/utf8.h"
#include "presentation/game_screen.h"
#include "presentation/token_conversions.h"
#include "shell/error_overlay.h"
#include "shell/system_keys.h"

namespace {

// Shows the tail of the debug log in a side window and handles its two controls, close and save.
// OpenDebugWindow only opens the window and requests a refresh; the work happens in
// RefreshDebugWindow, which has to be called again and again: it takes the window's events, then
// trims the log and redraws if something changed. Redraw paints into a temporary image and hands
// its pixels to the side window. DebugWindowOpen gates all of this, while g_refreshRequest and
// DebugLogChanged decide whether a redraw is due. Saving uses the whole log, not the tail on show.
constexpr int kTextLeft = 4, kTextTop = 4, kTextBottom = 284;
constexpr int kLineHeight = 13;

// Forces one redraw even if the log has not changed, as a newly opened window needs.
bool g_refreshRequest = false;

// The byte where the last `count` characters of the text begin.
size_t StartOfLastCharacters(const std::string& text, size_t count) {
  // Collects where each character starts, so the cut never falls inside one. With 2500 characters
  // and a count of 2000 the result is starts[500]; a text of 2000 or fewer is kept whole.
  std::vector<size_t> starts;
  for (size_t at = 0; at < text.size();) {
    starts.push_back(at);
    at += static_cast<size_t>(utf8::Decode(text, at).length);
  }
  return starts.size() <= count ? 0 : starts[starts.size() - count];
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Runs one step past the last byte so that the piece after the final line break is added too:
  // "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty line, and an empty text gives one
  // empty line.
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != '\n') continue;
    std::string line = text.substr(start, at - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = at + 1;
  }
  return lines;
}

void DrawButton() {
  DrawRectangle(DEBUG_WINDOW_BUTTON_LEFT, DEBUG_WINDOW_BUTTON_TOP, DEBUG_WINDOW_BUTTON_RIGHT,
                DEBUG_WINDOW_BUTTON_BOTTOM, PackColor(225, 225, 225), 1);
  DrawRectangle(DEBUG_WINDOW_BUTTON_LEFT, DEBUG_WINDOW_BUTTON_TOP, DEBUG_WINDOW_BUTTON_RIGHT,
                DEBUG_WINDOW_BUTTON_BOTTOM, PackColor(120, 120, 120), 0);
  const char* label = TranslateText("セーブ");
  const int width = MeasureTextDefaultFont(label, static_cast<int>(std::string_view(label).size()));
  const int centre = (DEBUG_WINDOW_BUTTON_LEFT + DEBUG_WINDOW_BUTTON_RIGHT) / 2;
  DrawTextDefaultFont(centre - width / 2, DEBUG_WINDOW_BUTTON_TOP + 6, label, PackColor(0, 0, 0));
}

void DrawLog() {
  DrawRectangle(0, 0, DEBUG_WINDOW_WIDTH, DEBUG_WINDOW_HEIGHT, PackColor(240, 240, 240), 1);
  DrawRectangle(kTextLeft - 2, kTextTop - 2, DEBUG_WINDOW_WIDTH - 2, kTextBottom + 2, PackColor(255, 255, 255), 1);
  const std::vector<std::string> lines = Lines(DebugWindowText());
  // (284 - 4) / 13 leaves room for 21 whole lines; of 30 lines, those from index 9 on are drawn.
  const int fit = (kTextBottom - kTextTop) / kLineHeight;
  const size_t first = lines.size() > static_cast<size_t>(fit) ? lines.size() - fit : 0;
  int y = kTextTop;
  for (size_t i = first; i < lines.size(); ++i, y += kLineHeight)
    DrawTextDefaultFont(kTextLeft, y, lines[i].c_str(), PackColor(0, 0, 0));
  DrawButton();
}

void Redraw() {
  const OwnedImage image(CreateRenderTarget(DEBUG_WINDOW_WIDTH, DEBUG_WINDOW_HEIGHT));
  if (!image) return;
  {
    // This inner scope ends before the image is read, so the caller's drawing state is already
    // back when the picture is presented.
    ScopedDrawState kept;
    SetDrawTarget(image.get());
    SetDrawBlend(0, 255);
    SetDrawBrightness(255, 255, 255);
    SetErrorFont();
    DrawLog();
    // SetErrorFont changed the default font size, so the game's own is set again, if it has one
    // yet.
    if (GameScreen.baseFontSize > 0) SetDefaultFontSize(GameScreen.baseFontSize);
  }
  if (const KitSurface* picture = FindImageSurface(image.get())) PresentKitSideWindow(*picture);
}

// The right and bottom edges lie outside: x 471 hits the button, 472 does not.
bool InsideButton(int x, int y) {
  return x >= DEBUG_WINDOW_BUTTON_LEFT && x < DEBUG_WINDOW_BUTTON_RIGHT && y >= DEBUG_WINDOW_BUTTON_TOP &&
         y < DEBUG_WINDOW_BUTTON_BOTTOM;
}

// The save runs while the game window has no focus; the game keeps running
// meanwhile, then goes back to its own setting.
void SaveFromButton() {
  SetRunWhileInactive(1);
  SaveDebugLog();
  SetRunWhileInactive(GameInfo.Byte(GIB_RunInactive) != 0 ? 1 : 0);
  FocusKitMainWindow();
}

void HandleWindowEvents() {
  const KitSideWindowEvents events = TakeKitSideWindowEvents();
  // Closing wins: a click that arrives together with it is dropped.
  if (events.closeAsked) {
    OnDebugWindowClose();
    return;
  }
  if (events.clicked && InsideButton(events.clickX, events.clickY)) SaveFromButton();
}

// Placed two pixels right of the game window, at its top, kept on the display
// the game started on.
KitRect PlaceBesideGame() {
  KitRect game{0, 0, 0, 0};
  GetKitMainWindowRect(&game);
  KitRect display = StartMonitorRect;
  // An empty start rectangle falls back to the display's usable area; if that is empty too, x is
  // left uncapped.
  if (display.right <= display.left) GetWindowDisplayUsableRect(&display);
  int x = game.right + 2;
  // Keeps the left 200 pixels on the display, not the full width: with a display ending at 1920
  // and a game window at 1800, x goes from 1802 to 1720.
  if (display.right > display.left) x = std::min(x, display.right - 200);
  return KitRect{x, game.top, x + DEBUG_WINDOW_WIDTH, game.top + DEBUG_WINDOW_HEIGHT};
}

}  // namespace

bool DebugWindowIsOpen() { return DebugWindowOpen; }

bool DebugWindowRefreshPending() { return g_refreshRequest; }

void OpenDebugWindow() {
  const KitRect at = PlaceBesideGame();
  if (!OpenKitSideWindow(TranslateText("デバッグウィンドウ"), at.left, at.top, DEBUG_WINDOW_WIDTH,
                         DEBUG_WINDOW_HEIGHT))
    return;
  // The new window may have taken the focus; the game gets it back so that keys still reach it.
  FocusKitMainWindow();
  g_refreshRequest = true;
  DebugWindowOpen = true;
}

void CloseDebugWindow() {
  DebugWindowOpen = false;
  CloseKitSideWindow();
}

void OnDebugWindowClose() {
  CloseDebugWindow();
  FocusKitMainWindow();
}

void RefreshDebugWindow() {
  if (!DebugWindowOpen) return;
  HandleWindowEvents();
  // The open flag is tested again because the events may just have closed the window. A save can
  // also re-enter this function, since its message goes through the error overlay, which refreshes
  // this window; that inner call may already have redrawn and cleared both flags.
  if (!DebugWindowOpen || (!g_refreshRequest && !DebugLogChanged)) return;
  TrimDebugLog(GameErrorContext.debugLog);
  Redraw();
  g_refreshRequest = false;
  DebugLogChanged = false;
}

std::string DebugWindowText() {
  // The log is converted before it is cut, so the limit counts characters and not bytes of the
  // game's code page.
  const std::string utf8 = ConvertLocaleToUtf8(CurrentLocaleName(), GameErrorContext.debugLog);
  const std::string tail = utf8.substr(StartOfLastCharacters(utf8, DEBUG_WINDOW_SHOWN_CHARACTERS));
  return RestoreLiteralBackslashes(tail);
}

void TrimDebugLog(std::string& log) {
  if (log.size() <= DEBUG_LOG_MAX_BYTES) return;
  // The least number of bytes that must go; the cut then moves on past the next line break. A log
  // 100 bytes too long with a break at byte 130 loses 131 bytes. Without a break after that point
  // the log is emptied.
  const size_t from = log.size() - DEBUG_LOG_MAX_BYTES;
  const size_t lineStart = log.find('\n', from);
  log.erase(0, lineStart == std::string::npos ? log.size() : lineStart + 1);
}

void SaveDebugLog() {
  std::string text = ReplaceAll(GameErrorContext.debugLog, "\r\n", "\n");
  text = RestoreLiteralBackslashes(text);
  const std::string path = (ExeFolder.empty() ? std::string() : ExeFolder) + "DebugLog.txt";
  // A failed write ends here, with nothing opened and no message. The file is written before the
  // message below is shown, so that message is not in the saved text.
  if (!WriteTextFile(text, path)) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If the absolute path cannot be formed, the path is passed on as it was written.
  OpenWithDesktop(error ? path.c_str() : absolute.c_str());
  ShowErrorOverlay(0, TranslateText("デバッグウィンドウの内容をDebugLog.txtにセーブしました"), "", "");
}

void ResetDebugWindow() {
  CloseKitSideWindow();
  DebugWindowOpen = false;
  g_refreshRequest = false;
}
