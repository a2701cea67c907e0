// The move and erase commands of a picture: new targets reached over a
// number of frames from the values shown at the moment the command runs.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "interpreter/debug_text.h"
#include "messages/messages.h"
#include "presentation/int_clamp.h"
#include "presentation/picture.h"

namespace {

// The row in delayedNumberRows starts with the delay and the kind. Both lists grow by one entry
// per command, so lists of equal length keep a command's numbers and texts at the same index.
void Queue(Game_Picture& p, std::vector<int32_t> row, int32_t watchKind) {
  p.delayedNumberRows.push_back(std::move(row));
  p.delayedTextRows.push_back(PictureDelayedTextRow(p, "", watchKind));
}

// Anchor factors (fx, fy) of anchors 0 to 6.
constexpr double kAnchorFactor[7][2] = {{0, 0}, {0.5, 0.5}, {0, 1}, {1, 0}, {1, 1}, {0.5, 0}, {0.5, 1}};

void AnchorFactors(int32_t a, double* fx, double* fy) {
  // An anchor outside 0 to 6 counts as 0, the top left corner, so the table is not read out of
  // bounds.
  const size_t i = a >= 0 && a < 7 ? static_cast<size_t>(a) : 0;
  *fx = kAnchorFactor[i][0];
  *fy = kAnchorFactor[i][1];
}

}  // namespace

std::vector<std::string> PictureDelayedTextRow(const Game_Picture& p, std::string text, int32_t watchKind) {
  std::vector<std::string> row{std::move(text)};
  // The watch text is a second entry only in test play with the debug window open, so a row holds
  // one or two entries.
  if (TestPlayMode == 1 && DebugWindowOpen) row.push_back(LogPictureWatch(p, watchKind));
  return row;
}

void Game_Picture::TakeMoveStarts() {
  const int32_t r = framesRemaining, l = std::max(transitionLength, 1);
  // Computed before the call below, which can replace the start values it is interpolated from.
  const int32_t opacityShown = InterpolateInt(opacityTarget, opacityStart, r, l);
  TakeCurrentValuesAsStarts(freeTransform);
  // A finished move starts every value from its target, the position of a
  // free-transformed picture too (a show leaves that to its corners).
  if (r <= 0) {
    xStart = xTarget;
    yStart = yTarget;
  }
  // A free-transformed picture keeps its opacity start in a running move.
  if (r > 0 && !freeTransform) opacityStart = opacityShown;
  // The start side now hangs from the same anchor as the target side; CurrentRectangle places the
  // two with separate anchors.
  transitionAnchor = anchor;
}

void Game_Picture::SetMoveTargets(int32_t pattern, int32_t opacity, int32_t blend, int32_t zoomX, int32_t zoomY,
                                  int32_t angle, int32_t colour) {
  SetCommonTargets(pattern, opacity, blend, colour);
  // The zoom changes as a pair: 200 for X with PICTURE_KEEP_VALUE for Y changes neither.
  if (zoomX != PICTURE_KEEP_VALUE && zoomY != PICTURE_KEEP_VALUE) {
    zoomXTarget = zoomX;
    zoomYTarget = zoomY;
  }
  if (angle != PICTURE_KEEP_VALUE) angleTarget = angle;
  // Only the size: the reveal goes on at the speed its show set.
  if (stringPicture) text.Measure(&patternWidth, &patternHeight);
}

bool Game_Picture::PatternTargetFits() {
  // The highest number accepted equals the pattern count: with 4 patterns, 4 passes and 5 is
  // reported. Negative targets count as 0 here. Texts, frames, shapes and pictures without
  // patterns are not checked.
  if (stringPicture || frameOrShape || patterns.empty() ||
      patterns.size() >= static_cast<size_t>(std::max(patternTarget, 0)))
    return true;
  ShowErrorOverlay(1,
                   FormatReportLine(TranslateText("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"), id,
                                    patternTarget, static_cast<int>(patterns.size())),
                   TranslateText("※ディレイが設定されていた場合は、↓の位置とは異なります"), ErrorLocation());
  return false;
}

void Game_Picture::Move(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blend, int32_t duration,
                        int32_t zoomX, int32_t zoomY, int32_t angle, int32_t colour, int32_t delay, bool relative) {
  // A delayed move leaves the current transition alone; its start values are taken when it runs,
  // not when it is queued.
  if (delay >= 1) {
    Queue(*this,
          {delay, PICTURE_KIND_MOVE, x, y, pattern, opacity, blend, duration, zoomX, zoomY, angle, colour,
           relative ? 1 : 0},
          1);
    return;
  }
  StepElapsed();
  TakeMoveStarts();
  if (!freeTransform) {
    // A relative move counts from the position just taken as the start, not from the old target:
    // halfway from 0 to 100, a move by 30 aims at 80, not at 130.
    xTarget = relative ? xStart + x : x;
    yTarget = relative ? yStart + y : y;
  } else {
    // All four corners shift by the same amount, so the shape is kept. An absolute position is
    // where the mean of the corners goes: corner x values 10, 50, 10, 50 have the mean 30, so x =
    // 100 shifts each by 70.
    double dx = x, dy = y;
    if (!relative) {
      const double sumX = cornerXStart[0] + cornerXStart[1] + cornerXStart[2] + cornerXStart[3];
      const double sumY = cornerYStart[0] + cornerYStart[1] + cornerYStart[2] + cornerYStart[3];
      dx = x - static_cast<double>(PictureTrunc(sumX * 0.25));
      dy = y - static_cast<double>(PictureTrunc(sumY * 0.25));
    }
    for (size_t i = 0; i < 4; ++i) {
      cornerXTarget[i] = cornerXStart[i] + dx;
      cornerYTarget[i] = cornerYStart[i] + dy;
    }
  }
  SetMoveTargets(pattern, opacity, blend, zoomX, zoomY, angle, colour);
  if (!PatternTargetFits()) return;
  // Set last, because TakeMoveStarts needs the old counts to work out the values shown now.
  framesRemaining = transitionLength = duration;
}

