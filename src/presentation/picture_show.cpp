// The show command of image, capture, 3 x 3 frame and shape pictures: the
// graphic is loaded or built, and a transition starts from the values shown
// now toward the new position, zoom, angle, opacity, blend mode and colour.
#include <algorithm>
#include <cmath>
#include <limits>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"
#include "presentation/int_clamp.h"
#include "presentation/picture.h"
#include "presentation/picture_movie.h"
#include "presentation/picture_files.h"
#include "presentation/picture_map_hooks.h"
#include "presentation/picture_names.h"

namespace {

// A channel percentage (0..200 for the colours a game gives) as an offset
// -254..254.
int32_t ColourOffset(int32_t percent) { return static_cast<int32_t>((percent - 100) * 2.55); }

// The value shown now of a transition, at r of l frames.
double Interpolate(double target, double start, int32_t r, int32_t l) { return target + (start - target) * r / l; }

// PictureDivisionRefused calls this in test play only; in a normal run the bad division is raised
// to 1 without a word.
void ReportDivisionBelowOne(int32_t id, int32_t columns, int32_t rows) {
  ShowErrorOverlay(1,
                   FormatReportLine(TranslateText("[ﾃｽﾄ時専用ｴﾗｰ] ﾋﾟｸﾁｬ %d が分割数(ｻｲｽﾞ)0以下です！ > 横%d 縦%d"), id,
                                    columns, rows),
                   TranslateText("ディレイを使用していた場合は↓と位置が変わることがあります"), ErrorLocation());
}

void ReportTooManyImages() {
  ShowErrorOverlay(1,
                   TranslateText("総スプライト数が32000を超えました！　これ以上は正常に表示されません。表示中のピクチャや、"
                                 "ピクチャの分割数を減らしてください"),
                   ErrorLocation(), "");
}

void ReportUnknownShape() {
  ShowErrorOverlay(1, std::string(TranslateText("[ピクチャ表示]対応する図形モードがありません　＞　")) + "FileName",
                   TranslateText("選択例一覧=>[<SQUARE><LINE><TRI-?" "?>(?" "?=UP/DOWN/LEFT/RIGHT) "
                                 "<CIRCLE><GRADX-999-000><GRADY-911-119>]"),
                   ErrorLocation());
}

void ReportPatternTooLarge(int32_t id, int32_t pattern, size_t count) {
  ShowErrorOverlay(1,
                   FormatReportLine(TranslateText("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"), id,
                                    pattern, static_cast<int>(count)),
                   TranslateText("※ディレイが設定されていた場合は、↓の位置とは異なります"), ErrorLocation());
}

}  // namespace

// A true result means the picture must not be shown. A count below 1 is not refused but raised
// through the pointers, so the caller loads with the corrected values: 0 x 4 goes on as 1 x 4.
bool PictureDivisionRefused(int32_t id, int32_t* columns, int32_t* rows) {
  if (*columns < 1 || *rows < 1) {
    if (TestPlayMode == 1) ReportDivisionBelowOne(id, *columns, *rows);
    *columns = std::max(*columns, 1);
    *rows = std::max(*rows, 1);
  }
  // Multiplied in 64 bits, since two large int32 counts from a command could overflow before the
  // limit is tested.
  const int64_t count = static_cast<int64_t>(*columns) * *rows;
  if (count >= PICTURE_MAX_PATTERNS) {
    ShowErrorOverlay(1,
                     FormatReportLine(TranslateText("【エラー】ﾋﾟｸﾁｬ %d の分割数が10000個以上です！ > 横%d 縦%d"), id,
                                      *columns, *rows),
                     TranslateText("このピクチャは表示されません。分割数は1万個以内にしてください！"), ErrorLocation());
    return true;
  }
  // The cells are counted as new images before any is made, so the limit is met before the load
  // starts and not halfway through it.
  if (CountLiveImages() + count >= PICTURE_MAX_LIVE_IMAGES) {
    ReportTooManyImages();
    return true;
  }
  return false;
}

// The sum is made in 64 bits and held at the int32 ends: 2147483647 plus a scroll of 10 stays
// 2147483647 and does not wrap to a negative position.
int32_t PictureOffsetArgument(int32_t v, int32_t d) { return SaturateInt32(static_cast<int64_t>(v) + d); }

