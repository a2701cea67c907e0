// One picture's draw: the transition's current values, the effects, the
// placement by anchor, zoom, rotation or four corners, the scroll link and
// loop wrap, culling, and the kit calls with blend, opacity and colour (a
// second, additive pass for colours above normal).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "platform/int32_range.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/picture_geometry.h"
#include "presentation/picture_map_hooks.h"
#include "presentation/screen_mask.h"
#include "shellstate/game_ini.h"

namespace {

// Positions carry this bias while they are computed, so truncation rounds
// toward minus infinity for every coordinate above -10000.
constexpr int64_t kBias = 10000;
constexpr double kPi = 3.1415926535;
// kPi / 1800 as one factor: angles are kept in tenths of a degree, so 900 is a quarter turn and
// 3600 a full one.
constexpr double kRadiansPerTenth = 0.0017453292519444446;
// Behaviour versions from which the draw changes.
constexpr int kPivotDrawVersion = 230;
constexpr int kNegativeIdToneVersion = 306;
// Kit blend modes of the picture blend indexes 0..4.
constexpr int kKitBlend[5] = {1, 2, 3, 11, 10};
constexpr int kKitAdditive = 2;

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so both are caught
// first. The bounds return a quarter of the int64 limits, which leaves room to add or take off the
// bias and an image size without overflow.
int64_t Trunc64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max() / 4;
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min() / 4;
  return static_cast<int64_t>(v);
}

// The transition's current value at r of t frames.
struct Interp {
  // r counts down: r equal to t gives the start, r of 0 the target. From 0 to 100 with 3 of 10
  // frames left, the value is (0 - 100) * 3 / 10 + 100 = 70. Draw keeps t at 1 or more, since each
  // of the three forms divides by it.
  int64_t r, t;
  double D(double target, double start) const { return (start - target) * static_cast<double>(r) / t + target; }
  // In 128 bits, bounded: a damaged save can hold more frames remaining than
  // the transition's length, and positions grow without limit under relative moves.
  int64_t I(int64_t target, int64_t start) const {
    // The division drops the fraction of the remaining distance, so a halfway value leans to the
    // target: 0 to 5 gives 3, 5 to 0 gives 2.
    constexpr __int128 kLimit = __int128{1} << 40;
    const __int128 v = static_cast<__int128>(start - target) * r / t + target;
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
  }
  // Worked in single precision throughout, so the last digits can differ from D;
  // UnrotatedRectangle takes its zoom from here.
  float F(double target, double start) const {
    return (static_cast<float>(start) - static_cast<float>(target)) * static_cast<float>(r) / static_cast<float>(t) +
           static_cast<float>(target);
  }
};

// Class 0 is left, 1 centre, 2 right. Together with VerticalClass, anchor 0 is top left, 1 centre,
// 2 bottom left, 3 top right, 4 bottom right, 5 top centre and 6 bottom centre; an unknown anchor
// counts as top left.
int HorizontalClass(int a) { return (a == 3 || a == 4) ? 2 : (a == 1 || a == 5 || a == 6) ? 1 : 0; }
int VerticalClass(int a) { return (a == 2 || a == 4 || a == 6) ? 2 : a == 1 ? 1 : 0; }

// Distance from the image's left edge to its anchor at zoom z in percent. The centre case halves
// the width as an integer first, so a width of 5 at 100 gives 2, not 2.5.
double AnchorX(int a, int32_t w, double z) {
  const int c = HorizontalClass(a);
  return c == 2 ? w * z / 100 : c == 1 ? (w / 2) * z / 100 : 0.0;
}
// Unlike AnchorX, the centre case halves after the zoom and keeps the fraction: a height of 5 at
// 100 gives 2.5.
double AnchorY(int a, int32_t h, double z) {
  if (a == 1) return h * z / 100 / 2;
  return VerticalClass(a) == 2 ? h * z / 100 : 0.0;
}

// The rotated image's centre point by its anchor.
double PivotX(int a, double x, int32_t w, double z) {
  // Half the zoomed width is w * z / 200: with x 100, width 40 and zoom 100, a left anchor gives
  // 120 and a right one 80. Anchors 5 and 6 also take the left anchor's half width here; the pivot
  // draw in DrawImageOnce takes it off again.
  if (a == 1) return x;
  if (a == 3 || a == 4) return x - w * z / 200;
  return x + w * z / 200;
}
// Anchor 5 stays on the top edge and anchor 6 goes up by the whole height. DrawImageOnce adds half
// a height to both in its pivot draw, so a change here must be matched there.
double PivotY(int a, double y, int32_t h, double z) {
  if (a == 1 || a == 5) return y;
  if (a == 2 || a == 4) return y - h * z / 200;
  if (a == 6) return y - h * z / 100;
  return y + h * z / 200;
}

// The working values of one call, after the effects.
struct Working {
  // Each pair holds the transition's target first and its start, with a trailing s, second. Zooms
  // are in percent, angles in tenths of a degree.
  int64_t x, xs, y, ys;
  std::array<int64_t, 4> cx, cxs, cy, cys;
  double zx, zxs, zy, zys;
  int64_t a, as, o, os;
};

