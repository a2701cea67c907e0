// The choice window: lays the choice rows out, draws a nine-cell frame and a
// pulsing nine-cell cursor, moves the cursor over the selectable rows and
// delivers the chosen row to the waiting interpreter.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/int32_range.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/owned_image.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/message_windows.h"
#include "presentation/window_cursor.h"
#include "presentation/window_images.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"

// Update runs the window's life: when pending choice text appears it calls Open, which has the
// text laid out and measures it, then Place, which turns the size into a position, and from then
// on TakeInput until Close. Close hands the row, plus 2, to the waiting interpreter and clears the
// pending text so that Update does not open the window again. Draw only shows what Update left in
// row, fade, openDelay and cursorFrame. LoadGraphics has to run before a frame or cursor can
// appear.
Game_ChoiceWindow* ActiveChoiceWindow = nullptr;

namespace {

constexpr int kModernLayoutVersion = 230;
constexpr int kTallerFrameVersion = 228;
constexpr int kOpenDelay = 4;
// Row values that stand for a way of closing rather than a line of text; Close adds 2, so the
// interpreter receives 100, 101 or 102.
constexpr int kLeftKeyRow = 98, kRightKeyRow = 99, kForcedCloseRow = 100;

int Version() { return GameInfo.BehaviourVersion(); }

int ChipIndex() {
  switch (ChipSize) {
    case 16: return 0;
    case 40: return 2;
    case 48: return 3;
    default: return 1;
  }
}

// Older layouts: the frame and cursor edges per chip size 16, 32, 40, 48.
struct OldFrameEdges { int left, right, bottom, bottomFrom228; };
constexpr OldFrameEdges kOldFrame[4] = {{-1, -8, -10, -10}, {0, 3, 2, 2}, {0, 13, 2, 8}, {0, 16, 12, 12}};
struct OldCursorEdges { int left, right, top, bottom; };
constexpr OldCursorEdges kOldCursor[4] = {{6, -15, 7, 9}, {10, -9, 12, 15}, {16, -3, 16, 19}, {15, 2, 19, 22}};

template <typename T>
int ValueOrZeroAt(const std::vector<T>& list, int i) {
  return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : 0;
}

void DeleteAll(std::vector<int32_t>& cells) {
  for (int32_t h : cells)
    if (h != -1) DeleteImage(h);
  cells.clear();
}

// Corners keep their size; the edges and the centre stretch.
// The edges are worked out in 64 bits: a window a script placed far out
// stops at the ends of 32 bits, where it draws nothing on screen.
void DrawNineCells(int64_t l, int64_t t, int64_t r, int64_t b, const std::vector<int32_t>& cells, size_t first,
                   int64_t cw, int64_t ch) {
  if (first + 9 > cells.size()) return;
  const int64_t s = WindowPixelScale();
  auto cell = [&](int k, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    DrawImageStretched(SaturateInt32(x1 * s), SaturateInt32(y1 * s), SaturateInt32(x2 * s), SaturateInt32(y2 * s),
                       cells[first + static_cast<size_t>(k) - 1], 1);
  };
  cell(1, l, t, l + cw, t + ch);
  cell(3, r - cw, t, r, t + ch);
  cell(2, l + cw, t, r - cw, t + ch);
  cell(4, l, t + ch, l + cw, b - ch);
  cell(6, r - cw, t + ch, r, b - ch);
  // With a box of 0, 0, 100, 60 and 8 by 8 cells the centre spans 8, 8 to 92, 52.
  cell(5, l + cw, t + ch, r - cw, b - ch);
  cell(7, l, b - ch, l + cw, b);
  cell(9, r - cw, b - ch, r, b);
  cell(8, l + cw, b - ch, r - cw, b);
}

void ReportCursorPatternCount() {
  ShowErrorOverlay(1, TranslateText("システムデータベース タイプ10「ウィンドウ画像」、データ2の"),
                   TranslateText("選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！"),
                   TranslateText("「縦分割数」を減らしてください。一部環境でゲームが強制終了する可能性があります。"));
}

// A box worked out in 64 bits, each edge stopped at the ends of 32 bits.
void SetBox(int box[4], int64_t l, int64_t t, int64_t r, int64_t b) {
  box[0] = SaturateInt32(l);
  box[1] = SaturateInt32(t);
  box[2] = SaturateInt32(r);
  box[3] = SaturateInt32(b);
}

}  // namespace