// Splits a packed colour into three percentages and turns each into an offset around 100. For
// 13107300 the quotient is 200 and the remainders are 0 and 100, which gives 254, -254 and 0.
std::array<int32_t, 3> PictureColourOffsets(int32_t colour) {
  // Quotient and remainders of the signed value, so a channel outside
  // 0..255 reads as the game's own arithmetic reads it.
  return {ColourOffset(colour / 65536), ColourOffset(colour % 65536 / 256), ColourOffset(colour % 256)};
}

// A linked picture stores its position with the map scroll added, and GetProperty takes the scroll
// off again. This returns the shift a show needs for that: with a scroll of 40, an absolute linked
// show at x 100 is stored as 140.
void PictureScrollLink(bool* linked, int32_t flags, int32_t relative, int32_t* dx, int32_t* dy) {
  int32_t sx = 0, sy = 0;
  PictureMapScrollPixels(&sx, &sy);
  *dx = *dy = 0;
  if (flags & PICTURE_FLAG_SCROLL_LINK) {
    // A relative show of a picture already linked gets no shift: it is added to a start value that
    // contains the scroll, which would then count twice.
    if (relative == 0 || !*linked) {
      *dx = sx;
      *dy = sy;
    }
    *linked = true;
  } else if (*linked) {
    *linked = false;
    // On leaving the link, a relative show builds on a position that still contains the scroll, so
    // it is taken off. An absolute position replaces the old one and needs no change.
    if (relative != 0) {
      *dx = -sx;
      *dy = -sy;
    }
  }
}

bool Game_Picture::ParseShapeKeyword(const std::string& name) {
  const PictureShapeName shape = ParsePictureShapeName(name);
  if (shape.kind < 0) {
    ReportUnknownShape();
    return false;
  }
  // An unknown direction is only reported; the shape is still taken over and the show goes on.
  if (shape.unknownDirection)
    ShowErrorOverlay(1, TranslateText("[ピクチャ表示] <TRI-?" "?" "?>で入力可能な?" "?" "?は DOWN,LEFT,RIGHT,UP のみです"), name,
                     ErrorLocation());
  shapeKind = shape.kind;
  // With -1 the field keeps the value it had from an earlier show.
  if (shape.parameter != -1) shapeParameter = shape.parameter;
  filled = shape.outline ? 0 : 1;
  return true;
}

// A name beginning with "<": an optional cut prefix, then a file or a capture.
bool Game_Picture::LoadCutOrCapture(int32_t c, int32_t r, std::string& name) {
  PictureCutName cutName;
  const PictureCutParse parse = ParsePictureCutName(name, &cutName);
  if (parse == PictureCutParse::Malformed) {
    // The not-found report of the whole name, as for any file that cannot be opened.
    ShowErrorOverlay(1, TranslateText("【ピクチャ表示】ファイル読み込みエラー"),
                     FormatLongReportLine(TranslateText("%s が見つかりません"), (BasePath + name).c_str()),
                     ErrorLocation());
    return false;
  }
  if (parse == PictureCutParse::Cut) {
    cut = 1;
    cutX = cutName.x;
    cutWidth = cutName.width;
    cutY = cutName.y;
    cutHeight = cutName.height;
    // The name is the caller's own string, so ShowImage goes on to compare and store it without
    // the cut prefix. Two cuts of one file therefore count as the same file there.
    name = cutName.rest;
    if (name.empty() || name[0] != '<') {
      if (!LoadImage(c, r, name)) return false;
      patternWidth = std::min(patternWidth, cutWidth);
      patternHeight = std::min(patternHeight, cutHeight);
    }
  }
  if (name.rfind("<SCREENSHOT>", 0) == 0) {
    captureKind = 2;
    GameScreen.screenCaptureRequest = 1;
    if (GameScreen.CaptureScreenImage(SCREEN_CAPTURE_SCREEN) == 1) ForgetPictureFile(name);
    LoadImage(c, r, name);
  } else if (!LoadImage(c, r, name)) {
    return false;
  }
  // The cut is fitted to the loaded pattern, position first, because the room left for the size
  // depends on it. With a pattern 100 wide, a cut at x 90 of width 30 keeps x 90 and becomes 10
  // wide.
  if (cut) {
    const int32_t pw = patternWidth, ph = patternHeight;
    cutX = std::min(cutX, pw - 1);
    cutY = std::min(cutY, ph - 1);
    cutWidth = std::min(cutWidth, std::max(pw - cutX, 1));
    cutHeight = std::min(cutHeight, std::max(ph - cutY, 1));
    patternWidth = std::min(cutWidth, pw);
    patternHeight = std::min(cutHeight, ph);
  }
  return true;
}