// Effects change the target and the start alike, so they show in full at any point of the
// transition instead of fading in with it. The order of the steps matters: the shift at the end
// reads the zoom and angle left by the steps before it.
Working WorkingValues(const Game_Picture& p, const PictureEffectContribution& e, const Interp& in) {
  Working w{};
  w.x = PictureTrunc(p.xTarget);
  w.xs = PictureTrunc(p.xStart);
  w.y = PictureTrunc(p.yTarget);
  w.ys = PictureTrunc(p.yStart);
  for (int i = 0; i < 4; ++i) {
    w.cx[i] = PictureTrunc(p.cornerXTarget[i]);
    w.cxs[i] = PictureTrunc(p.cornerXStart[i]);
    w.cy[i] = PictureTrunc(p.cornerYTarget[i]);
    w.cys[i] = PictureTrunc(p.cornerYStart[i]);
  }
  w.zx = p.zoomXTarget;
  w.zxs = p.zoomXStart;
  w.zy = p.zoomYTarget;
  w.zys = p.zoomYStart;
  w.a = p.angleTarget;
  w.as = p.angleStart;
  w.o = p.opacityTarget;
  w.os = p.opacityStart;
  if (e.scaleActive) {
    w.zx *= e.scaleX / 100;
    w.zxs *= e.scaleX / 100;
    w.zy *= e.scaleY / 100;
    w.zys *= e.scaleY / 100;
  }
  // Added after the scale, so the pulse itself is not scaled: zoom 100 with scale 200 and pulse 10
  // gives 210, not 220.
  if (e.pulseActive) {
    w.zx += e.pulseX;
    w.zxs += e.pulseX;
    w.zy += e.pulseY;
    w.zys += e.pulseY;
  }
  if (e.angleOpacityActive) {
    w.a += e.angleOffset;
    w.as += e.angleOffset;
    w.o += e.opacityOffset;
    w.os += e.opacityOffset;
  }
  if (e.shiftActive) {
    const double rad = static_cast<double>(in.I(w.a, w.as)) * kPi / 1800;
    // The shift is in the picture's own pixels: zoomed along its axes first, then turned.
    const double zx = in.D(w.zx, w.zxs), zy = in.D(w.zy, w.zys);
    // With shift x 10, shift y 0, zoom 200 and angle 900, dx truncates to 0 and dy is 10 * 200 /
    // 100 = 20: the picture moves down the screen, along its own turned x axis.
    const int64_t dx = Trunc64((std::cos(rad) * e.shiftX * zx - std::sin(rad) * e.shiftY * zy) / 100);
    const int64_t dy = Trunc64((std::sin(rad) * e.shiftX * zx + std::cos(rad) * e.shiftY * zy) / 100);
    w.x += dx;
    w.xs += dx;
    w.y += dy;
    w.ys += dy;
    // Free transforms are placed from their corners and not from x and y, so the corners need the
    // same shift.
    if (p.freeTransform)
      for (int i = 0; i < 4; ++i) {
        w.cx[i] += dx;
        w.cxs[i] += dx;
        w.cy[i] += dy;
        w.cys[i] += dy;
      }
  }
  return w;
}

// The unrotated rectangle of an image by its anchors (biased).
void UnrotatedRectangle(const Game_Picture& p, const Working& w, const Interp& in, PictureGeometry& g) {
  // The target and the start each use their own anchor and pattern size before they are
  // interpolated, so a change of anchor or pattern during a transition slides the edge instead of
  // making it jump.
  const int A = p.anchor, As = p.transitionAnchor;
  const int32_t W = p.patternWidth, Ws = p.previousPatternWidth, H = p.patternHeight, Hs = p.previousPatternHeight;
  g.left = Trunc64(in.D(w.x + kBias - AnchorX(A, W, w.zx), w.xs + kBias - AnchorX(As, Ws, w.zxs)));
  g.top = Trunc64(in.D(w.y + kBias - AnchorY(A, H, w.zy), w.ys + kBias - AnchorY(As, Hs, w.zys)));
  // Measured from the truncated left edge with the current pattern's width. At x 100, anchor 1,
  // width 50 and zoom 100, left is 75 and right 125 once the bias is off. A negative zoom puts
  // right before left, which mirrors the image.
  g.right = Trunc64(static_cast<double>(g.left) + static_cast<double>(in.F(w.zx, w.zxs)) * W / 100);
  g.bottom = Trunc64(static_cast<double>(g.top) + static_cast<double>(in.F(w.zy, w.zys)) * H / 100);
}

// Interpolates between the two centre points, each found with its own anchor, pattern size and
// zoom. The result still carries the bias.
void RotatedPoint(const Game_Picture& p, const Working& w, const Interp& in, PictureGeometry& g) {
  const int A = p.anchor, As = p.transitionAnchor;
  const double tx = PivotX(A, static_cast<double>(w.x + kBias), p.patternWidth, w.zx);
  const double sx = PivotX(As, static_cast<double>(w.xs + kBias), p.previousPatternWidth, w.zxs);
  const double ty = PivotY(A, static_cast<double>(w.y + kBias), p.patternHeight, w.zy);
  const double sy = PivotY(As, static_cast<double>(w.ys + kBias), p.previousPatternHeight, w.zys);
  g.px = Trunc64(in.D(tx, sx));
  g.py = Trunc64(in.D(ty, sy));
}

