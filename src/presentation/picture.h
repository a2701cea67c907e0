// One picture on the screen: an image file cut into patterns, a 3 x 3 frame,
// a drawn shape, a captured screen or a string of rich text, placed with a
// position, anchor, zoom, angle, opacity, blend mode and colour offset. Every
// such value is a pair, a target and a start, so that a show or move can
// change it over a number of frames: while frames remaining is above 0 the
// shown value is target + (start - target) x remaining / length, else the
// target.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "presentation/picture_delayed_rows.h"
#include "presentation/rich_text.h"

// A pattern, opacity, zoom or angle argument with this value keeps its target.
constexpr int32_t PICTURE_KEEP_VALUE = -1000000;
// Colour argument bit: the colour targets stay as they are.
constexpr int32_t PICTURE_KEEP_COLOUR = 16777216;
// Flag bits of the show commands.
constexpr int32_t PICTURE_FLAG_BLEND_MASK = 15;
constexpr int32_t PICTURE_FLAG_KEEP_BLEND = 15;
constexpr int32_t PICTURE_FLAG_SCROLL_LINK = 256;
constexpr int32_t PICTURE_FLAG_TILED_FRAME = 512;
// Show kinds (also the command kinds of delayed rows).
constexpr int32_t PICTURE_KIND_IMAGE = 0;
constexpr int32_t PICTURE_KIND_TEXT = 1;
constexpr int32_t PICTURE_KIND_MOVE = 2;
constexpr int32_t PICTURE_KIND_ERASE = 3;
constexpr int32_t PICTURE_KIND_FRAME_OR_SHAPE = 4;
constexpr int32_t PICTURE_KIND_FREE_TRANSFORM = 5;
constexpr int32_t PICTURE_KIND_MOVE_CORNERS = 6;
// Shape kinds; -1 is a 3 x 3 frame (or no shape).
constexpr int32_t PICTURE_SHAPE_FRAME = -1;
constexpr int32_t PICTURE_SHAPE_SQUARE = 0;
constexpr int32_t PICTURE_SHAPE_LINE = 1;
constexpr int32_t PICTURE_SHAPE_CIRCLE = 2;
constexpr int32_t PICTURE_SHAPE_TRIANGLE = 3;
constexpr int32_t PICTURE_SHAPE_GRADIENT_X = 4;
constexpr int32_t PICTURE_SHAPE_GRADIENT_Y = 5;
// Patterns of one picture are refused from this many on.
constexpr int64_t PICTURE_MAX_PATTERNS = 10000;
// A show is refused when the kit would then hold this many images.
constexpr int64_t PICTURE_MAX_LIVE_IMAGES = 32000;

// The state of the picture Effect command: 64 values in groups, one group per
// effect kind. The offsets name where each group starts. The groups follow
// the update's needs, not the kinds' numbers: the array ends inside the cache
// line of the fields every update reads, and the last groups are those whose
// counters are read there: the colour fade, and the shake and the pulse, which
// run endlessly and so keep a picture busy frame after frame. The tint and
// the flash fill the line before it.
constexpr int PICTURE_EFFECT_FIELDS = 64;
enum PictureEffectGroup : int {
  PEFFECT_KIND2 = 0,    // 6
  PEFFECT_KIND5 = 6,    // 4, kinds 5 and 6
  PEFFECT_KIND4 = 10,   // 8: the 5th and 6th are 100 at rest
  PEFFECT_KIND10 = 18,  // 6
  PEFFECT_KIND11 = 24,  // 6
  PEFFECT_KIND12 = 30,  // 6: the first four are 100 at rest
  PEFFECT_KIND13 = 36,  // 4
  PEFFECT_KIND14 = 40,  // 4
  PEFFECT_KIND1 = 44,   // 4: two packed colours (100 % each at rest), then 0, 0
  PEFFECT_KIND17 = 48,  // 3
  PEFFECT_KIND0 = 51,   // 3
  PEFFECT_KIND3 = 54,   // 5
  PEFFECT_KIND7 = 59,   // 5
};
// The groups of the effect step, one bit each, in the order the step runs
// them (a bit of Game_Picture::effectsRunning).
enum PictureEffectGroupBit : uint16_t {
  PEFFECT_GROUP_FADE = 1 << 0,
  PEFFECT_GROUP_FLASH = 1 << 1,
  PEFFECT_GROUP_TINT = 1 << 2,
  PEFFECT_GROUP_OFFSET = 1 << 3,
  PEFFECT_GROUP_SHAKE = 1 << 4,
  PEFFECT_GROUP_ZOOM = 1 << 5,
  PEFFECT_GROUP_BLINK = 1 << 6,
  PEFFECT_GROUP_PULSE = 1 << 7,
  PEFFECT_GROUP_ANIMATION = 1 << 8,
  PEFFECT_GROUP_SHIFT = 1 << 9,
  PEFFECT_GROUP_SCALE = 1 << 10,
  PEFFECT_GROUP_ANGLE_OPACITY = 1 << 11,
};
constexpr uint16_t PICTURE_ALL_EFFECT_GROUPS = (1 << 12) - 1;