// Turns the four corners into one plain position, their mean as shown now: corner x values 0, 100,
// 0 and 100 give 50. The length is held at 1 or more because it is a divisor.
void Game_Picture::LeaveFreeTransform() {
  freeTransform = false;
  const int32_t r = framesRemaining, l = std::max(transitionLength, 1);
  double sumX = 0.0, sumY = 0.0;
  for (int i = 0; i < 4; ++i) {
    cornerXStart[i] = r > 0 ? PictureTrunc(Interpolate(cornerXTarget[i], cornerXStart[i], r, l)) : cornerXTarget[i];
    cornerYStart[i] = r > 0 ? PictureTrunc(Interpolate(cornerYTarget[i], cornerYStart[i], r, l)) : cornerYTarget[i];
    sumX += cornerXStart[i];
    sumY += cornerYStart[i];
  }
  // Start and target get the same value, so TakeCurrentValuesAsStarts, which ShowImage runs next,
  // interpolates between equals and stays at this mean even in the middle of a transition.
  xTarget = xStart = sumX / 4;
  yTarget = yStart = sumY / 4;
}

// Makes the values shown now the starts of the next transition, so it must run while the targets
// are still the old ones. With target 100, start 0 and 5 of 20 frames left, the new start is 75.
// The starts of pattern, opacity and blend are written only when no transition is running.
void Game_Picture::TakeCurrentValuesAsStarts(bool corners) {
  const int32_t r = framesRemaining, l = std::max(transitionLength, 1);
  if (r <= 0) {
    if (!corners) {
      xStart = xTarget;
      yStart = yTarget;
    }
    patternStart = patternTarget;
    opacityStart = opacityTarget;
    blendStart = blendTarget;
    zoomXStart = zoomXTarget;
    zoomYStart = zoomYTarget;
    angleStart = angleTarget;
    colourStart = colourTarget;
    if (corners) {
      cornerXStart = cornerXTarget;
      cornerYStart = cornerYTarget;
    }
    return;
  }
  if (corners) {
    for (int i = 0; i < 4; ++i) {
      cornerXStart[i] = PictureTrunc(Interpolate(cornerXTarget[i], cornerXStart[i], r, l));
      cornerYStart[i] = PictureTrunc(Interpolate(cornerYTarget[i], cornerYStart[i], r, l));
    }
  } else {
    xStart = PictureTrunc(Interpolate(xTarget, xStart, r, l));
    yStart = PictureTrunc(Interpolate(yTarget, yStart, r, l));
  }
  zoomXStart = Interpolate(zoomXTarget, zoomXStart, r, l);
  zoomYStart = Interpolate(zoomYTarget, zoomYStart, r, l);
  // The difference is taken in 64 bits, since two int32 angles can lie further apart than an int32
  // holds.
  angleStart = SaturateInt32(
      angleTarget +
      static_cast<int64_t>(PictureTrunc(static_cast<double>(angleStart - static_cast<int64_t>(angleTarget)) * r / l)));
  for (int c = 0; c < 3; ++c)
    colourStart[c] = SaturateInt32(colourTarget[c] + (static_cast<int64_t>(colourStart[c]) - colourTarget[c]) * r / l);
}

