// The window title: a start-up text with a progress gauge while the game
// starts, then the game's title or, in the information mode, the frame rates.
// The title is written only when something it shows changed, so the window
// manager is not asked to redraw it sixty times a second.
#include "shell/window_title.h"
#include "shell/window_title_for_tests.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_helpers.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "platform/kit_image.h"
#include "platform/kit_font.h"
#include "platform/kit_input.h"
#include "platform/surface.h"
#include "presentation/game_screen.h"
#include "shell/debug_data_overlay.h"
#include "shell/game_scene.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kInfoTitle = 0;
constexpr int kInfoFrameRate = 1;
constexpr int kInfoRebuildTitle = -10;
constexpr int kInfoAskFrameRate = -11;

// The default values are the state at program load: the reset assigns a fresh TitleState and the
// freshness test compares with one, so a new member needs only the right default to be covered by
// both.
struct TitleState {
  bool gaugeShown = false;  // once a start-up text asked for the gauge, every later step shows it
  int drawnCounter = 0;
  int drawnPerSecond = 0;
  int secondMark = 0;
  bool markTaken = false;
  int previousMode = 0;
  int shownDrawn = -1, shownInternal = -1, shownRateMode = -1;
  int commandRing[5] = {};
  int commandRingIndex = 0;
  bool operator==(const TitleState&) const = default;
};

TitleState g_title;

std::string SoftMark() {
  return GameIniSettings.SoftModeFlag >= 1 ? TranslateText("【ソフトウェアモード】") : "";
}

// A string missing from the basic data reads as empty, which makes TitleTemplate and
// UpdateWindowTitle fall back to their built-in texts.
std::string GameString(int index) {
  const auto& strings = GameInfo.strings;
  return index >= 0 && index < static_cast<int>(strings.size()) ? strings[index] : std::string();
}

// The game's title goes in first, so a later token written inside it is filled as well.
std::string FillTitleTokens(std::string text, const std::string& soft) {
  text = ReplaceAll(text, "<TITLE>", GameString(GISTR_Title));
  text = ReplaceAll(text, "<TITLE_PLUS>", GameString(GISTR_TitlePlus));
  return ReplaceAll(text, "<SOFT>", soft);
}

std::string TitleTemplate() {
  std::string text = GameString(GISTR_TitleTemplate);
  return text.empty() ? TranslateText("<TITLE><TITLE_PLUS>　 <SOFT>　 F4:画面変更 / F8:情報変更") : text;
}

// Four marks for steps 0 to 4: step 3 gives three filled and one empty. A negative step counts as
// 0, so the second loop never adds more than four.
std::string Gauge(int filled) {
  std::string gauge;
  for (int i = 0; i < filled; ++i) gauge += TranslateText("■ ");
  for (int i = std::max(filled, 0); i < 4; ++i) gauge += TranslateText("□ ");
  return gauge;
}

void ShowGameTitle() {
  std::string text = FillTitleTokens(TitleTemplate(), SoftMark());
  // The override is taken whole, after the tokens were filled, so tokens in it stay as written.
  if (!GameSystem.windowTitleOverride.empty()) text = GameSystem.windowTitleOverride;
  SetWindowTitle(text.c_str());
}

std::string FrameRateModeText(const char* noSkip, const char* skip2, const char* skip3) {
  return FrameRateMode == 0 ? noSkip : FrameRateMode == 1 ? skip2 : skip3;
}

// The test-play line: the slowest recent update with a bar, the draw time,
// the frame rates, the mouse, the live images and the busiest recent frame.
void ShowTimingLine() {
  int64_t slowest = 0;
  for (int64_t t : GameSystem.frame.startRing) slowest = std::max(slowest, t);
  char updateText[64];
  std::snprintf(updateText, sizeof updateText, "%" PRId64 ".%" PRId64 "ms", slowest / 1000, (slowest % 1000) / 100);
  std::string withBar = updateText;
  int marks = 0;
  // Marks get sparser as the time grows: one a millisecond for the first 10, then at i = 12, 15,
  // 18, 21 and 24, then at every fifth from 30. A slowest update of 31 ms thus gets 10 + 5 + 1 =
  // 16 marks, and the bar stops at 21 marks, reached at 56 ms.
  for (int64_t i = 0; i < slowest / 1000 && marks < 21; ++i) {
    // The block and star marks have their own texts in each language; the first ten stay "|".
    const char* mark = i < 10    ? "|"
                       : i <= 25 ? (i % 3 == 0 ? TranslateText("■") : nullptr)
                                 : (i % 5 == 0 ? TranslateText("★") : nullptr);
    if (mark != nullptr) {
      withBar += mark;
      ++marks;
    }
  }
  // The ring moves only when this line is built, at every fifth drawn frame, so its five values
  // span about 25 frames.
  g_title.commandRing[g_title.commandRingIndex] = GameSystem.frame.commandCount;
  g_title.commandRingIndex = (g_title.commandRingIndex + 1) % 5;
  int busiest = *std::max_element(std::begin(g_title.commandRing), std::end(g_title.commandRing));
  if (g_title.commandRing[0] < 0) busiest = 0;
  const std::string skip = FrameRateModeText("NoSkip", "Skipx2", "Skipx3");
  // A window scale below 2 counts as 1, which also keeps the mouse divisions below from dividing
  // by 0.
  const int scale = WindowScale >= 2 ? WindowScale : 1;
  const KitMouseState& mouse = KitInput().mouse;
  const int64_t draw = GameSystem.frame.drawDuration;
  char line[256];
  std::snprintf(line, sizeof line,
                TranslateText("FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s"),
                g_title.drawnPerSecond, static_cast<long long>(draw / 1000), static_cast<long long>((draw % 1000) / 100),
                skip.c_str(), CountFrame(0), mouse.x / scale, mouse.y / scale, CountLiveImages(), busiest / 1000,
                (busiest % 1000) / 100, withBar.c_str());
  SetWindowTitle(line);
}

