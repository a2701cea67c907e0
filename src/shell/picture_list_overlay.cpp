/*
 * Shows a paged list of the game's pictures over a frozen copy of the frame and holds the caller
 * until it is closed. ShowPictureListOverlay fixes the layout, filter and mouse position in a
 * ListRun, counts the matching pictures, then alternates between DrawPage and ReadStep. A page's
 * start is found by walking the list anew, so counting, paging and drawing must share
 * PassesFilter. Only the page number outlives a call.
 */
#include "shell/picture_list_overlay.h"
#include "shell/picture_list_overlay_for_tests.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "gamedata/startup_values.h"
#include "gamedata/text_helpers.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/int32_range.h"
#include "platform/kit.h"
#include "platform/kit_font.h"
#include "presentation/picture.h"
#include "presentation/picture_list.h"
#include "presentation/token_conversions.h"
#include "shell/overlay_colours.h"
#include "shell/overlay_frame.h"
#include "shell/overlay_text.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

namespace {

// Source texts longer than this are cut (on a character and token boundary).
constexpr size_t kSourceBytes = 150;
// Frames a held key or button waits before it pages on.
constexpr int kHoldFrames = 13;
// Key codes of the two Ctrl keys.
constexpr int kLeftCtrl = 0x1D, kRightCtrl = 0x9D;

const uint32_t kGrey = PackColor(220, 220, 220);

// Counts from 0. It is kept for the next opening unless the list was closed with the decide key or
// left button, which puts it back to 0.
int g_rememberedPage = 0;

// Everything here but the page is settled at opening and holds until the list closes.
struct ListRun {
  PictureListLayout layout;
  bool filter = false;
  int mouseX = 0, mouseY = 0;
  int count = 0;  // pictures listed in all
  int page = 0;
};

// Under the mouse as it was when the list opened.
bool PassesFilter(Game_Picture& p, const ListRun& run) {
  if (!run.filter) return true;
  // GetProperty takes no position, so the opening position is lent to GameInput for the call and
  // the live one put back. Testing the live position would let the set of listed pictures change
  // between pages.
  Game_Input& in = GameInput;
  const int x = in.mouseX, y = in.mouseY;
  in.mouseX = run.mouseX;
  in.mouseY = run.mouseY;
  const bool under = p.GetProperty(8) == 1;
  in.mouseX = x;
  in.mouseY = y;
  return under;
}

int CountListed(const ListRun& run) {
  int n = 0;
  for (Game_Picture& p : GamePictureList.pictures) n += PassesFilter(p, run) ? 1 : 0;
  return n;
}

size_t FirstIndexOfPage(const ListRun& run) {
  auto& pictures = GamePictureList.pictures;
  // The number of listed pictures on earlier pages, in 64 bits so that the product cannot
  // overflow.
  const int64_t skip = int64_t{run.page} * run.layout.perPage;
  if (!run.filter) return static_cast<size_t>(std::min<int64_t>(skip, static_cast<int64_t>(pictures.size())));
  // Stops just behind the last picture to skip. The index may point at one that fails the filter,
  // which DrawPage passes over, or at the end of the list.
  int64_t passed = 0;
  size_t i = 0;
  for (; i < pictures.size() && passed < skip; ++i) passed += PassesFilter(pictures[i], run) ? 1 : 0;
  return i;
}

const char* AnchorName(int anchor) {
  static const char* const kNames[] = {"左上", "中心", "左下", "右上", "右下", "中央上", "中央下"};
  // The names stand in the order of the anchor numbers 0 to 6; any other number gives an empty
  // label.
  return anchor >= 0 && anchor < 7 ? TranslateText(kNames[anchor]) : "";
}

int ShownCoordinate(double target, double start, const Game_Picture& p, int mapDisplay, int offset) {
  // The map scroll is taken off in whole steps of four, so a display position of 403 subtracts
  // 100. The fraction is cut only after the offset is added.
  double v = MovingDouble(target, start, p.framesRemaining, p.transitionLength);
  if (p.scrollLinked) v -= mapDisplay / 4;
  return PictureTrunc(v + offset);
}

void DrawPlainLine1(const Game_Picture& p, int y) {
  const int x = ShownCoordinate(p.xTarget, p.xStart, p, GameMap.displayX, p.loopOffsetX);
  const int yv = ShownCoordinate(p.yTarget, p.yStart, p, GameMap.displayY, p.loopOffsetY);
  // Windows and shapes have their size worked out from the target zoom, so 320 columns at 50 show
  // as 160 even while the zoom is still moving. Other pictures show their pattern size.
  const int w = p.frameOrShape ? PictureTrunc(p.columns * p.zoomXTarget / 100) : p.patternWidth;
  const int h = p.frameOrShape ? PictureTrunc(p.rows * p.zoomYTarget / 100) : p.patternHeight;
  const char* label = p.stringPicture ? "文字列:" : p.frameOrShape ? "ウィンドウ:" : "ファイル:";
  DrawFormattedText(0, y, kWhite, TranslateText("■ID: %d / X:%d Y:%d [%s] サイズ=X:%d Y:%d / %s%s"), p.id, x, yv,
                    AnchorName(p.anchor), w, h, TranslateText(label), PictureSourceText(p).c_str());
}

int ThumbnailLeft() { return ScreenPixelWidth > 800 ? 630 : 500; }

void DrawPlainThumbnail(const Game_Picture& p, int y, int s) {
  const int x0 = ThumbnailLeft();
  // The thumbnail is 30 pixels high and keeps the screen's proportions: 640 by 480 gives a width
  // of 40.
  const int64_t width = int64_t{30} * ScreenPixelWidth / std::max(1, ScreenPixelHeight);
  DrawRectangle(x0 - 1, y - 1, static_cast<int>(x0 + width + 1), y + 31, PackColor(155, 155, 155), 0);
  const PictureDrawnBox& b = p.drawnBox;
  // A box may have its edges swapped, so they are sorted before scaling. It is not clipped to the
  // outline: a picture beyond the screen appears outside the thumbnail.
  const double left = std::min(b.left, b.right) / s, right = std::max(b.left, b.right) / s;
  const double top = std::min(b.top, b.bottom) / s, bottom = std::max(b.top, b.bottom) / s;
  const int l = PictureTrunc(x0 + left), t = PictureTrunc(y + top);
  const int r = PictureTrunc(x0 + 1 + right), bt = PictureTrunc(y + 1 + bottom);
  {
    // Only the fill is translucent; the scope ends before the solid outline is drawn.
    ScopedDrawState kept;
    SetDrawBlend(1, 120);
    DrawRectangle(l, t, r, bt, PackColor(205, 105, 105), 1);
  }
  DrawRectangle(l, t, r, bt, PackColor(255, 105, 105), 0);
}

void DrawFreeTransformEntry(const Game_Picture& p, int y, int s) {
  int cx[4], cy[4];
  // Corners are numbered top left, top right, bottom left, bottom right, as in the text line
  // below.
  for (int k = 0; k < 4; ++k) {
    cx[k] = PictureTrunc(MovingDouble(p.cornerXTarget[k], p.cornerXStart[k], p.framesRemaining, p.transitionLength));
    cy[k] = PictureTrunc(MovingDouble(p.cornerYTarget[k], p.cornerYStart[k], p.framesRemaining, p.transitionLength));
  }
  DrawFormattedText(0, y, kWhite, TranslateText("■ID: %d / 左上[%d,%d] 右上[%d,%d] 左下[%d,%d] 右下[%d,%d] / %s%s"),
                    p.id, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], TranslateText("自由変形:"),
                    p.fileName.c_str());
  DrawRectangle(549, y - 1, 591, y + 31, PackColor(155, 155, 155), 0);
  int tx[4], ty[4];
  for (int k = 0; k < 4; ++k) {
    tx[k] = 550 + cx[k] / s;
    ty[k] = y + cy[k] / s;
  }
  {
    ScopedDrawState kept;
    SetDrawBlend(1, 255);
    // Two triangles sharing the diagonal from corner 1 to corner 2 fill the shape.
    DrawTriangleShape(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2], PackColor(105, 55, 55), 1);
    DrawTriangleShape(tx[3], ty[3], tx[1], ty[1], tx[2], ty[2], PackColor(105, 55, 55), 1);
  }
  // Walks around the edge; plain order 0, 1, 2, 3 would draw the diagonals.
  const int order[5] = {0, 1, 3, 2, 0};
  for (int i = 0; i < 4; ++i)
    DrawLineSegment(tx[order[i]], ty[order[i]], tx[order[i + 1]], ty[order[i + 1]], PackColor(255, 105, 105), 1);
}