// What the running effects add to one draw. The values at rest change nothing.
struct PictureEffectContribution {
  int32_t colourR = 0, colourG = 0, colourB = 0;  // colour fade, flash, tint change and blink
  double offsetX = 0.0, offsetY = 0.0;            // offset move plus shake
  int32_t zoomCentreX = 0, zoomCentreY = 0;       // zoom about a point
  int32_t zoomRate = 100;
  bool scaleActive = false;
  double scaleX = 100.0, scaleY = 100.0;
  bool pulseActive = false;
  double pulseX = 0.0, pulseY = 0.0;
  bool angleOpacityActive = false;
  int32_t angleOffset = 0, opacityOffset = 0;
  bool shiftActive = false;
  double shiftX = 0.0, shiftY = 0.0;
  bool animationActive = false;  // a pattern animation runs: it chooses the pattern drawn
  int32_t animationPattern = 0;
};

// The rectangle and corners the last draw worked out (game pixels).
struct PictureDrawnBox {
  double left = -100.0, right = -100.0, top = -100.0, bottom = -100.0;
};

class Game_Picture {
 public:
  int32_t handle = 0;          // the image drawn; 0 none
  int32_t previousHandle = 0;  // the handle when the running show began; 0 marks a new picture
  Game_RichText text;  // a string picture's text: its source text is the token text
  std::vector<int32_t> patterns;  // pattern images, row by row
  std::vector<int32_t> previousPatterns;
  std::string previousFileName;
  std::string fileName;  // file, shape keyword or capture keyword (never with a cut prefix)
  double xTarget = 0.0, xStart = 0.0;
  double yTarget = 0.0, yStart = 0.0;
  int32_t patternTarget = 1, patternStart = 1;
  int32_t opacityTarget = 0, opacityStart = 0;
  int32_t blendTarget = 0, blendStart = 0;
  int32_t transitionLength = 0;
  int32_t angleTarget = 0, angleStart = 0;  // tenths of a degree
  int32_t patternWidth = 0, previousPatternWidth = 0;
  int32_t patternHeight = 0, previousPatternHeight = 0;
  double zoomXTarget = 100.0, zoomXStart = 100.0;
  double zoomYTarget = 100.0, zoomYStart = 100.0;
  std::array<int32_t, 3> colourTarget{0, 0, 0};  // -255..255 per channel
  std::array<int32_t, 3> colourStart{0, 0, 0};
  int32_t loopOffsetX = 0, loopOffsetY = 0;
  // Free-transform corners: top-left, top-right, bottom-left, bottom-right.
  std::array<double, 4> cornerXTarget{}, cornerXStart{};
  std::array<double, 4> cornerYTarget{}, cornerYStart{};
  bool freeTransform = false;
  std::vector<std::vector<std::string>> delayedTextRows;  // row i belongs to delayedNumberRows' row i
  bool frameOrShape = false;
  bool scrollLinked = false;
  bool tiledFrame = false;
  int16_t anchor = 0;            // 0 top-left, 1 centre, 2 bottom-left, 3 top-right, 4 bottom-right, 5 top centre, 6 bottom centre
  int16_t transitionAnchor = 0;  // the anchor the running transition's starts were computed for
  int32_t id = -1;
  int32_t columns = 1;  // divisions across; the width of a frame or shape picture
  int32_t rows = 1;     // divisions down; its height
  bool hidden = true;
  PictureDrawnBox drawnBox;
  std::array<double, 8> drawnCorners{};  // X of corners 0, 2, 1, 3, then Y of corners 0..3
  // What every frame's update reads and writes sits in one cache line: the
  // effect array's last fields (the fade's count, the shake and the pulse),
  // the transition count, the queue and the flags. A resting picture's
  // update touches that line alone, one that fades, shakes or pulses too
  // (10,000 pictures are updated each frame). Hence the narrow types, and
  // the eleven cold values that open the block: they put the array's end
  // where the line starts, with the fade's count first.
  alignas(64) int32_t shapeKind = -1;
  int32_t shapeParameter = -1;  // triangle direction, or the gradient's six colour digits
  int32_t filled = 1;           // 0 outline; the thickness of a line
  int32_t nearestNeighbour = 0;
  int32_t moviePosition = -1, movieState = -1, movieLoops = 0, movieVolume = 100, movieSpeed = 100;
  int32_t filterCopy = -1;  // the private filter copy; -1 none
  int32_t handleBeforeFilter = -1;
  std::array<int32_t, PICTURE_EFFECT_FIELDS> effect{};
  int32_t framesRemaining = 0;  // -1 when finished
  PictureDelayedRows delayedNumberRows;  // row i belongs to delayedTextRows' row i
  int8_t movieSettingsPending = 0;  // 1: the next update applies the movie fields to the player
  int8_t movie = 0;                 // 1: the image is a movie
  bool stringPicture = false;
  bool erasing = false;
  bool erased = false;
  // True once an effect step found nothing running: the next steps would
  // change nothing, so the update skips them. Whatever writes `effect` or
  // `effectPasses` (a started effect, a save read) sets it false and marks
  // every group in `effectsRunning`.
  bool effectsIdle = false;
  // The effect groups (PictureEffectGroupBit) the next step must visit; a
  // group outside it rests, and its step would change nothing.
  uint16_t effectsRunning = PICTURE_ALL_EFFECT_GROUPS;
  std::array<bool, 3> effectPasses{false, false, false};
  std::array<int32_t, 4> shownBy{-1, -1, -1, -1};  // map, map event, common event, line
  std::array<int32_t, 4> movedBy{-1, -1, -1, -1};
  std::vector<std::vector<int32_t>> filterRows;
  std::vector<int32_t> patternsBeforeFilter;
  int32_t maskUse = 0;
  int32_t captureKind = 0;  // -1 after a show, 2 "<SCREENSHOT>"
  int32_t cut = 0;
  int32_t cutX = 0, cutWidth = 0, cutY = 0, cutHeight = 0;
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t drawnOpacity = -1;