Game_ChoiceWindow::Game_ChoiceWindow() { text.choiceMode = 1; }

Game_ChoiceWindow::~Game_ChoiceWindow() { ReleaseGraphics(); }

void Game_ChoiceWindow::ReleaseGraphics() {
  // The whole cursor image is element 0 of the cursor cells.
  cursorLoaded = 0;
  // Only forgotten here: DeleteAll on cursorCells deletes the image itself, and a second delete
  // would hit a dead handle.
  cursorImage = -1;
  DeleteAll(windowCells);
  DeleteAll(cursorCells);
}

// Frame and cursor load independently: a frame that fails to load leaves the cursor usable, and
// the other way round.
void Game_ChoiceWindow::LoadGraphics() {
  ReleaseGraphics();
  const std::string frameName = WindowImageName(1);
  const std::string cursorName = WindowImageName(2);
  cursorPatternCount = WindowImagePatterns(2);
  windowLoaded = 0;
  windowCellWidth = windowCellHeight = 0;
  if (LoadDividedGraphic(3, 3, &windowCells, false, frameName) != -1 && !windowCells.empty()) {
    int w = 0, h = 0;
    GetImageSize(windowCells[0], &w, &h);
    windowLoaded = 1;
    windowCellWidth = w / 3;
    windowCellHeight = h / 3;
  }
  cursorLoaded = 0;
  cursorCellWidth = cursorCellHeight = 0;
  // A pattern count too large for the image derives no cells: no cursor.
  const int64_t rows = 3LL * cursorPatternCount;
  int w = 0, h = 0;
  {
    // Loaded undivided to learn its size before it is cut into rows; the block ends this image's
    // life before the second load.
    const OwnedImage image(LoadDividedGraphic(1, 1, nullptr, false, cursorName));
    if (!image) return;
    GetImageSize(image.get(), &w, &h);
  }
  // Fewer pixel lines than cell rows: 3 patterns need 9 rows, and an image 8 high gives 8 / 9 = 0.
  if (h / rows == 0) {
    ReportCursorPatternCount();
    return;
  }
  cursorImage = LoadDividedGraphic(3, static_cast<int32_t>(rows), &cursorCells, false, cursorName);
  if (cursorImage == -1) return;
  cursorLoaded = 1;
  cursorCellWidth = w / 3;
  cursorCellHeight = static_cast<int>(h / rows);
}

// A line height of 0 marks a row the cursor must skip; indexes outside the laid-out text are not
// selectable either.
bool Game_ChoiceWindow::RowSelectable(int r) const {
  return r >= 0 && static_cast<size_t>(r) < text.lineHeights.size() && text.lineHeights[static_cast<size_t>(r)] != 0;
}

// `step` rows at a time (1 or count - 1), starting with one step from `from`;
// the first step stands when no row is selectable.
int Game_ChoiceWindow::StepToSelectable(int from, int step) const {
  const int count = GameSystem.choice.count;
  // Stepping by count - 1 is stepping back by one: with 4 rows, from 4 (row 0 plus count) it gives
  // (4 + 3) % 4 = 3. count must not be 0.
  const int first = (from + step) % count;
  int r = first;
  for (int i = 0; i < count && !RowSelectable(r); ++i) r = (r + step) % count;
  return RowSelectable(r) ? r : first;
}