int FirstDelay(const Game_Picture& p) {
  // A single row counts as no delay; from two rows on, the first number of the first row is shown.
  if (p.delayedNumberRows.size() <= 1 || p.delayedNumberRows.front().empty()) return 0;
  return p.delayedNumberRows.front().front();
}

void DrawEntry(const Game_Picture& p, int y, const PictureListLayout& layout) {
  // An entry takes four units. With a unit of 10 its text lines stand at 0, 10 and 20, the rule at
  // 34, and the next entry starts at 40.
  const int l = layout.lineUnit;
  if (p.freeTransform) {
    DrawFreeTransformEntry(p, y, layout.thumbnailScale);
  } else {
    DrawPlainLine1(p, y);
    DrawPlainThumbnail(p, y, layout.thumbnailScale);
  }
  const int r = p.framesRemaining, d = p.transitionLength;
  DrawFormattedText(0, y + l, kGrey,
                    TranslateText("　不透明度:%d / 角度:%d / 拡大率 横%d％ 縦%d％ /動作フレーム:残%d(ディレイ:%d)"),
                    MovingInt(p.opacityTarget, p.opacityStart, r, d), MovingInt(p.angleTarget, p.angleStart, r, d),
                    PictureTrunc(MovingDouble(p.zoomXTarget, p.zoomXStart, r, d)),
                    PictureTrunc(MovingDouble(p.zoomYTarget, p.zoomYStart, r, d)), std::max(0, r), FirstDelay(p));
  DrawFormattedText(0, y + 2 * l, kGrey, TranslateText("　最後に[表示]したEv 【%s】 /  最後に[移動]したEv 【%s】"),
                    PictureEventText(p.shownBy, false).c_str(), PictureEventText(p.movedBy, true).c_str());
  const int lineY = y + 3 * l + 4;
  DrawLineSegment(0, lineY, std::min(ScreenPixelWidth - 30, 770), lineY, PackColor(127, 127, 255), 1);
}