  // A fresh picture: the values of Reset and ID -1.
  Game_Picture();

  // Back to the resting values; the fields that persist across shows (the
  // pattern lists, the names, the corner starts, the drawn corners, the
  // movie volume and speed, the filter rows) stay. Both delayed-command
  // queues are emptied together: row i of one belongs to row i of the other.
  void Reset();
  // Counts the running transition down by the frame step; rests at -1.
  bool StepElapsed();

  // Save section (save_data_buffer.h cursor). ReadSave answers false when the
  // bytes ran out; with `live` it also brings the graphic back.
  bool WriteSave() const;
  bool ReadSave(bool live);

  // Image loading (picture_files.cpp).
  bool LoadImage(int32_t columns, int32_t rows, std::string name);
  bool LoadPrivateImage(int32_t columns, int32_t rows, std::string name);

  // Shows (picture_show.cpp). `kind` 0 an image, 4 a 3 x 3 frame or a shape.
  void ShowImage(int32_t columns, int32_t rows, int32_t x, int32_t y, int32_t pattern, int32_t opacity,
                 int32_t flags, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor,
                 int32_t colour, int32_t delay, int32_t relative, int32_t kind, std::string name);

  // Shows an image drawn through four free corners (top-left, top-right,
  // bottom-left, bottom-right); `kind` is kept in a delayed row.
  void ShowFreeTransform(int32_t columns, int32_t rows, const std::array<int32_t, 8>& corners, int32_t pattern,
                         int32_t opacity, int32_t flags, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle,
                         int32_t anchor, int32_t colour, int32_t delay, int32_t relative, int32_t kind,
                         std::string name);

  // Shows a token text (already expanded) as a picture; it fades in from
  // opacity 0 at every show and takes the measured size of its text.
  void ShowText(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t flags, int32_t duration, int32_t zoomX,
                int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour, int32_t delay, int32_t relative,
                std::string tokenText);
  // The text's size becomes the pattern size (and the previous one).
  void MeasureText();

  // Works out the geometry of this frame and, with `drawNow`, draws.
  void Draw(bool drawNow);

  // The filter copy goes and the picture shows its own image again.
  void DropFilterCopy();
  // Applies one filter row to the filter copy (made first when there is none).
  void ApplyFilter(const std::vector<int32_t>& row);
  // A private copy of the picture's image that the filters may change; the
  // picture's own image and patterns are kept aside until it is dropped.
  void MakeFilterCopy();
  // A copy of a filtered picture shares its source's filter copy: it goes back
  // to the unfiltered image the source kept aside and makes its own copy from
  // it, every filter row applied again.
  void MakeOwnFilterCopy();
  // A capture picture takes the screen state's kept capture again and cuts
  // its patterns anew (the old ones died with the kit's images).
  void RedivideCapture();
  // What the running effects add to a draw.
  PictureEffectContribution EffectContributions() const;
  // Starts one kind of the Effect command on this picture.
  void StepEffect(int32_t kind, int32_t p1, int32_t p2, int32_t p3, int32_t frames);
  // Finished at once: its file offered for release, hidden and erased.
  void EraseNow();