// Interpolates the four corners, turns them about their mean point and then zooms them about the
// same point.
void FreeCorners(const Working& w, const Interp& in, PictureGeometry& g) {
  std::array<int64_t, 4> x{}, y{};
  int64_t sumX = 0, sumY = 0;
  for (int i = 0; i < 4; ++i) {
    x[i] = in.I(w.cx[i] + kBias, w.cxs[i] + kBias);
    y[i] = in.I(w.cy[i] + kBias, w.cys[i] + kBias);
    sumX += x[i];
    sumY += y[i];
  }
  const int64_t cx0 = sumX / 4, cy0 = sumY / 4;
  const double rad = static_cast<double>(in.I(w.a, w.as)) * kPi / 1800;
  const double c = std::cos(rad), s = std::sin(rad);
  const double zx = in.D(w.zx, w.zxs), zy = in.D(w.zy, w.zys);
  for (int i = 0; i < 4; ++i) {
    const double dx = static_cast<double>(x[i] - cx0), dy = static_cast<double>(y[i] - cy0);
    // The turned corner is cut to whole pixels before the zoom. A corner 10 right of the mean,
    // turned by 900, lands 10 below it, and a y zoom of 200 then makes that 20: this zoom runs
    // along the screen's axes, not the picture's.
    const int64_t x1 = Trunc64(static_cast<double>(cx0) + dx * c - dy * s);
    const int64_t y1 = Trunc64(static_cast<double>(cy0) + dy * c + dx * s);
    g.cornerX[i] = Trunc64(static_cast<double>(x1 - cx0) * zx / 100 + static_cast<double>(cx0));
    g.cornerY[i] = Trunc64(static_cast<double>(y1 - cy0) * zy / 100 + static_cast<double>(cy0));
  }
}

// Here columns and rows are the unzoomed width and height in pixels, the same at both ends of the
// transition.
void FrameRectangle(const Game_Picture& p, const Working& w, const Interp& in, PictureGeometry& g) {
  const int A = p.anchor, As = p.transitionAnchor;
  const int32_t Wf = p.columns, Hf = p.rows;
  const double zx = in.D(w.zx, w.zxs), zy = in.D(w.zy, w.zys);
  const double scaledW = zx * Wf / 100, scaledH = zy * Hf / 100;
  g.left = Trunc64(in.D(w.x + kBias - AnchorX(A, Wf, w.zx), w.xs + kBias - AnchorX(As, Wf, w.zxs)));
  g.top = Trunc64(in.D(w.y + kBias - AnchorY(A, Hf, w.zy), w.ys + kBias - AnchorY(As, Hf, w.zys)));
  // For a right anchor the right edge is taken straight from the position and the left one is
  // derived from it, so rounding of the size cannot move the anchored edge. The bottom anchors
  // below work the same way.
  if (A == 3 || A == 4) {
    g.right = in.I(w.x + kBias, w.xs + kBias);
    g.left = Trunc64(static_cast<double>(g.right) - scaledW);
  } else {
    // The half pixel rounds the far edge to the nearest pixel for left anchors: left 10 with a
    // scaled width of 33.6 ends at 44 instead of 43. Centred anchors go without it.
    g.right = Trunc64(static_cast<double>(g.left) + scaledW + (A == 0 || A == 2 ? 0.5 : 0.0));
  }
  if (A == 2 || A == 4 || A == 6) {
    g.bottom = in.I(w.y + kBias, w.ys + kBias);
    g.top = Trunc64(static_cast<double>(g.bottom) - scaledH);
  } else {
    // Only anchor 0 gets the half pixel here; anchors 1, 3 and 5 round down.
    g.bottom = Trunc64(static_cast<double>(g.top) + scaledH + (A == 0 ? 0.5 : 0.0));
  }
  // A negative zoom reverses the edges. A frame gets them back in order, while other shapes pass
  // them on reversed.
  if (p.shapeKind == PICTURE_SHAPE_FRAME) {
    if (g.left > g.right) std::swap(g.left, g.right);
    if (g.top > g.bottom) std::swap(g.top, g.bottom);
  }
}