void Game_Picture::ShowImage(int32_t columnsArg, int32_t rowsArg, int32_t x, int32_t y, int32_t pattern,
                             int32_t opacity, int32_t flags, int32_t duration, int32_t zoomX, int32_t zoomY,
                             int32_t angle, int32_t anchorArg, int32_t colour, int32_t delay, int32_t relative,
                             int32_t kind, std::string name) {
  // A delayed show changes nothing but the queues. RunDelayedRow reads this row by index and calls
  // back with delay 0, so the order here and the indexes there must change together.
  if (delay >= 1) {
    delayedNumberRows.push_back({delay, kind, columnsArg, rowsArg, x, y, pattern, opacity, flags, duration, zoomX,
                                 zoomY, angle, anchorArg, colour, relative != 0 ? 1 : 0});
    // The two queues are matched by position, so each number row needs its text row pushed along
    // with it.
    delayedTextRows.push_back(PictureDelayedTextRow(*this, name, 0));
    return;
  }
  erased = hidden = erasing = false;
  stringPicture = false;
  frameOrShape = kind == PICTURE_KIND_FRAME_OR_SHAPE;
  filled = 1;
  captureKind = -1;
  cut = 0;
  DropFilterCopy();
  nearestNeighbour = GameScreen.nextPictureNearest;
  // Only an image has a division to check; for a frame or shape these two arguments are its size.
  // An erased picture leaves the list in UpdatePictures once no delayed row waits.
  if (kind == PICTURE_KIND_IMAGE && PictureDivisionRefused(id, &columnsArg, &rowsArg)) {
    erased = true;
    return;
  }
  int32_t dx = 0, dy = 0;
  PictureScrollLink(&scrollLinked, flags, relative, &dx, &dy);
  x = PictureOffsetArgument(x, dx);
  y = PictureOffsetArgument(y, dy);
  tiledFrame = (flags & PICTURE_FLAG_TILED_FRAME) != 0;
  const int32_t blend = flags & PICTURE_FLAG_BLEND_MASK;
  // Kept before the load can replace the handle. Zero means that nothing was shown before, which
  // later selects StartAsNewPicture over the anchor shift.
  previousHandle = handle;

  if (!LoadShowGraphic(kind, columnsArg, rowsArg, name)) {
    erased = true;
    return;
  }
  RestartPictureMovie(handle);

  // Compared before fileName is overwritten below. Showing the same name again keeps the free
  // transform, while another name ends it at the mean of its corners.
  if (name != fileName) {
    MarkPictureFile(PICTURE_MARK_RELEASED, id, previousFileName);
    if (freeTransform) LeaveFreeTransform();
  }
  fileName = name;
  previousFileName = name;
  MarkPictureFile(PICTURE_MARK_SHOWN, id, name);

  // The order matters from here on: the countdown is advanced, the shown values become starts, and
  // only then are the targets replaced.
  StepElapsed();
  TakeCurrentValuesAsStarts(freeTransform);

  if (freeTransform) {
    MoveCornersTo(x, y, relative);
  } else {
    xTarget = relative ? xStart + x : x;
    yTarget = relative ? yStart + y : y;
    // Must come before the new anchor is stored below, since the shift is worked out from the old
    // one.
    if (previousHandle != 0) ShiftStartsForAnchor(anchorArg);
  }

  SetCommonTargets(pattern, opacity, blend, colour);
  if (zoomX != PICTURE_KEEP_VALUE) zoomXTarget = zoomX;
  if (zoomY != PICTURE_KEEP_VALUE) zoomYTarget = zoomY;
  if (angle != PICTURE_KEEP_VALUE) angleTarget = angle;
  anchor = static_cast<int16_t>(anchorArg);
  const bool keepColour = (colour & PICTURE_KEEP_COLOUR) != 0;

  // Runs after the targets are set, because it copies zoom, angle and colour from them.
  if (previousHandle == 0) StartAsNewPicture(x, y, pattern, blend, keepColour);
  transitionAnchor = anchor;
  previousPatternWidth = patternWidth;
  previousPatternHeight = patternHeight;

  bool started = false;
  CheckPatternAndStart(duration, &started);
}