void DrawScrollBar(int end, int listed, int n) {
  // At least 1, as an empty list would otherwise divide by zero.
  const int64_t m = std::max(1, n);
  int x1 = 0, span = 0, bottom = 0;
  if (ScreenPixelWidth <= 640) {
    x1 = 620;
    span = 470;
    bottom = 475;
  } else if (ScreenPixelWidth >= 800) {
    x1 = 780;
    span = ScreenPixelHeight - 10;
    bottom = ScreenPixelHeight - 5;
  } else {
    // Widths from 641 to 799 get no bar.
    return;
  }
  ScopedDrawState kept;
  SetDrawBlend(1, 190);
  DrawRectangle(x1, 5, x1 + 16, bottom, PackColor(225, 225, 255), 0);
  // Without the filter, pictures 11 to 20 of 40 on a 640 wide screen fill the bar from y 122 to
  // 240.
  DrawRectangle(x1, static_cast<int>(5 + span * (end - listed) / m), x1 + 16, static_cast<int>(5 + span * end / m),
                PackColor(125, 125, 255), 1);
}

void DrawPage(const ListRun& run, const FrozenFrame& frame) {
  frame.DrawDimmed(190);
  DrawFormattedText(0, 0, kYellow, "%s",
                    TranslateText("■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）"));
  const PictureListLayout& layout = run.layout;
  int y = 2 * layout.lineUnit, listed = 0;
  auto& pictures = GamePictureList.pictures;
  size_t i = FirstIndexOfPage(run);
  for (; i < pictures.size(); ++i) {
    if (!PassesFilter(pictures[i], run)) continue;
    ++listed;
    DrawEntry(pictures[i], y, layout);
    y += 4 * layout.lineUnit;
    if (y >= ScreenPixelHeight - 28) {
      // The break skips the loop's own increment, so the picture just drawn is counted here for
      // the scroll bar.
      ++i;
      break;
    }
  }
  // The last page may be short: with 25 pictures and 11 to a page, page 2 shows 25, not 33.
  const int shownTo = static_cast<int>(std::min<int64_t>(int64_t{run.page + 1} * layout.perPage, run.count));
  DrawFormattedText(0, y, kYellow, TranslateText("■■■■  %d / %d ■■■■"), shownTo, run.count);
  // The bar reads list positions: the last picture examined and how many were listed.
  DrawScrollBar(static_cast<int>(i), listed, run.count);
  PresentFrame();
}