// The text turns about the centre of its box, whatever the anchor.
void TextOrigin(const Game_Picture& p, const Working& w, const Interp& in, PictureGeometry& g) {
  const int A = p.anchor, As = p.transitionAnchor;
  const int32_t W = p.patternWidth, Ws = p.previousPatternWidth, H = p.patternHeight, Hs = p.previousPatternHeight;
  const double width = in.D(W * w.zx, Ws * w.zxs) / 100, height = in.D(H * w.zy, Hs * w.zys) / 100;
  const double rad = static_cast<double>(in.I(w.a, w.as)) * kPi / 1800;
  const double c = std::cos(rad), s = std::sin(rad);
  // No bias here: the origin stays a double and is not truncated in this function.
  const double left = in.D(w.x - AnchorX(A, W, w.zx), w.xs - AnchorX(As, Ws, w.zxs));
  const double top = in.D(w.y - AnchorY(A, H, w.zy), w.ys - AnchorY(As, Hs, w.zys));
  const double S = std::max(WindowScale, 1);
  // The text is turned about its origin, so the origin is moved until the box centre comes back to
  // its place. For a box of 100 by 20 turned by 900, it goes to left + 50 + 10 and top + 10 - 50.
  // S turns the result into drawing pixels.
  g.originX = S * (left + width / 2 * (1 - c) + height / 2 * s);
  g.originY = S * (top + height / 2 * (1 - c) - width / 2 * s);
}

// The tests run in order of precedence: a string picture ignores the frame and free transform
// flags, and a frame or shape ignores the free transform flag. Text returns early because its
// origin carries no bias to remove.
PictureGeometry Place(const Game_Picture& p, const Working& w, const Interp& in) {
  PictureGeometry g;
  if (p.stringPicture) {
    g.shape = PictureShapeOfDraw::Text;
    TextOrigin(p, w, in, g);
    return g;
  }
  if (p.frameOrShape) {
    g.shape = PictureShapeOfDraw::FrameOrShape;
    FrameRectangle(p, w, in, g);
  } else if (p.freeTransform) {
    g.shape = PictureShapeOfDraw::FreeTransform;
    FreeCorners(w, in, g);
  } else if (w.a == w.as && w.a % 3600 == 0) {
    // Needs equal angles at both ends as well as a whole number of turns: a picture resting at
    // 3600 is unrotated, one turning from 0 to 3600 is drawn rotated on the way.
    g.shape = PictureShapeOfDraw::Unrotated;
    UnrotatedRectangle(p, w, in, g);
  } else {
    g.shape = PictureShapeOfDraw::Rotated;
    RotatedPoint(p, w, in, g);
  }
  // Past the int32 range nothing can reach the screen; the bound keeps the
  // products below (zoom about a point, window scale) inside 64 bits.
  auto unbias = [](int64_t& v) { v = std::clamp<int64_t>(v - kBias, INT32_MIN, INT32_MAX); };
  // Fields the shape does not use are changed too; the later steps read just those belonging to
  // g.shape.
  for (int64_t* v : {&g.left, &g.top, &g.right, &g.bottom, &g.px, &g.py}) unbias(*v);
  for (int i = 0; i < 4; ++i) {
    unbias(g.cornerX[i]);
    unbias(g.cornerY[i]);
  }
  return g;
}

// Applies f to the x coordinates the shape is drawn from, so scrolling, wrapping and zooming need
// no shape cases of their own. Text is left out: its origin is a double in drawing pixels and is
// moved separately.
template <typename F>
void ForEachX(PictureGeometry& g, F f) {
  if (g.shape == PictureShapeOfDraw::Text) return;
  if (g.shape == PictureShapeOfDraw::FreeTransform) {
    for (int64_t& v : g.cornerX) f(v);
  } else if (g.shape == PictureShapeOfDraw::Rotated) {
    f(g.px);
  } else {
    f(g.left);
    f(g.right);
  }
}
template <typename F>
void ForEachY(PictureGeometry& g, F f) {
  if (g.shape == PictureShapeOfDraw::Text) return;
  if (g.shape == PictureShapeOfDraw::FreeTransform) {
    for (int64_t& v : g.cornerY) f(v);
  } else if (g.shape == PictureShapeOfDraw::Rotated) {
    f(g.py);
  } else {
    f(g.top);
    f(g.bottom);
  }
}

// The single x that decides whether the picture wraps: the mean of the corners, the centre of a
// rotated image, or the left edge.
int64_t ReferenceX(const PictureGeometry& g) {
  if (g.shape == PictureShapeOfDraw::FreeTransform)
    return (g.cornerX[0] + g.cornerX[1] + g.cornerX[2] + g.cornerX[3]) / 4;
  return g.shape == PictureShapeOfDraw::Rotated ? g.px : g.left;
}
int64_t ReferenceY(const PictureGeometry& g) {
  if (g.shape == PictureShapeOfDraw::FreeTransform)
    return (g.cornerY[0] + g.cornerY[1] + g.cornerY[2] + g.cornerY[3]) / 4;
  return g.shape == PictureShapeOfDraw::Rotated ? g.py : g.top;
}