bool Game_Picture::LoadShowGraphic(int32_t kind, int32_t columnsArg, int32_t rowsArg, std::string& name) {
  if (kind == PICTURE_KIND_FRAME_OR_SHAPE) {
    freeTransform = false;
    // Only a name that begins with "<" is a shape keyword; another name is an image file cut into
    // the nine cells DrawFrame lays out.
    const bool loaded = !name.empty() && name[0] == '<' ? ParseShapeKeyword(name) : LoadImage(3, 3, name);
    // A frame or shape keeps its size in the division fields.
    if (loaded) {
      // GetProperty multiplies these by the target zoom to give the size: 200 at zoom 50 reads as
      // 100.
      columns = columnsArg;
      rows = rowsArg;
    }
    return loaded;
  }
  if (name.empty() || name[0] != '<') return LoadImage(columnsArg, rowsArg, name);
  return LoadCutOrCapture(columnsArg, rowsArg, name);
}

// A picture in free-transform mode moves its corners: by (x, y) when
// relative, else so that their mean lands on (x, y).
void Game_Picture::MoveCornersTo(int32_t x, int32_t y, int32_t relative) {
  // The starts already hold the corners as shown now. Corner x values 0, 100, 0 and 100 have the
  // mean 50, so an absolute x of 80 moves each by 30; one shared shift keeps the outline
  // unchanged.
  const double meanX = (cornerXStart[0] + cornerXStart[1] + cornerXStart[2] + cornerXStart[3]) / 4;
  const double meanY = (cornerYStart[0] + cornerYStart[1] + cornerYStart[2] + cornerYStart[3]) / 4;
  const double dx = relative ? x : static_cast<double>(x) - PictureTrunc(meanX);
  const double dy = relative ? y : static_cast<double>(y) - PictureTrunc(meanY);
  for (int i = 0; i < 4; ++i) {
    cornerXTarget[i] = cornerXStart[i] + dx;
    cornerYTarget[i] = cornerYStart[i] + dy;
  }
}

// So that a picture does not jump when only its anchor changes.
void Game_Picture::ShiftStartsForAnchor(int32_t newAnchor) {
  int32_t ox, oy, nx, ny;
  PictureAnchorOffset(anchor, patternWidth, patternHeight, &ox, &oy);
  PictureAnchorOffset(newAnchor, patternWidth, patternHeight, &nx, &ny);
  // The difference of the two anchor offsets is scaled by the zoom shown now. With offsets 0 and
  // 50 at zoom 200, xStart grows by 100. The targets are not shifted.
  xStart -= PictureTrunc(zoomXStart / 100 * (ox - nx));
  yStart -= PictureTrunc(zoomYStart / 100 * (oy - ny));
}

// A picture that had nothing to show starts at its targets, fading in from 0.
void Game_Picture::StartAsNewPicture(int32_t x, int32_t y, int32_t pattern, int32_t blend, bool keepColour) {
  xStart = x;
  yStart = y;
  patternStart = pattern;
  blendStart = blend;
  opacityStart = 0;
  zoomXStart = zoomXTarget;
  zoomYStart = zoomYTarget;
  angleStart = angleTarget;
  if (!keepColour) colourStart = colourTarget;
}

// Each keep marker leaves its target as it was, so that value carries on from the earlier command.
void Game_Picture::SetCommonTargets(int32_t pattern, int32_t opacity, int32_t blend, int32_t colour) {
  if (pattern != PICTURE_KEEP_VALUE) patternTarget = pattern;
  if (opacity != PICTURE_KEEP_VALUE) opacityTarget = opacity;
  if (blend != PICTURE_FLAG_KEEP_BLEND) blendTarget = blend;
  if ((colour & PICTURE_KEEP_COLOUR) == 0) colourTarget = PictureColourOffsets(colour);
}

// A pattern past the list is reported and the transition is not started.
void Game_Picture::CheckPatternAndStart(int32_t duration, bool* started) {
  *started = false;
  // A negative target counts as 0, as the cast would otherwise make it huge. With 10 patterns, 10
  // passes and 11 is reported.
  if (!stringPicture && !frameOrShape && !patterns.empty() &&
      patterns.size() < static_cast<size_t>(std::max(patternTarget, 0))) {
    ReportPatternTooLarge(id, patternTarget, patterns.size());
    // The new targets are already stored by now; only the countdown and the loop offsets stay as
    // they were.
    return;
  }
  loopOffsetX = loopOffsetY = 0;
  // Equal values make the first interpolation give exactly the starts; a duration of 0 shows the
  // targets at once.
  framesRemaining = transitionLength = duration;
  *started = true;
}