void Game_Picture::CurrentRectangle(int32_t* l, int32_t* t, int32_t* r, int32_t* b) const {
  // At window scale 1 the half pixel rounds positive right and bottom edges to the nearest pixel:
  // 30.6 gives 31, not 30. Left and top are truncated without it.
  const double e = WindowScale == 1 ? 0.5 : 0.0;
  double fx, fy;
  AnchorFactors(anchor, &fx, &fy);
  // The anchor's share of the zoomed size is taken off the position: x 100, width 64, zoom 200 and
  // factor 0.5 give 100 - 64 = 36.
  double left = xTarget - fx * patternWidth * zoomXTarget / 100;
  double top = yTarget - fy * patternHeight * zoomYTarget / 100;
  double zx = zoomXTarget, zy = zoomYTarget;
  if (framesRemaining != -1) {
    double sfx, sfy;
    AnchorFactors(transitionAnchor, &sfx, &sfy);
    const double startLeft = xStart - sfx * previousPatternWidth * zoomXStart / 100;
    const double startTop = yStart - sfy * previousPatternHeight * zoomYStart / 100;
    // f runs from 1 at the start of the transition to 0 at its end: from edge 0 to edge 100 with 3
    // of 4 frames left, f is 0.75 and the edge is at 25.
    const double f = static_cast<double>(framesRemaining) / std::max(1, transitionLength);
    left += (startLeft - left) * f;
    top += (startTop - top) * f;
    zx += (zoomXStart - zx) * f;
    zy += (zoomYStart - zy) * f;
  }
  *l = PictureTrunc(left);
  *t = PictureTrunc(top);
  *r = PictureTrunc(left + patternWidth * zx / 100 + e);
  *b = PictureTrunc(top + patternHeight * zy / 100 + e);
}

void Game_Picture::MoveFreeTransform(const std::array<int32_t, 8>& c, int32_t pattern, int32_t opacity,
                                     int32_t blend, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle,
                                     int32_t colour, int32_t delay, bool relative) {
  if (delay >= 1) {
    std::vector<int32_t> row{delay, PICTURE_KIND_MOVE_CORNERS};
    row.insert(row.end(), c.begin(), c.end());
    // After the corners come the same values in the same order as in the row that Move queues.
    for (int32_t v : {pattern, opacity, blend, duration, zoomX, zoomY, angle, colour, relative ? 1 : 0})
      row.push_back(v);
    Queue(*this, std::move(row), 1);
    return;
  }
  if (stringPicture || frameOrShape) {
    // Texts, frames and shapes are moved as a whole, with the first corner as their position.
    Move(c[0], c[1], pattern, opacity, blend, duration, zoomX, zoomY, angle, colour, 0, relative);
    return;
  }
  const bool wasFree = freeTransform;
  if (!freeTransform) {
    int32_t l, t, r, b;
    CurrentRectangle(&l, &t, &r, &b);
    // An ordinary picture gets the corners of the rectangle it shows now, in the order top left,
    // top right, bottom left, bottom right. Start and target are equal, so the frames left of an
    // old transition do not shift them.
    cornerXTarget = {static_cast<double>(l), static_cast<double>(r), static_cast<double>(l), static_cast<double>(r)};
    cornerYTarget = {static_cast<double>(t), static_cast<double>(t), static_cast<double>(b), static_cast<double>(b)};
    cornerXStart = cornerXTarget;
    cornerYStart = cornerYTarget;
  }
  // The starts are taken as for a free-transformed picture.
  freeTransform = true;
  StepElapsed();
  TakeMoveStarts();
  // Restored until the pattern check has passed, so a refused move does not turn an ordinary
  // picture into a free-transformed one.
  freeTransform = wasFree;
  for (size_t i = 0; i < 4; ++i) {
    // The corners come as x, y pairs: corner 2 reads c[4] and c[5].
    cornerXTarget[i] = (relative ? cornerXStart[i] : 0.0) + c[2 * i];
    cornerYTarget[i] = (relative ? cornerYStart[i] : 0.0) + c[2 * i + 1];
  }
  SetMoveTargets(pattern, opacity, blend, zoomX, zoomY, angle, colour);
  if (!PatternTargetFits()) return;
  framesRemaining = transitionLength = duration;
  freeTransform = true;
}

void Game_Picture::Erase(int32_t duration, int32_t delay, int32_t colour) {
  if (delay >= 1) {
    Queue(*this, {delay, PICTURE_KIND_ERASE, duration, colour}, 2);
    return;
  }
  // A second erase does not restart the countdown of the first.
  if (erasing) return;
  framesRemaining = transitionLength = duration;
  colourStart = colourTarget;
  // With the keep bit set, start and target stay equal and the colour does not change during the
  // erase.
  if ((colour & PICTURE_KEEP_COLOUR) == 0) colourTarget = PictureColourOffsets(colour);
  erasing = true;
  // Without a duration the erase is complete at once. The record stays in the list, so a caller
  // walking the list, such as CopyPictureRange, keeps its position.
  if (duration <= 0) {
    DropFilterCopy();
    erased = true;
    handle = 0;
    previousHandle = 0;
  }
}