// Two passes of the wrap of a looping map: the picture is moved by whole
// maps toward the screen.
void WrapAxis(int64_t mapPixels, int64_t screen, bool lowInclusive, int64_t (*reference)(const PictureGeometry&),
              PictureGeometry& g, int32_t& loopOffset, bool horizontal) {
  // On a map smaller than the screen the low limit moves out by half the difference. With screen
  // 320 and map 256 it is -32: a reference at -20 stays, one at -40 moves to 216. A map as large
  // as the screen or larger has its limit at 0.
  const int64_t half = (screen - mapPixels) / 2;
  const int64_t low = half >= 0 ? -half : 0;
  // Each pass moves by one map at most, so a far picture may need both: with map 256 and limit
  // -32, -500 goes to -244 and then to 12. Anything farther out stays where the second pass leaves
  // it.
  for (int pass = 0; pass < 2; ++pass) {
    const int64_t ref = reference(g);
    int64_t shift = 0;
    if (lowInclusive ? ref <= low : ref < low)
      shift = mapPixels;
    else if (ref > screen)
      shift = -mapPixels;
    if (shift == 0) continue;
    auto add = [&](int64_t& v) { v += shift; };
    if (horizontal)
      ForEachX(g, add);
    else
      ForEachY(g, add);
    // Keeps the total shift of both passes on the picture, in unscaled pixels.
    loopOffset = SaturateInt32(loopOffset + shift);
  }
}

// A string picture's origin is in drawing pixels: it moves by whole maps of S
// drawing pixels each.
void WrapTextAxis(int64_t mapPixels, int64_t screen, int64_t S, double& origin, int32_t& loopOffset) {
  const int64_t half = (screen - mapPixels) / 2;
  const int64_t low = half >= 0 ? -half : 0;
  for (int pass = 0; pass < 2; ++pass) {
    // Brought back to unscaled pixels to compare with the map and screen sizes; the shift is
    // multiplied by S again when it is added to the origin.
    const double ref = origin / static_cast<double>(S);
    int64_t shift = 0;
    if (ref < static_cast<double>(low))
      shift = mapPixels;
    else if (ref > static_cast<double>(screen))
      shift = -mapPixels;
    if (shift == 0) continue;
    origin += static_cast<double>(shift * S);
    loopOffset = SaturateInt32(loopOffset + shift);
  }
}

void ScrollLinkText(Game_Picture& p, PictureGeometry& g) {
  int32_t qx = 0, qy = 0;
  PictureMapScrollQuarters(&qx, &qy);
  const int64_t S = std::max(WindowScale, 1);
  // The scroll comes in quarter pixels, so text can follow it more finely than the whole pixels
  // ScrollLink uses for the other shapes. With S 2, a scroll of 5 quarters is 10 / 4, cut to 2
  // drawing pixels.
  g.originX -= static_cast<double>(static_cast<int64_t>(qx) * S / 4);
  g.originY -= static_cast<double>(static_cast<int64_t>(qy) * S / 4);
  bool loopX = false, loopY = false;
  PictureMapLoops(&loopX, &loopY);
  int32_t mapW = 0, mapH = 0;
  PictureMapSize(&mapW, &mapH);
  if (loopX) WrapTextAxis(static_cast<int64_t>(mapW) * ChipSize, ScreenPixelWidth / S, S, g.originX, p.loopOffsetX);
  if (loopY) WrapTextAxis(static_cast<int64_t>(mapH) * ChipSize, ScreenPixelHeight / S, S, g.originY, p.loopOffsetY);
}

void ScrollLink(Game_Picture& p, PictureGeometry& g) {
  // Cleared first because the wrap adds to these; otherwise the shifts of earlier draws would pile
  // up.
  p.loopOffsetX = p.loopOffsetY = 0;
  if (g.shape == PictureShapeOfDraw::Text) {
    ScrollLinkText(p, g);
    return;
  }
  int32_t sx = 0, sy = 0;
  PictureMapScrollPixels(&sx, &sy);
  // The scroll must come off before the wrap, which compares the reference point with the screen's
  // limits.
  ForEachX(g, [&](int64_t& v) { v -= sx; });
  ForEachY(g, [&](int64_t& v) { v -= sy; });
  bool loopX = false, loopY = false;
  PictureMapLoops(&loopX, &loopY);
  int32_t mapW = 0, mapH = 0;
  PictureMapSize(&mapW, &mapH);
  const int64_t scale = std::max(WindowScale, 1);
  // A free transform also wraps vertically when its reference lies exactly on the low limit; the
  // horizontal axis and the other shapes need it to be below.
  const bool free = g.shape == PictureShapeOfDraw::FreeTransform;
  if (loopX)
    WrapAxis(static_cast<int64_t>(mapW) * ChipSize, ScreenPixelWidth / scale, false, &ReferenceX, g, p.loopOffsetX,
             true);
  if (loopY)
    WrapAxis(static_cast<int64_t>(mapH) * ChipSize, ScreenPixelHeight / scale, free, &ReferenceY, g, p.loopOffsetY,
             false);
}