void Game_ChoiceWindow::Open() {
  Game_System& sys = GameSystem;
  row = GameScreen.nextChoiceRow;
  GameScreen.nextChoiceRow = 0;
  // In this order a count of 0 gives -1 first and then 0, so row is not negative here.
  if (row >= sys.choice.count) row = sys.choice.count - 1;
  if (row < 0) row = 0;
  if (sys.choice.withMessage) openDelay = GameScreen.messageDisplayWait;
  if (!sys.choice.pendingText.empty()) {
    text.lastSourceText.clear();
    text.sourceText = sys.choice.pendingText;
  }
  const uint8_t instant = text.instant;
  text.instant = 1;
  // This pass has to come before the row tests and the size below, which read the line lists it
  // fills.
  text.Draw(0, 0.0, 1.0, 1.0);
  if (text.lineTops.empty()) {
    // Without lines the choice ends as cancelled; a cancelSetting of -1 reaches the waiter as 1.
    // selected is set here because TakeInput does not run for this choice.
    row = sys.choice.cancelSetting;
    Close();
    sys.choice.selected = row;
    return;
  }
  text.instant = instant;
  const int count = sys.choice.count;
  // Searches forward and wraps: if row 1 of 3 is asked for but not selectable, row 2 is tried,
  // then row 0. With no selectable row the request stands.
  for (int i = 0, r = row; i < count; ++i, r = (r + 1) % count) {
    if (RowSelectable(r)) {
      row = r;
      break;
    }
  }
  int widest = -1;
  for (int w : text.lineWidths) widest = std::max(widest, w);
  const int last = static_cast<int>(text.lineTops.size()) - 1;
  // Tops of 0, 30 and 60 with heights of 24 give a bottom of 84, and 110 with the older padding;
  // from 230 on FrameBox adds the margins instead.
  const int64_t bottom = static_cast<int64_t>(ValueOrZeroAt(text.lineTops, last)) + ValueOrZeroAt(text.lineHeights, last);
  const int pad = Version() >= kModernLayoutVersion ? 0 : 26;
  width = widest + pad;
  height = static_cast<int>(std::clamp<int64_t>(bottom + pad, INT32_MIN, INT32_MAX));
}

void Game_ChoiceWindow::Place() {
  const int s = WindowPixelScale();
  if (GameScreen.showChoiceFrame == 0) {
    frameShown = 0;
    fade = 0;
  } else if (GameScreen.showChoiceFrame == 1) {
    frameShown = 1;
  }
  // A script may place the window anywhere in 32 bits: the sums stop at the ends.
  left = SaturateInt32((GameScreen.choiceX == -1 ? int64_t{ChipSize} * 10 : GameScreen.choiceX) - width / 2);
  // choiceX names the centre but choiceY the top edge; only -1 centres vertically, on 170 / s: at
  // scale 1 a height of 110 gives 170 - 55 = 115.
  top = GameScreen.choiceY == -1 ? 170 / s - height / 2 : GameScreen.choiceY;
  // left and top stay unscaled, as DrawNineCells multiplies by the scale itself; the text origin
  // has to be scaled here.
  if (Version() >= kModernLayoutVersion) {
    text.originX = static_cast<float>(int64_t{left} * s);
    text.originY = static_cast<float>((int64_t{top} + GameScreen.choiceMarginY) * s);
  } else {
    // ChipSize 32 gives 128 / 10 + 2 = 14 in whole numbers.
    const int inset = (4 * ChipSize) / 10 + 2;
    text.originX = static_cast<float>((int64_t{left} + inset) * s);
    text.originY = static_cast<float>((int64_t{top} + inset) * s);
  }
  placed = 1;
}

void Game_ChoiceWindow::FrameBox(int box[4]) const {
  const int64_t l = left, t = top, w = width, h = height;
  if (Version() >= kModernLayoutVersion) {
    const int64_t mx = GameScreen.choiceMarginX;
    // The text starts choiceMarginY below top, so both vertical margins go at the bottom: top 115,
    // height 84 and margin 10 give 115 to 219.
    SetBox(box, l - mx, t, l + w + mx, t + h + 2 * int64_t{GameScreen.choiceMarginY});
    return;
  }
  const OldFrameEdges& e = kOldFrame[ChipIndex()];
  SetBox(box, l + e.left, t, l + w + e.right, t + h + (Version() >= kTallerFrameVersion ? e.bottomFrom228 : e.bottom));
}