// Close forgets the page; CloseKeepPage and Quit remember it.
enum class Step { Stay, Next, Previous, Close, CloseKeepPage, Quit };

// The page counts from 0, so 22 pictures at 11 to a page have nothing after page 1.
bool HasNextPage(const ListRun& run) { return run.count > int64_t{run.page + 1} * run.layout.perPage; }

// One frame of the input loop.
Step ReadStep(const ListRun& run, int& heldFrames, int& upHeldFrames) {
  if (PumpWindowMessages() != 0) return Step::Quit;
  Game_Input& in = GameInput;
  in.Sample();
  const bool down = in.direction4Repeat == 2 || in.mouseWheel <= -1;
  const bool up = in.direction4Repeat == 8 || in.mouseWheel >= 1;
  // Decide and the left button page on and, on the last page, close the list. Down and the wheel
  // only page on.
  if (in.decidePressed || in.mouseLeftPressed || down) {
    if (HasNextPage(run)) return Step::Next;
    if (!down) return Step::Close;
  }
  if (in.decideHeld || in.mouseLeft || in.direction4 == 2) {
    // The caller zeroes both counters after every page change, so holding a key turns one page per
    // 13 frames.
    if (++heldFrames >= kHoldFrames) {
      if (HasNextPage(run)) return Step::Next;
      if (in.direction4 != 2) return Step::Close;
    }
  } else {
    heldFrames = 0;
  }
  if (up && run.page > 0) return Step::Previous;
  if (in.direction4 == 8) {
    if (++upHeldFrames >= kHoldFrames && run.page > 0) return Step::Previous;
  } else {
    upHeldFrames = 0;
  }
  // Ctrl must be newly pressed, so a key already down does not close the list.
  for (int key : {kLeftCtrl, kRightCtrl})
    if (in.keys[key] && !in.previousKeys[key]) return Step::CloseKeepPage;
  if (in.cancelHeld || in.mouseRight) return Step::CloseKeepPage;
  return Step::Stay;
}

}  // namespace

// Goes in a straight line from start to target as the remaining frames run out; 0 or fewer
// remaining gives the target. From 0 to 255 with 5 of 20 frames left it gives 192, the division
// cutting towards zero. More remaining than the duration overshoots the start, hence the 64-bit
// sum and the saturation.
int MovingInt(int32_t target, int32_t start, int32_t remaining, int32_t duration) {
  const int64_t r = std::max(0, remaining), d = std::max(1, duration);
  const int64_t v = target + (int64_t{start} - target) * r / d;
  return SaturateInt32(v);
}