// Moves points away from the zoom centre by the rate and then adds the effect offset, which is
// therefore not zoomed. Rectangles and corners grow by this alone; for rotated images and text
// just the position moves, and DrawImageOnce applies the rate to their size.
void ZoomAboutPoint(const PictureEffectContribution& e, PictureGeometry& g) {
  const int64_t rate = e.zoomRate;
  if (g.shape == PictureShapeOfDraw::Text) {
    const double S = std::max(WindowScale, 1);
    // The centre and the offset are multiplied by S because a text origin is in drawing pixels.
    g.originX = ((g.originX - e.zoomCentreX * S) * static_cast<double>(rate - 100)) / 100 + g.originX + S * e.offsetX;
    g.originY = ((g.originY - e.zoomCentreY * S) * static_cast<double>(rate - 100)) / 100 + g.originY + S * e.offsetY;
    return;
  }
  auto zoom = [rate](int64_t v, int64_t centre, double offset) {
    // Centre 160, rate 150 and v 200 give 40 * 50 / 100 = 20, so the point moves to 220. At rate
    // 100 only the offset is left.
    const int64_t moved = static_cast<int64_t>(static_cast<__int128>(v - centre) * (rate - 100) / 100);
    return std::clamp<int64_t>(Trunc64(static_cast<double>(moved + v) + offset), INT32_MIN, INT32_MAX);
  };
  ForEachX(g, [&](int64_t& v) { v = zoom(v, e.zoomCentreX, e.offsetX); });
  ForEachY(g, [&](int64_t& v) { v = zoom(v, e.zoomCentreY, e.offsetY); });
}

void RecordGeometry(Game_Picture& p, const PictureGeometry& g, const Working& w, const Interp& in,
                    const PictureEffectContribution& e) {
  // Takes left, top, right, bottom but stores left, right, top, bottom, the order of drawnBox.
  auto box = [&](double l, double t, double r, double b) { p.drawnBox = {l, r, t, b}; };
  const bool turned = w.a != w.as || w.a % 3600 != 0;
  if (g.shape == PictureShapeOfDraw::Unrotated || g.shape == PictureShapeOfDraw::FrameOrShape) {
    box(static_cast<double>(g.left), static_cast<double>(g.top), static_cast<double>(g.right),
        static_cast<double>(g.bottom));
    return;
  }
  if (g.shape == PictureShapeOfDraw::FreeTransform) {
    static constexpr int kOrderX[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
      p.drawnCorners[i] = static_cast<double>(g.cornerX[kOrderX[i]]);
      p.drawnCorners[4 + i] = static_cast<double>(g.cornerY[i]);
    }
    if (!turned) {
      // A free transform that is not turned has no upright box; all four values are set to -10000
      // instead.
      box(-10000.0, -10000.0, -10000.0, -10000.0);
      return;
    }
  }
  // Rotated images, turned free transforms and text record the rectangle they would have
  // unrotated. It is built afresh from the working values, so it holds the effect offset but
  // neither the scroll nor the zoom about a point, and its bias is taken off by hand.
  PictureGeometry flat;
  UnrotatedRectangle(p, w, in, flat);
  box(static_cast<double>(flat.left - kBias) + e.offsetX, static_cast<double>(flat.top - kBias) + e.offsetY,
      static_cast<double>(flat.right - kBias) + e.offsetX, static_cast<double>(flat.bottom - kBias) + e.offsetY);
}

// Only unrotated images are tested; the other shapes go on to the draw wherever they are.
bool Culled(const PictureGeometry& g) {
  if (g.shape != PictureShapeOfDraw::Unrotated) return false;
  const int64_t scale = std::max(WindowScale, 1);
  // Min and max are needed because a negative zoom reverses the edges. The upper side has 10
  // pixels of slack: a bottom edge at -5 is still drawn, one at -11 is not.
  return std::min(g.left, g.right) > ScreenPixelWidth / scale || std::min(g.top, g.bottom) > ScreenPixelHeight / scale ||
         std::max(g.left, g.right) < 0 || std::max(g.top, g.bottom) < -10;
}

// Runs after RecordGeometry, so the recorded box keeps the unclamped values. Free transforms and
// text pass through unchanged.
void ClampForSoftwareRendering(PictureGeometry& g) {
  auto cx = [](int64_t& v) { v = std::clamp<int64_t>(v, -20000, 20000); };
  auto cy = [](int64_t& v) { v = std::clamp<int64_t>(v, -16000, 16000); };
  if (g.shape == PictureShapeOfDraw::FreeTransform || g.shape == PictureShapeOfDraw::Text) return;
  ForEachX(g, cx);
  ForEachY(g, cy);
}

// The image a picture draws this call: its pattern, or the pattern's cut.
int32_t ImageToDraw(const Game_Picture& p, int32_t n) {
  // -1 means there is no image, so it is returned as it is and not passed on to be cut.
  const int32_t pattern = p.PatternImage(n);
  if (pattern == -1 || !p.cut) return pattern;
  return PictureCutImage(pattern, p.cutX, p.cutY, p.cutWidth, p.cutHeight);
}

// Holds references to the locals of Game_Picture::Draw, so it must not outlive that call.
struct DrawCall {
  Game_Picture& p;
  const PictureGeometry& g;
  const Working& w;
  const Interp& in;
  const PictureEffectContribution& e;
  int32_t image;
};

