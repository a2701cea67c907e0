// The free-transform show: an image drawn through four corner points, each
// with its own target and start so that the shape changes over a duration.
#include "gamedata/basic_data.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"

namespace {

// From this behaviour version a free-transform show neither zooms nor turns.
constexpr int kPlainCornersVersion = 312;

}  // namespace

// Delayed calls are only queued. Otherwise the mode fields are reset first, then the image is
// loaded, the current values become the starts and the arguments become the targets. A refused
// division or a failed load returns early with erased set, after those fields have already
// changed.
void Game_Picture::ShowFreeTransform(int32_t columnsArg, int32_t rowsArg, const std::array<int32_t, 8>& corners,
                                     int32_t pattern, int32_t opacity, int32_t flags, int32_t duration, int32_t zoomX,
                                     int32_t zoomY, int32_t angle, int32_t anchorArg, int32_t colour, int32_t delay,
                                     int32_t relative, int32_t kind, std::string name) {
  // Both rows are pushed together, so the numbers and the text of one delayed show stay paired.
  // The number row holds 22 values: four leading ones, eight corner values and ten more, with
  // relative reduced to 0 or 1.
  if (delay >= 1) {
    std::vector<int32_t> row{delay, kind, columnsArg, rowsArg};
    row.insert(row.end(), corners.begin(), corners.end());
    for (int32_t v : {pattern, opacity, flags, duration, zoomX, zoomY, angle, anchorArg, colour, relative != 0 ? 1 : 0})
      row.push_back(v);
    delayedNumberRows.push_back(std::move(row));
    delayedTextRows.push_back(PictureDelayedTextRow(*this, name, 0));
    return;
  }
  erased = hidden = erasing = false;
  stringPicture = false;
  frameOrShape = false;
  shapeKind = PICTURE_SHAPE_FRAME;
  captureKind = -1;
  cut = 0;
  nearestNeighbour = GameScreen.nextPictureNearest;
  // A picture entering the mode starts from the rectangle it was last drawn in.
  if (!freeTransform) {
    // Corners run top-left, top-right, bottom-left, bottom-right, hence left, right, left, right
    // here and top, top, bottom, bottom below.
    cornerXTarget = {drawnBox.left, drawnBox.right, drawnBox.left, drawnBox.right};
    cornerYTarget = {drawnBox.top, drawnBox.top, drawnBox.bottom, drawnBox.bottom};
  }
  if (PictureDivisionRefused(id, &columnsArg, &rowsArg)) {
    erased = true;
    return;
  }
  int32_t dx = 0, dy = 0;
  PictureScrollLink(&scrollLinked, flags, relative, &dx, &dy);
  std::array<int32_t, 4> cx{}, cy{};
  for (int i = 0; i < 4; ++i) {
    // The corners argument alternates x and y: corner 2, the bottom-left one, reads elements 4 and
    // 5.
    cx[i] = PictureOffsetArgument(corners[static_cast<size_t>(2 * i)], dx);
    cy[i] = PictureOffsetArgument(corners[static_cast<size_t>(2 * i + 1)], dy);
  }
  const int32_t blend = flags & PICTURE_FLAG_BLEND_MASK;
  // Read before the load replaces the handle; 0 later selects the starts of a first show.
  previousHandle = handle;
  DropFilterCopy();

  const bool loaded = !name.empty() && name[0] == '<' ? LoadCutOrCapture(columnsArg, rowsArg, name)
                                                       : LoadImage(columnsArg, rowsArg, name);
  if (!loaded) {
    erased = true;
    return;
  }
  // Must run before the two assignments below, which overwrite the old name.
  if (name != fileName) MarkPictureFile(PICTURE_MARK_RELEASED, id, previousFileName);
  fileName = name;
  previousFileName = name;
  MarkPictureFile(PICTURE_MARK_SHOWN, id, name);

  StepElapsed();
  TakeCurrentValuesAsStarts(true);
  transitionAnchor = anchor;
  for (int i = 0; i < 4; ++i) {
    // Relative corners add to the starts just taken: a start of 100 and an offset of 20 give a
    // target of 120.
    cornerXTarget[i] = relative ? cornerXStart[i] + cx[i] : cx[i];
    cornerYTarget[i] = relative ? cornerYStart[i] + cy[i] : cy[i];
  }
  if (previousHandle != 0) ShiftStartsForAnchor(anchorArg);
  // Colour is withheld here and set further down, where a single bit of the argument decides
  // whether the old one stays.
  SetCommonTargets(pattern, opacity, blend, PICTURE_KEEP_COLOUR);
  if (GameInfo.BehaviourVersion() >= kPlainCornersVersion) {
    angleTarget = 0;
    zoomXTarget = zoomYTarget = 100.0;
  } else {
    if (angle != PICTURE_KEEP_VALUE) angleTarget = angle;
    if (zoomX != PICTURE_KEEP_VALUE) zoomXTarget = zoomX;
    if (zoomY != PICTURE_KEEP_VALUE) zoomYTarget = zoomY;
  }
  anchor = static_cast<int16_t>(anchorArg);
  const bool keepColour = (colour & PICTURE_KEEP_COLOUR) != 0;
  if (!keepColour) colourTarget = PictureColourOffsets(colour);

  // With no earlier image there is nothing to move from, so corners start on their targets and a
  // relative show takes its offsets as positions: 20 stays 20. Opacity starts at 0.
  if (previousHandle == 0) {
    for (int i = 0; i < 4; ++i) {
      cornerXTarget[i] = cornerXStart[i] = cx[i];
      cornerYTarget[i] = cornerYStart[i] = cy[i];
    }
    patternStart = pattern;
    blendStart = blend;
    opacityStart = 0;
    zoomXStart = zoomXTarget;
    zoomYStart = zoomYTarget;
    angleStart = angle == PICTURE_KEEP_VALUE ? 0 : angle;
    if (!keepColour) colourStart = colourTarget;
  }
  transitionAnchor = anchor;
  previousPatternWidth = patternWidth;
  previousPatternHeight = patternHeight;

  bool started = false;
  CheckPatternAndStart(duration, &started);
  // Set only once the show has started; until then, another show takes its corners from the drawn
  // rectangle again.
  if (started) freeTransform = true;
}