// The same line without rounding: the example above gives 191.25, and callers cut the result with
// PictureTrunc.
double MovingDouble(double target, double start, int32_t remaining, int32_t duration) {
  const double r = std::max(0, remaining), d = std::max(1, duration);
  return target + (start - target) * r / d;
}

PictureListLayout CurrentPictureListLayout() {
  PictureListLayout layout;
  layout.lineUnit = ChipSize == 16 && WindowScale == 1 ? 9 : 10;
  // 28 pixels are held back for the lines around the entries; 480 pixels with a unit of 10 give 11
  // entries.
  layout.perPage = std::max(1, (ScreenPixelHeight - 28) / (4 * layout.lineUnit));
  // The divisor that brings drawn positions down to thumbnail size: 480 pixels at window scale 1
  // give 16, so the full height takes 30. It never falls below 1, as callers divide by it.
  layout.thumbnailScale = std::max(1, (ScreenPixelHeight / 30) / std::max(1, WindowScale));
  return layout;
}

std::string PictureEventText(const std::array<int32_t, 4>& record, bool moved) {
  std::string text;
  if (record[1] != -1) {
    text += " Map" + std::to_string(record[0]);
    text += (moved ? " MapEv" : " Ev") + std::to_string(record[1]);
  }
  if (record[2] != -1) text += TranslateText(" コモン") + std::to_string(record[2]);
  if (record[3] != -1) text += " / " + std::to_string(record[3]) + TranslateText("行 ");
  return text;
}

std::string PictureSourceText(const Game_Picture& p) {
  if (!p.stringPicture) return p.fileName;
  // Tokens become escape text before the cut, so the limit counts the bytes as displayed and no
  // escape is split. Line breaks are spelled out afterwards, which can take the result past the
  // limit.
  const std::string plain = CutOnTokenBoundary(TokensToEscapeText(StripTextTokens(p.text.sourceText)), kSourceBytes);
  std::string shown;
  for (char c : plain) {
    if (c == '\n')
      shown += "\\n";
    else if (c != '\r')
      shown.push_back(c);
  }
  return shown;
}

int RememberedPictureListPage() { return g_rememberedPage; }

void ShowPictureListOverlay() {
  if (TestPlayMode != 1) return;
  ListRun run;
  run.filter = GameInput.shiftHeld || GameInput.mouseMiddle;
  run.mouseX = GameInput.mouseX;
  run.mouseY = GameInput.mouseY;
  run.layout = CurrentPictureListLayout();
  // Must come before the FrozenFrame, whose constructor copies whatever the current draw target
  // is.
  SetDrawTarget(KIT_BACK_SCREEN);
  FrozenFrame frame;
  run.count = CountListed(run);
  // With 25 pictures at 11 to a page the last page is 2. An empty list is handled apart, since -1
  // divided by a page size of 1 would give page -1.
  const int lastPage = run.count == 0 ? 0 : (run.count - 1) / run.layout.perPage;
  // The list may have become shorter since the page was remembered.
  run.page = std::min(g_rememberedPage, lastPage);
  for (;;) {
    DrawPage(run, frame);
    int heldFrames = 0, upHeldFrames = 0;
    Step step = Step::Stay;
    while ((step = ReadStep(run, heldFrames, upHeldFrames)) == Step::Stay) WaitMs(16);
    if (step == Step::Next) ++run.page;
    if (step == Step::Previous) --run.page;
    if (step == Step::Next || step == Step::Previous) continue;
    // The pump asked to stop, so the game state is set to -1 for the caller to find after the
    // return.
    if (step == Step::Quit) GameSystem.gameState = -1;
    g_rememberedPage = step == Step::Close ? 0 : run.page;
    return;
  }
}

void ResetPictureListOverlay() { g_rememberedPage = 0; }