void DrawImageOnce(const DrawCall& d) {
  Game_Picture& p = d.p;
  const PictureGeometry& g = d.g;
  // Geometry is in unscaled pixels up to this point and is multiplied by the window scale in the
  // calls below, except for text, whose origin has it already, and frames, which are handed over
  // unscaled.
  const int64_t S = std::max(WindowScale, 1);
  const float fs = static_cast<float>(S);
  const double angle = static_cast<double>(d.in.I(d.w.a, d.w.as)) * kRadiansPerTenth;
  switch (g.shape) {
    case PictureShapeOfDraw::FreeTransform: {
      auto fx = [&](int i) { return static_cast<float>(g.cornerX[i]) * fs; };
      auto fy = [&](int i) { return static_cast<float>(g.cornerY[i]) * fs; };
      DrawImageQuadF(fx(0), fy(0), fx(1), fy(1), fx(3), fy(3), fx(2), fy(2), d.image, 1);
      break;
    }
    case PictureShapeOfDraw::Unrotated:
      DrawImageStretched(SaturateInt32(g.left * S), SaturateInt32(g.top * S), SaturateInt32(g.right * S),
                         SaturateInt32(g.bottom * S), d.image, 1);
      break;
    case PictureShapeOfDraw::Rotated: {
      const double rate = d.e.zoomRate;
      if (GameInfo.BehaviourVersion() < kPivotDrawVersion) {
        // Before version 230 a rotated image has one scale for both axes: the x zoom, or the y
        // zoom when the picture's own x zoom is exactly 100. Zoom 100 by 50 draws at 50 percent,
        // 80 by 50 at 80. The test reads the values before the effects, the scale those after.
        const double zt = (p.zoomXTarget == 100.0 ? d.w.zy : d.w.zx) * rate / 100;
        const double zs = (p.zoomXStart == 100.0 ? d.w.zys : d.w.zxs) * rate / 100;
        const double scale = d.in.D(zt, zs) * 0.01 * static_cast<double>(S);
        DrawImageRotatedF(static_cast<float>(g.px * S), static_cast<float>(g.py * S), scale, angle, d.image, 1, 0, 0);
      } else {
        const float sx = static_cast<float>(d.in.D(d.w.zx, d.w.zxs) * 0.01 * static_cast<double>(S) * rate / 100);
        const float sy = static_cast<float>(d.in.D(d.w.zy, d.w.zys) * 0.01 * static_cast<double>(S) * rate / 100);
        const bool topCentre = p.anchor == 5 || p.anchor == 6;
        // Completes PivotX and PivotY for anchors 5 and 6. An image 40 wide at scale 1 moves back
        // 20, which puts its centre on x; the half height moves the centre down from where PivotY
        // left it. The scales include the window scale and zoom rate, so both corrections are in
        // drawing pixels.
        const int64_t fx = topCentre ? Trunc64(-p.patternWidth * static_cast<double>(sx) * 0.5) : 0;
        const int64_t fy = topCentre ? Trunc64(p.patternHeight * static_cast<double>(sy) * 0.5) : 0;
        DrawImageRotatedPivotFastF(static_cast<float>(g.px * S + fx), static_cast<float>(g.py * S + fy),
                                   static_cast<float>(p.patternWidth / 2), static_cast<float>(p.patternHeight / 2), sx,
                                   sy, static_cast<float>(angle), d.image, 1, 0, 0);
      }
      break;
    }
    case PictureShapeOfDraw::FrameOrShape:
      DrawPictureFrameOrShape(p, g.left, g.top, g.right, g.bottom, angle);
      break;
    case PictureShapeOfDraw::Text: {
      // The scales leave out the window scale: the text places its glyphs
      // from its origin, which is in drawing pixels already.
      const double rate = d.e.zoomRate;
      p.text.originX = static_cast<float>(g.originX);
      p.text.originY = static_cast<float>(g.originY);
      p.text.Draw(1, angle, d.in.D(d.w.zx, d.w.zxs) * 0.01 * rate / 100, d.in.D(d.w.zy, d.w.zys) * 0.01 * rate / 100);
      break;
    }
  }
}

// An index outside 0 to 4 takes the mode of index 0, which keeps the read inside the table.
int32_t BlendModeOf(int32_t index) { return kKitBlend[(index >= 0 && index <= 4) ? index : 0]; }

// 255 leaves a channel as it is. From version 306, pictures with a negative id are darkened by the
// screen tone: -55 gives a factor of 200, while a tone above 0 leaves 255.
std::array<int64_t, 3> ToneFactors(const Game_Picture& p) {
  std::array<int64_t, 3> f{255, 255, 255};
  if (p.id >= 0 || GameInfo.BehaviourVersion() < kNegativeIdToneVersion) return f;
  for (int c = 0; c < 3; ++c)
    if (GameScreen.tone[c] <= 0) f[c] = 255 + GameScreen.tone[c];
  return f;
}

