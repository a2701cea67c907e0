/*
 * Lists variables as text rows over a dimmed frozen frame and turns the pages on decide or the
 * left button. ShowVariableViewer takes the frame once and runs one ViewerPass after another on
 * it; a pass walks the normal, string, system number and system string sections in that order,
 * breaking columns and pages as it goes. Each wait pumps the window messages itself, and a closed
 * window ends the viewer through false results. The horizontal offset and the held-frame count
 * live outside the pass and carry over into the next run unless that run resets them.
 */
#include "shell/variable_viewer.h"
#include "shell/variable_viewer_for_tests.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_font.h"
#include "shell/overlay_colours.h"
#include "shell/overlay_frame.h"
#include "shell/overlay_text.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kColumnWidth = 320;
constexpr int kRowHeight = 10;
// String values show this many bytes at most.
constexpr size_t kStringBytes = 32;
// Frames decide must be held before it pages on by itself.
constexpr int kViewerHoldFrames = 30;
constexpr int kVariableArrays = 10;

int g_offset = 0;
int g_heldFrames = 0;

int RecordCount(int type) { return std::max(0, SystemDatabase.GetRecordCount(type)); }
std::string RecordName(int type, int row) { return SystemDatabase.GetRecordName(type, row); }

// Counts the rows a pass will draw, headings left out, as the full length of the scroll bar. The
// record counts are added in 64 bits and capped, since their sum can pass what an int holds.
int TotalRows() {
  int64_t rows = 0;
  for (int l = 0; l < kVariableArrays; ++l) rows += RecordCount(14 + l);
  rows += RecordCount(4) + RecordCount(6) + RecordCount(5);
  return static_cast<int>(std::min<int64_t>(rows, INT32_MAX));
}

// Until decide or the left button is pressed, or held past 30 frames. False
// when the window was closed.
bool WaitForNextStep() {
  Game_Input& in = GameInput;
  for (;;) {
    if (PumpWindowMessages() != 0) {
      GameSystem.gameState = -1;
      return false;
    }
    in.Sample();
    if (in.decidePressed || in.mouseLeftPressed) return true;
    if (in.decideHeld || in.mouseLeft) {
      // The count is not set back on return: the 31st held sample turns the page, and from then on
      // each further wait ends at its first held sample until the button is let go.
      if (++g_heldFrames > kViewerHoldFrames) return true;
    } else {
      g_heldFrames = 0;
    }
    WaitMs(16);
  }
}

class ViewerPass {
 public:
  explicit ViewerPass(const FrozenFrame& frame) : frame_(frame) {
    const int scale = std::max(1, WindowScale);
    const int w = ScreenPixelWidth / scale * scale;
    // The width at which a page is full, in whole columns and at least one. The spare 20 pixels
    // let a slightly narrow screen keep its last column: at scale 1, a width of 620 gives 640 /
    // 320 = 2 columns and 619 only 1.
    limit_ = std::max(kColumnWidth, ((w + 20) / kColumnWidth) * kColumnWidth);
    total_ = TotalRows();
  }

  // False when the window was closed.
  bool Run() {
    frame_.DrawDimmed(190);
    const Game_Interpreter& main = MainInterpreter();
    DrawFormattedText(-g_offset, 0, kWhite, TranslateText("Ev%d CommonEv%d %d行"), main.mapEventId,
                      main.commonEventId, main.line);
    x_ = 0;
    y_ = 10;
    if (ScreenPixelHeight - 8 <= 10) {
      x_ = kColumnWidth;
      y_ = 0;
    }
    if (!NormalVariables() || !StringSection(4, "■文字列変数---", 3000000, "●S%.2i:%s(%s)")) return false;
    if (!NumberSection(6, "■ｼｽﾃﾑ変数-----", 9000000, "★Sys%.2i:%5d(%s)")) return false;
    if (!StringSection(5, "■ｼｽﾃﾑ文字列(読み取り専用)---", 9900000, "※SysS%.2i:%s(%s)")) return false;
    ShowPage();
    return WaitForNextStep();
  }

  int LastColumnX() const { return lastColumnX_; }
  int Limit() const { return limit_; }

 private:
  void Heading(const char* text, bool first) {
    if (!first && y_ >= ScreenPixelHeight - 8) {
      y_ = 0;
      x_ += kColumnWidth;
    }
    DrawFormattedText(x_ - g_offset, y_, kYellow, "%s", TranslateText(text));
    y_ += kRowHeight;
  }