  // The pattern image of pattern n (from 1); -1 outside the list.
  int32_t PatternImage(int32_t n) const;
  // After a load that took the whole pattern's size: a cut picture is the
  // size of its cut again.
  void FitPatternSizeToCut();

  // Moves (picture_move.cpp): new targets reached over `duration` frames; with
  // a delay of 1 or more the command only waits in the delayed queues.
  void Move(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blend, int32_t duration, int32_t zoomX,
            int32_t zoomY, int32_t angle, int32_t colour, int32_t delay, bool relative);
  // Moves the four corners (top-left, top-right, bottom-left, bottom-right,
  // x then y each); a picture not yet free-transformed enters the mode.
  void MoveFreeTransform(const std::array<int32_t, 8>& corners, int32_t pattern, int32_t opacity, int32_t blend,
                         int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t colour, int32_t delay,
                         bool relative);
  // Fades out over `duration` frames toward `colour`; 0 or less at once.
  void Erase(int32_t duration, int32_t delay, int32_t colour);
  // Once per frame (picture_update.cpp): the delayed commands, the text
  // reveal, the effects, the erase countdown and the transition step.
  void Update();
  // One of the properties scripts read (selectors 0 to 22); -1 otherwise.
  int32_t GetProperty(int32_t selector);

 private:
  bool LoadCutOrCapture(int32_t columns, int32_t rows, std::string& name);
  void LeaveFreeTransform();
  // With `corners` the eight corner values are taken instead of X and Y.
  void TakeCurrentValuesAsStarts(bool corners);
  void SetCommonTargets(int32_t pattern, int32_t opacity, int32_t blend, int32_t colour);
  bool LoadShowGraphic(int32_t kind, int32_t columns, int32_t rows, std::string& name);
  void MoveCornersTo(int32_t x, int32_t y, int32_t relative);
  void ShiftStartsForAnchor(int32_t newAnchor);
  void StartAsNewPicture(int32_t x, int32_t y, int32_t pattern, int32_t blend, bool keepColour);
  void CheckPatternAndStart(int32_t duration, bool* started);
  bool ParseShapeKeyword(const std::string& name);
  void TakeMoveStarts();
  void SetMoveTargets(int32_t pattern, int32_t opacity, int32_t blend, int32_t zoomX, int32_t zoomY, int32_t angle,
                      int32_t colour);
  bool PatternTargetFits();
  void CurrentRectangle(int32_t* l, int32_t* t, int32_t* r, int32_t* b) const;
  void RunDelayedRow(const std::vector<int32_t>& r, const std::string& s0);
  void StepDelayedCommands();
  // The body of Update, inlined into the list's frame (picture_update.cpp).
  void StepFrame();
  friend void UpdatePictures();
  void RunDueDelayedCommands(size_t from);
  bool MouseIsOver();
};

// The PictureWatch line of a command on this picture (kind 0 show, 1 move,
// 2 erase); "" unless the debug window is open and the picture is watched.
std::string LogPictureWatch(const Game_Picture& picture, int32_t kind);
// The text row of a queued command: its file name or text, then, in test
// play while the debug window is open, the watch line of the place that
// issued it, logged when the command runs.
std::vector<std::string> PictureDelayedTextRow(const Game_Picture& picture, std::string text, int32_t watchKind);

// The anchor offset of anchor `a` for patterns of w x h (integer halves).
void PictureAnchorOffset(int32_t a, int32_t w, int32_t h, int32_t* ox, int32_t* oy);
// The division limits of a show: columns and rows below 1 are raised to 1
// (reported in test play); true, after the report, when the show is refused
// (10,000 patterns or more, or the kit would hold 32,000 images or more).
bool PictureDivisionRefused(int32_t id, int32_t* columns, int32_t* rows);
// The scroll link of a show: `linked` follows flag 256, and the offset that
// moves the show's x and y between screen and map pixels (as the relative
// argument says) is returned in dx, dy.
void PictureScrollLink(bool* linked, int32_t flags, int32_t relative, int32_t* dx, int32_t* dy);
// Adds an offset to a coordinate argument, saturating.
int32_t PictureOffsetArgument(int32_t v, int32_t d);
// The colour argument's offsets (-254..254 per channel).
std::array<int32_t, 3> PictureColourOffsets(int32_t colour);
// Double to int32 with truncation toward zero, saturating; NaN gives 0.
int32_t PictureTrunc(double v);