// Outside test play: the frame rates and the speed mode, written only when one changed.
void ShowFrameRateLine(int mode) {
  const int internal = CountFrame(0);
  // The mode is compared too: another mode has put its own text in the title, so coming back with
  // the same rates must still write the line. previousMode is still that of the last frame here,
  // as the caller stores it at its end.
  if (mode == g_title.previousMode && g_title.drawnPerSecond == g_title.shownDrawn &&
      internal == g_title.shownInternal && FrameRateMode == g_title.shownRateMode) {
    return;
  }
  const std::string modeText = FrameRateModeText(TranslateText("高スペック用/なめらか"),
                                                 TranslateText("中スペック用/ノーマル"),
                                                 TranslateText("低スペック用/ガクガク"));
  const std::string keyText = GameInfo.Byte(GIB_KeyFrameRate) >= 1 ? TranslateText("(F5で変更)") : "";
  char line[512];
  if (GameSystem.cursor.confinementAllowed == 1) {
    std::snprintf(line, sizeof line, TranslateText("[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更 / F9:カーソルロック[%s]"),
                  g_title.drawnPerSecond, internal, modeText.c_str(), keyText.c_str(),
                  GameSystem.cursor.confinementOn == 1 ? "ON" : "OFF");
  } else {
    std::snprintf(line, sizeof line, TranslateText("[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更"),
                  g_title.drawnPerSecond, internal, modeText.c_str(), keyText.c_str());
  }
  SetWindowTitle(line);
  g_title.shownDrawn = g_title.drawnPerSecond;
  g_title.shownInternal = internal;
  g_title.shownRateMode = FrameRateMode;
}

void CountDrawnFrame() {
  const int now = GetTickMs();
  // Without a mark taken on the first call, secondMark would still be 0 and a large tick value
  // would close the first period at once.
  if (!g_title.markTaken) {
    g_title.secondMark = now;
    g_title.markTaken = true;
  }
  ++g_title.drawnCounter;
  // The count is published as it stands, not scaled to the exact time: at 16 ms a frame a period
  // closes after 63 frames, at 1008 ms, and shows 63.
  if (now - g_title.secondMark >= 1000) {
    g_title.drawnPerSecond = g_title.drawnCounter;
    g_title.drawnCounter = 0;
    g_title.secondMark = now;
  }
}

}  // namespace

void UpdateWindowTitle(int step) {
  if (step == -1) {
    const std::string text = FillTitleTokens(TitleTemplate(), "");
    SetWindowTitle(text.c_str());
    return;
  }
  const std::string soft = SoftMark();
  std::string text = FillTitleTokens(GameString(GISTR_StartupTitleTemplate), soft);
  if (FindTokenInText(text, "<GUAGE>", 0) >= 0) g_title.gaugeShown = true;
  if (text.empty()) {
    text = std::string(TranslateText("起動中です、初期化処理を行っています")) + " <GUAGE>" + "  <SOFT>";
    g_title.gaugeShown = true;
  }
  // The built-in text is put together after FillTitleTokens ran, so its software token still has
  // to be filled here.
  if (g_title.gaugeShown) text = ReplaceAll(ReplaceAll(text, "<GUAGE>", Gauge(step)), "<SOFT>", soft);
  SetWindowTitle(text.c_str());
  PumpWindowMessages();
}

namespace {

// The play time of a running replay, at 60 frames a second.
void DrawReplayClock() {
  if (!GameReplay.playing) return;
  // 216000 is an hour of frames and 3600 a minute: 220000 frames show as 01:01:06.
  const uint32_t n = static_cast<uint32_t>(GameReplay.framesPlayed);
  DrawFormattedText(530, 460, PackColor(235, 235, 255), "%.2i:%.2i:%.2i", static_cast<int>(n / 216000),
                    static_cast<int>((n % 216000) / 3600), static_cast<int>((n % 3600) / 60));
}

}  // namespace

void UpdateTitleAndFpsText() {
  CountDrawnFrame();
  DrawReplayClock();
  int mode = GameSystem.debugInfoMode;
  // previousMode starts as 0, so a plain 0 on the first frame would leave the start-up text
  // standing; EnterTitlePoint sets -10 outside test play to have the title written.
  if (mode == kInfoRebuildTitle || (mode == kInfoTitle && g_title.previousMode != kInfoTitle)) {
    ShowGameTitle();
    mode = kInfoTitle;
  } else if ((mode == kInfoFrameRate || mode == kInfoAskFrameRate) && TestPlayMode != 0) {
    mode = kInfoFrameRate;
    // drawnCounter goes back to 0 when a second closes, so the new rate is shown in that same
    // frame.
    if (g_title.drawnCounter % 5 == 0) ShowTimingLine();
  } else if (mode == kInfoFrameRate || mode == kInfoAskFrameRate) {
    ShowFrameRateLine(mode);
  }
  if (TestPlayMode != 0 && GameInput.functionHeld[8]) DrawDebugDataOverlay();
  // Storing the mode back drops a served -10, so the title is not written again on each frame.
  GameSystem.debugInfoMode = mode;
  GameScreen.drawFps = g_title.drawnPerSecond;
  g_title.previousMode = mode;
}

void ResetWindowTitleState() { g_title = TitleState{}; }

bool WindowTitleStateIsFresh() { return g_title == TitleState{}; }