  // Moves to the next column or page when the row would not fit.
  bool BeforeRow() {
    // The column test comes first because it can push x_ to the limit and so cause the page
    // change. On a 640 by 480 screen rows are drawn up to y 450; a row due at 460 in the second
    // column moves to x 640, y 0, which shows the page and goes on at x 0.
    if (y_ >= ScreenPixelHeight - 28) {
      y_ = 0;
      x_ += kColumnWidth;
    }
    if (x_ >= limit_) {
      ShowPage();
      if (!WaitForNextStep()) return false;
      pageStart_ = rowsDrawn_;
      frame_.DrawDimmed(190);
      x_ = 0;
    }
    lastColumnX_ = x_;
    return true;
  }

  void RowDone() {
    y_ += kRowHeight;
    ++rowsDrawn_;
  }

  bool NormalVariables() {
    Heading("■通常変数-----", true);
    for (int l = 0; l < kVariableArrays; ++l) {
      for (int n = 0; n < RecordCount(14 + l); ++n) {
        if (!BeforeRow()) return false;
        // Array 3, row 12 has the ID 2000000 + 300000 + 12 = 2300012.
        const int32_t id = 2000000 + 100000 * l + n;
        DrawFormattedText(x_ - g_offset, y_, kWhite, TranslateText("■V%d-%.2i:%5d(%s)"), l, n,
                          GameVariables.GetNumber(id), RecordName(14 + l, n).c_str());
        RowDone();
      }
    }
    return true;
  }

  bool NumberSection(int type, const char* heading, int32_t base, const char* format) {
    Heading(heading, false);
    for (int n = 0; n < RecordCount(type); ++n) {
      if (!BeforeRow()) return false;
      DrawFormattedText(x_ - g_offset, y_, kWhite, TranslateText(format), n, GameVariables.GetNumber(base + n),
                        RecordName(type, n).c_str());
      RowDone();
    }
    return true;
  }

  bool StringSection(int type, const char* heading, int32_t base, const char* format) {
    Heading(heading, false);
    for (int n = 0; n < RecordCount(type); ++n) {
      if (!BeforeRow()) return false;
      const std::string value = CutOnTokenBoundary(GameVariables.GetString(base + n), kStringBytes);
      DrawFormattedText(x_ - g_offset, y_, kWhite, TranslateText(format), n, value.c_str(),
                        RecordName(type, n).c_str());
      RowDone();
    }
    return true;
  }

  void ShowPage() {
    {
      // The inner block ends the life of `kept` before the frame is presented.
      ScopedDrawState kept;
      SetDrawBlend(1, 190);
      DrawPageScrollBar(pageStart_, rowsDrawn_, total_);
    }
    PresentFrame();
  }

  // Held by reference: the frame in ShowVariableViewer must outlive the pass.
  const FrozenFrame& frame_;
  int limit_ = kColumnWidth;
  int total_ = 0;
  int x_ = 0, y_ = 0;
  int rowsDrawn_ = 0, pageStart_ = 0;
  int lastColumnX_ = 0;
};

}  // namespace

void DrawPageScrollBar(int first, int last, int total) {
  const int bottom = ScreenPixelHeight;
  DrawRectangle(5, bottom - 10, ScreenPixelWidth - 5, bottom, PackColor(225, 225, 255), 0);
  // With no rows at all there is nothing to show a share of.
  if (total <= 0) return;
  const int64_t span = ScreenPixelWidth - 10;
  // The products are worked out in 64 bits. At width 640, rows 100 to 200 of 400 give 5 + 157 =
  // 162 and 5 + 315 = 320.
  DrawRectangle(static_cast<int>(5 + first * span / total), bottom - 10, static_cast<int>(5 + last * span / total),
                bottom, PackColor(125, 125, 255), 1);
}

void ShowVariableViewer(bool resetOffset) {
  if (TestPlayMode != 1) return;
  if (resetOffset) {
    g_offset = 0;
    g_heldFrames = 0;
  }
  SetDrawTarget(KIT_BACK_SCREEN);
  const FrozenFrame frame;
  for (;;) {
    ViewerPass pass(frame);
    if (!pass.Run()) return;
    // Columns beyond the screen come into view with a larger offset.
    if (g_offset > pass.LastColumnX() - ScreenPixelHeight) return;
    g_offset = std::min(pass.LastColumnX() + 6 * ChipSize * WindowScale, pass.Limit() + g_offset);
  }
}

int VariableViewerOffset() { return g_offset; }
int VariableViewerHeldFrames() { return g_heldFrames; }

void ResetVariableViewer() {
  g_offset = 0;
  g_heldFrames = 0;
}