bool Game_ChoiceWindow::CursorBox(int r, int box[4]) const {
  if (r < 0 || static_cast<size_t>(r) >= text.lineTops.size() || static_cast<size_t>(r) >= text.lineHeights.size())
    return false;
  const int64_t t = text.lineTops[static_cast<size_t>(r)];
  const int64_t h = text.lineHeights[static_cast<size_t>(r)];
  const int64_t l = left, w = width;
  if (Version() >= kModernLayoutVersion) {
    const int s = WindowPixelScale();
    const int64_t m = std::min(GameScreen.choiceMarginX, 4) / s;
    const int64_t e = 3 / s;
    // At scale 1, top 100, choiceMarginY 8 and a row at 30 of height 24 give base 138 and a box
    // from 135 to 165.
    const int64_t base = int64_t{top} + GameScreen.choiceMarginY + t;
    SetBox(box, l - m, base - e, l + w + m, base + h + e);
    return true;
  }
  const OldCursorEdges& c = kOldCursor[ChipIndex()];
  SetBox(box, l + c.left, top + t + c.top, l + w + c.right, top + t + h + c.bottom);
  return true;
}

void Game_ChoiceWindow::Update() {
  Game_System& sys = GameSystem;
  cursorPhase = (cursorPhase + 3) % 140;
  // A triangle wave: phase 0 gives 255, phase 70 gives 185, and by 139 it is back at 254.
  cursorBrightness = 185 + std::abs(cursorPhase - 70);
  const int64_t cycle = static_cast<int64_t>(kCursorFramesPerPattern) * cursorPatternCount;
  cursorFrame = static_cast<int>((cursorFrame + 1) % cycle);
  // A choice with a message waits until the message is fully shown; one without waits while
  // fullyShown is set. Input is ignored meanwhile, even for an open window.
  if (sys.choice.withMessage != sys.message.fullyShown) {
    sys.choice.selected = -1;
    return;
  }
  if (openDelay > 0) {
    // A delay of 4 takes four updates, or two at full fade (4, 1, -2); it can end below 0, hence
    // the <= 0 test in Draw.
    openDelay -= fade == 255 ? 3 : 1;
    return;
  }
  text.StepReveal();
  // From 0 the frame is solid after four updates: 64, 128, 192, 255.
  fade = placed && frameShown ? std::min(fade + 64, 255) : std::max(fade - 60, 0);
  if (isOpen) {
    TakeInput();
    return;
  }
  if (!sys.choice.pendingText.empty()) {
    // Set before Open, which may replace openDelay or, without lines, Close again. Place comes
    // last because it needs the width and height from Open.
    isOpen = 1;
    sys.message.windowShowing = 1;
    placed = 1;
    openDelay = kOpenDelay;
    Open();
    Place();
    return;
  }
  // Also tidies up after a choice that Open closed at once, since Place still marked it as placed.
  if (placed) {
    placed = 0;
    sys.message.windowShowing = 0;
  }
  sys.choice.selected = -1;
}

