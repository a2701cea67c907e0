// The string show: a token text shown as a picture. It has no image, no
// pattern check and no anchor change; its size is the measured size of its
// text, and every show fades it in from opacity 0.
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"

void Game_Picture::MeasureText() {
  text.revealSpeed = GameScreen.pictureTextSpeed;
  int w = 0, h = 0;
  text.Measure(&w, &h);
  patternWidth = previousPatternWidth = w;
  patternHeight = previousPatternHeight = h;
}

void Game_Picture::ShowText(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t flags, int32_t duration,
                            int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchorArg, int32_t colour,
                            int32_t delay, int32_t relative, std::string tokenText) {
  if (delay >= 1) {
    delayedNumberRows.push_back({delay, PICTURE_KIND_TEXT, x, y, pattern, opacity, flags, duration, zoomX, zoomY, angle,
                                 anchorArg, colour, relative != 0 ? 1 : 0});
    delayedTextRows.push_back(PictureDelayedTextRow(*this, tokenText, 0));
    return;
  }
  erased = hidden = erasing = false;
  stringPicture = true;
  frameOrShape = false;
  shapeKind = PICTURE_SHAPE_FRAME;
  filled = 1;
  DropFilterCopy();
  captureKind = -1;
  cut = 0;
  nearestNeighbour = GameScreen.nextPictureNearest;
  int32_t dx = 0, dy = 0;
  PictureScrollLink(&scrollLinked, flags, relative, &dx, &dy);
  x = PictureOffsetArgument(x, dx);
  y = PictureOffsetArgument(y, dy);
  text.instant = 0;
  const int32_t blend = flags & PICTURE_FLAG_BLEND_MASK;
  text.sourceText = std::move(tokenText);
  // The next draw starts the reveal again, also for the same text.
  text.lastSourceText.clear();
  text.ownerDrawsNearest = nearestNeighbour;
  if (!previousFileName.empty()) MarkPictureFile(PICTURE_MARK_OFFERED, -1, previousFileName);
  previousFileName.clear();
  fileName.clear();
  previousHandle = 0;
  handle = 0;

  StepElapsed();
  // A free-transformed picture stays one: its corners go on from where they are shown.
  TakeCurrentValuesAsStarts(freeTransform);
  xTarget = relative ? xStart + x : x;
  yTarget = relative ? yStart + y : y;
  SetCommonTargets(pattern, opacity, blend, colour);
  if (zoomX != PICTURE_KEEP_VALUE) zoomXTarget = zoomX;
  if (zoomY != PICTURE_KEEP_VALUE) zoomYTarget = zoomY;
  if (angle != PICTURE_KEEP_VALUE) angleTarget = angle;
  anchor = static_cast<int16_t>(anchorArg);
  StartAsNewPicture(x, y, pattern, blend, (colour & PICTURE_KEEP_COLOUR) != 0);
  transitionAnchor = anchor;
  framesRemaining = transitionLength = duration;
  text.originX = static_cast<float>(xStart);
  text.originY = static_cast<float>(yStart);
  MeasureText();
  loopOffsetX = loopOffsetY = 0;
}