// The drawing state of the picture, the first pass and, for colours above
// normal, the additive second pass; blend and brightness are left plain after
// (and the game's smoothing after a nearest-neighbour picture), mask use on.
void DrawPasses(const DrawCall& d) {
  Game_Picture& p = d.p;
  GameScreenMask.SetUse(p.maskUse);
  if (p.nearestNeighbour == 1) SetSamplingMode(0);
  // An erasing picture fades from its opacity to 0 over the erase.
  const double o = static_cast<double>(d.w.o);
  // The erase ignores the start opacity: opacity 200 with 5 of 10 frames left gives 100.
  const int64_t alpha = p.erasing ? Trunc64(o * static_cast<double>(d.in.r) / static_cast<double>(d.in.t))
                                  : Trunc64(d.in.D(o, static_cast<double>(d.w.os)));
  const int alpha32 = SaturateInt32(alpha);
  SetDrawBlend(BlendModeOf(p.blendTarget), alpha32);
  p.drawnOpacity = alpha32;
  const std::array<int64_t, 3> factor = ToneFactors(p);
  const std::array<int64_t, 3> eff{d.e.colourR, d.e.colourG, d.e.colourB};
  std::array<int64_t, 3> colour{}, bright{};
  bool additive = false;
  // Colour 0 is normal. At -55 the brightness is 200, and a tone factor of 200 makes it 200 * 200
  // / 255 = 156. At 60 the first pass stops at 255 and the second one adds the 60; the tone factor
  // applies to the first pass alone.
  for (int c = 0; c < 3; ++c) {
    colour[c] = Trunc64(d.in.D(p.colourTarget[c], p.colourStart[c]));
    const int64_t v = std::min<int64_t>(255, colour[c] + 255 + eff[c]);
    bright[c] = v * factor[c] / 255;
    // Tests both ends of the transition rather than the current colour, so the second pass runs
    // throughout. While a channel's current value is below 0, the pass adds nothing for it.
    additive = additive || p.colourTarget[c] + eff[c] > 0 || p.colourStart[c] + eff[c] > 0;
  }
  SetDrawBrightness(SaturateInt32(bright[0]), SaturateInt32(bright[1]), SaturateInt32(bright[2]));
  DrawImageOnce(d);
  if (additive) {
    SetDrawBrightness(SaturateInt32(std::max<int64_t>(0, colour[0] + eff[0])),
                      SaturateInt32(std::max<int64_t>(0, colour[1] + eff[1])),
                      SaturateInt32(std::max<int64_t>(0, colour[2] + eff[2])));
    SetDrawBlend(kKitAdditive, alpha32);
    DrawImageOnce(d);
  }
  // Not a saver: the mask use stays on for the message window, and the plain
  // state (not the one found) is what the frame's later draws take.
  SetDrawBlend(0, 255);
  SetDrawBrightness(255, 255, 255);
  if (p.nearestNeighbour == 1) SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
}

}  // namespace

void Game_Picture::Draw(bool drawNow) {
  if (erased || hidden) return;
  // Interp divides by the length.
  if (transitionLength < 1) transitionLength = 1;
  if (erasing) {
    // An erasing picture stands still at its targets while the remaining frames drive the fade in
    // DrawPasses.
    xStart = xTarget;
    yStart = yTarget;
    zoomXStart = zoomXTarget;
    zoomYStart = zoomYTarget;
    angleStart = angleTarget;
    cornerXStart = cornerXTarget;
    cornerYStart = cornerYTarget;
  }
  const Interp in{std::max(framesRemaining, 0), transitionLength};
  const PictureEffectContribution e = EffectContributions();
  const Working w = WorkingValues(*this, e, in);
  PictureGeometry g = Place(*this, w, in);
  // The zoom centre is applied to positions that are already scrolled and wrapped, so this has to
  // come before ZoomAboutPoint.
  if (scrollLinked) ScrollLink(*this, g);
  ZoomAboutPoint(e, g);
  if (stringPicture) {
    // Set before the early returns below, so the text knows its place even when nothing is drawn.
    text.originX = static_cast<float>(g.originX);
    text.originY = static_cast<float>(g.originY);
  }
  // Also ahead of the returns: a picture that is transparent, off the screen or called with
  // drawNow false still has its box updated.
  RecordGeometry(*this, g, w, in, e);

  // Patterns count from 1. A running animation replaces the number for this draw without changing
  // patternTarget.
  int32_t n = patternTarget;
  // Compared unsigned: a pattern below 1 past the end draws the last one, 0 nothing.
  if (e.animationActive)
    n = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint32_t>(e.animationPattern), patterns.size()));
  const bool image = !frameOrShape && !stringPicture;
  if (image && n < 1) return;
  if (in.I(w.o, w.os) < 1) return;
  if (GameIniSettings.SoftModeFlag == 1) ClampForSoftwareRendering(g);
  if (Culled(g)) return;
  // With drawNow false the call only refreshes the picture's recorded state.
  if (!drawNow) return;
  // Looked up last, so no cut is requested for a picture that one of the tests above has turned
  // away.
  const int32_t drawn = image ? ImageToDraw(*this, n) : 0;
  // Past the last pattern, or a cut that fits no pattern: nothing to draw.
  if (image && drawn == -1) return;

  DrawPasses(DrawCall{*this, g, w, in, e, drawn});
}