void Game_ChoiceWindow::TakeInput() {
  Game_System& sys = GameSystem;
  const Game_Input& in = GameInput;
  if (!text.IsFullyShown()) return;
  if (sys.choice.closeRequest) {
    if (sys.choice.options & 4) row = kForcedCloseRow;
    Close();
    return;
  }
  const int count = sys.choice.count;
  // Without rows there is nothing to step over (the steps divide by the count).
  if (count > 0 && in.direction4Repeat == 8) {
    row = StepToSelectable(row + count, count - 1);
    PlaySystemSe(GameScreen.choiceMoveSe);
  } else if (count > 0 && in.direction4Repeat == 2) {
    row = StepToSelectable(row, 1);
    PlaySystemSe(GameScreen.choiceMoveSe);
  }
  // Every test below runs; only the first close reaches the waiter.
  if (in.gameDecidePressed) {
    Close();
    PlaySystemSe(GameScreen.choiceDecideSe);
  }
  // A cancelSetting of -1 turns cancelling off, for the key here and for the right button below.
  if (sys.choice.cancelSetting != -1 && in.gameCancelPressed) {
    row = sys.choice.cancelSetting;
    Close();
    PlaySystemSe(GameScreen.choiceCancelSe);
  }
  if ((sys.choice.options & 1) && in.left && !in.previousLeft) {
    row = kLeftKeyRow;
    Close();
    PlaySystemSe(GameScreen.choiceCancelSe);
  }
  if ((sys.choice.options & 2) && in.right && !in.previousRight) {
    row = kRightKeyRow;
    Close();
    PlaySystemSe(GameScreen.choiceCancelSe);
  }
  if (GameScreen.mouseInput == 1) {
    for (int i = 0; i < count; ++i) {
      int box[4];
      if (!RowSelectable(i) || !CursorBox(i, box)) continue;
      // Neighbouring cursor boxes can overlap, as they reach beyond their rows; the lower row
      // number wins because the search stops at the first hit.
      if (in.mouseX > box[0] && in.mouseX < box[2] && in.mouseY > box[1] && in.mouseY < box[3]) {
        row = i;
        break;
      }
    }
    if (in.mouseLeftPressed) {
      Close();
      PlaySystemSe(GameScreen.choiceDecideSe);
    }
    if (sys.choice.cancelSetting != -1 && in.mouseRightPressed) {
      row = sys.choice.cancelSetting;
      Close();
      PlaySystemSe(GameScreen.choiceCancelSe);
    }
  }
  sys.choice.selected = row;
}

void Game_ChoiceWindow::Close() {
  Game_System& sys = GameSystem;
  text.sourceText.clear();
  isOpen = 0;
  placed = 0;
  // Row 0 arrives as 2. The result has to go out before SetWaiter(-1) below drops the waiter.
  if (sys.choice.Waited()) sys.choice.DeliverResult(row + 2);
  sys.choice.pendingText.clear();
  sys.choice.SetWaiter(-1, InterpreterRef{});
  sys.message.windowShowing = 0;
  sys.choice.closeRequest = 0;
  sys.message.closeRequest = 0;
  fade = 0;
  sys.message.closeWithChoices = sys.choice.withMessage ? 1 : 0;
}

void Game_ChoiceWindow::DrawFrameAndCursor() {
  ScopedDrawState kept;
  if (fade != 0 && windowLoaded) {
    SetDrawBlend(fade == 255 ? 0 : 1, fade);
    int box[4];
    FrameBox(box);
    DrawNineCells(box[0], box[1], box[2], box[3], windowCells, 1, windowCellWidth, windowCellHeight);
  }
  int box[4];
  // With a frame the cursor waits until the fade is complete; without one it does not depend on
  // the fade.
  if ((frameShown == 0 || fade == 255) && row >= 0 && cursorLoaded && CursorBox(row, box)) {
    SetDrawBlend(GameScreen.choiceCursorMode + 1, cursorBrightness);
    // Pattern 1 starts at element 10, after the whole image and the nine cells of pattern 0.
    const size_t pattern = static_cast<size_t>(cursorFrame / kCursorFramesPerPattern);
    DrawNineCells(box[0], box[1], box[2], box[3], cursorCells, 9 * pattern + 1, cursorCellWidth, cursorCellHeight);
  }
}

void Game_ChoiceWindow::Draw() {
  if (!placed) return;
  DrawFrameAndCursor();
  if (openDelay <= 0) text.Draw(1, 0.0, 1.0, 1.0);
}
