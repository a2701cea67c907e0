// A picture's frame: the delayed commands that are due, the text reveal, the
// erase countdown and the transition step; the list's frame, which runs it
// for every picture (in one file, so that it is inlined there); and the
// properties scripts read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "interpreter/debug_text.h"
#include "presentation/int_clamp.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"
#include "presentation/picture_list.h"
#include "presentation/picture_movie.h"
#include "presentation/picture_effects.h"
#include "presentation/picture_map_hooks.h"
#include "shellstate/game_input.h"

namespace {

// From this behaviour version a turned or free-transformed picture is hit
// by its outline, not by its box.
constexpr int kPolygonHitVersion = 230;
// An angle sum above this (2 pi less a little) means the point is inside.
constexpr double kInsideAngleSum = 6.233185307;

double InterpolateDouble(double target, double start, int32_t r, int32_t l) { return (start - target) * r / l + target; }

int32_t At(const std::vector<int32_t>& r, size_t i) { return i < r.size() ? r[i] : 0; }

std::array<int32_t, 8> Corners(const std::vector<int32_t>& r, size_t from) {
  std::array<int32_t, 8> c{};
  for (size_t i = 0; i < 8; ++i) c[i] = At(r, from + i);
  return c;
}

struct Point {
  double x, y;
};

// The angles the edges a -> b subtend at the origin (the mouse), summed. A
// vertex on the mouse itself makes the point inside.
double AngleSum(const Point* pts, const int* order, int n, bool* onCorner) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const Point a = pts[order[i]], b = pts[order[(i + 1) % n]];
    const double la = std::trunc(std::hypot(a.x, a.y)), lb = std::trunc(std::hypot(b.x, b.y));
    if (la == 0.0 || lb == 0.0) {
      *onCorner = true;
      return 0.0;
    }
    sum += std::acos(std::clamp((a.x * b.x + a.y * b.y) / (lb * la), -1.0, 1.0));
  }
  return sum;
}

}  // namespace

// A row too short to name its kind (a damaged save) runs nothing.
void Game_Picture::RunDelayedRow(const std::vector<int32_t>& r, const std::string& s0) {
  if (r.size() < 2) return;
  const int32_t kind = r[1];
  switch (kind) {
    case PICTURE_KIND_IMAGE:
    case PICTURE_KIND_FRAME_OR_SHAPE:
      ShowImage(At(r, 2), At(r, 3), At(r, 4), At(r, 5), At(r, 6), At(r, 7), At(r, 8), At(r, 9), At(r, 10), At(r, 11),
                At(r, 12), At(r, 13), At(r, 14), 0, At(r, 15), kind, s0);
      break;
    case PICTURE_KIND_TEXT:
      ShowText(At(r, 2), At(r, 3), At(r, 4), At(r, 5), At(r, 6), At(r, 7), At(r, 8), At(r, 9), At(r, 10), At(r, 11),
               At(r, 12), 0, At(r, 13), s0);
      break;
    case PICTURE_KIND_MOVE:
      Move(At(r, 2), At(r, 3), At(r, 4), At(r, 5), At(r, 6), At(r, 7), At(r, 8), At(r, 9), At(r, 10), At(r, 11), 0,
           At(r, 12) != 0);
      break;
    case PICTURE_KIND_ERASE: Erase(At(r, 2), 0, At(r, 3)); break;
    case PICTURE_KIND_FREE_TRANSFORM:
      ShowFreeTransform(At(r, 2), At(r, 3), Corners(r, 4), At(r, 12), At(r, 13), At(r, 14), At(r, 15), At(r, 16),
                        At(r, 17), At(r, 18), At(r, 19), At(r, 20), 0, At(r, 21), kind, s0);
      break;
    case PICTURE_KIND_MOVE_CORNERS:
      MoveFreeTransform(Corners(r, 2), At(r, 10), At(r, 11), At(r, 12), At(r, 13), At(r, 14), At(r, 15), At(r, 16),
                        At(r, 17), 0, At(r, 18) != 0);
      break;
    default: break;
  }
}

// A row whose delay is below 1 runs and leaves both queues; the others wait.
// The rows are taken out before they run, since a running show may queue again.
void Game_Picture::RunDueDelayedCommands(size_t from) {
  for (size_t i = from; i < delayedNumberRows.size();) {
    if (!delayedNumberRows[i].empty() && delayedNumberRows[i][0] >= 1) {
      delayedNumberRows[i][0] = SaturateInt32(static_cast<int64_t>(delayedNumberRows[i][0]) - FramesPerTick);
      ++i;
      continue;
    }
    const std::vector<int32_t> row = std::move(delayedNumberRows[i]);
    std::vector<std::string> text;
    if (i < delayedTextRows.size()) {
      text = std::move(delayedTextRows[i]);
      delayedTextRows.erase(delayedTextRows.begin() + static_cast<std::ptrdiff_t>(i));
    }
    delayedNumberRows.erase(delayedNumberRows.begin() + static_cast<std::ptrdiff_t>(i));
    RunDelayedRow(row, text.empty() ? std::string() : text[0]);
    if (TestPlayMode == 1 && DebugWindowOpen && text.size() >= 2 && !text[1].empty()) AppendDebugLogEntry(text[1]);
  }
}

// The frame's step of the queue while every row waits: the delays count
// down in place, and the first row that is due hands the rest of the walk
// to RunDueDelayedCommands. Beside the update, so that it is inlined there.
[[gnu::always_inline]] inline void Game_Picture::StepDelayedCommands() {
  const int64_t step = FramesPerTick;
  for (size_t i = 0; i < delayedNumberRows.size(); ++i) {
    std::vector<int32_t>& row = delayedNumberRows[i];
    if (row.empty() || row[0] < 1) {
      RunDueDelayedCommands(i);
      return;
    }
    row[0] = SaturateInt32(row[0] - step);
  }
}

// Beside the update, which runs it for most pictures every frame, so that
// it is inlined there.
bool Game_Picture::StepElapsed() {
  framesRemaining = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(framesRemaining) - FramesPerTick, -1));
  return true;
}

[[gnu::always_inline]] inline void Game_Picture::StepFrame() {
  // Each step is called only when it has something to do: most live in
  // other files, and a call per picture per frame shows at 10,000 pictures.
  if (!delayedNumberRows.empty()) StepDelayedCommands();
  if (stringPicture) text.StepReveal();
  if (!effectsIdle) AdvancePictureEffects(*this);
  if (movieSettingsPending == 1 || movie == 1) StepPictureMovie(*this);
  if (erasing) {
    framesRemaining = SaturateInt32(static_cast<int64_t>(framesRemaining) - FramesPerTick);
    if (framesRemaining <= 0) EraseNow();
  } else if (framesRemaining != -1 || FramesPerTick < 0) {
    // At rest (-1) the step would store the -1 it read: skipping it keeps
    // the record's cache line clean.
    StepElapsed();
  }
}

void Game_Picture::Update() { StepFrame(); }

namespace {

// Each picture's update touches one line of a large record, at a fixed
// stride: asking for the line of a picture a few places ahead overlaps its
// fetch with the updates between.
constexpr size_t kPrefetchAhead = 8;

bool Removable(const Game_Picture& p) { return p.erased && p.delayedNumberRows.empty(); }

}  // namespace

// Each run of finished pictures goes with one removal, so a frame that ends
// many pictures does not move the tail once per picture.
void UpdatePictures() {
  PictureRecords& list = GamePictureList.pictures;
  size_t runStart = 0, runLength = 0;
  bool removedAny = false;
  // A picture's update changes that picture alone, never the list, so the
  // records stay in their places until a removal here moves the pointers
  // behind it. Held in locals: the update's byte-sized stores could alias the
  // list's own fields, and the compiler would reload them for every picture.
  PictureRecords::iterator records = list.begin();
  size_t size = list.size();
  for (size_t i = 0; i < size; ++i) {
    if (i + kPrefetchAhead < size) __builtin_prefetch(&records[i + kPrefetchAhead].framesRemaining, 1);
    Game_Picture& p = records[i];
    p.StepFrame();
    if (Removable(p)) {
      if (runLength == 0) runStart = i;
      ++runLength;
      continue;
    }
    if (runLength == 0) continue;
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(runStart);
    list.erase(first, first + static_cast<std::ptrdiff_t>(runLength));
    records = list.begin();
    size = list.size();
    removedAny = true;
    i = runStart;
    runLength = 0;
  }
  if (runLength > 0) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(runStart), list.end());
    removedAny = true;
  }
  // A frame that removed nothing over an index already exact leaves it as it
  // is: the rebuild would touch every record again for the same result.
  Game_PictureList& all = GamePictureList;
  const bool exact = !removedAny && all.indexCount == static_cast<int32_t>(list.size()) && all.ids.size() == list.size();
  if (!exact) all.RebuildIndex();
  FreeUnusedPictureFiles();
}

bool Game_Picture::MouseIsOver() {
  Draw(false);
  const int32_t r = std::max(0, framesRemaining), l = std::max(transitionLength, 1);
  const int32_t angleShown = InterpolateInt(angleTarget, angleStart, r, l);
  const int64_t angleOffset = PictureEffectValue(effect[PEFFECT_ANGLE_TARGET], effect[PEFFECT_ANGLE_START],
                                                effect[PEFFECT_ANGLE_LEFT], effect[PEFFECT_ANGLE_TOTAL]);
  const double theta = static_cast<double>(angleShown + angleOffset) * 3.1415926535 / 1800;
  const double mx = GameInput.mouseX, my = GameInput.mouseY;
  const std::array<double, 8>& c = drawnCorners;
  if (GameInfo.BehaviourVersion() >= kPolygonHitVersion && !frameOrShape && (freeTransform || theta != 0.0)) {
    Point pts[4];
    if (freeTransform) {
      // Top-left, top-right, bottom-right, bottom-left.
      const double xs[4] = {c[0], c[2], c[3], c[1]}, ys[4] = {c[4], c[5], c[7], c[6]};
      for (int i = 0; i < 4; ++i) pts[i] = {xs[i] - mx, ys[i] - my};
    } else {
      const PictureDrawnBox& b = drawnBox;
      const double cx = std::trunc((b.left + b.right) * 0.5), cy = std::trunc((b.top + b.bottom) * 0.5);
      const double xs[4] = {b.left, b.right, b.right, b.left}, ys[4] = {b.top, b.top, b.bottom, b.bottom};
      for (int i = 0; i < 4; ++i) {
        const double dx = xs[i] - cx, dy = ys[i] - cy;
        pts[i] = {cx + dx * std::cos(theta) - dy * std::sin(theta) - mx,
                  cy + dx * std::sin(theta) + dy * std::cos(theta) - my};
      }
    }
    bool onCorner = false;
    if (!freeTransform) {
      static constexpr int kQuad[4] = {0, 1, 2, 3};
      const double sum = AngleSum(pts, kQuad, 4, &onCorner);
      return onCorner || sum > kInsideAngleSum;
    }
    static constexpr int kTriangles[4][3] = {{0, 2, 3}, {0, 1, 2}, {1, 2, 3}, {3, 0, 1}};
    double largest = 0.0;
    for (const auto& t : kTriangles) {
      largest = std::max(largest, AngleSum(pts, t, 3, &onCorner));
      if (onCorner || largest > kInsideAngleSum) return true;
    }
    return false;
  }
  double left = drawnBox.left, right = drawnBox.right, top = drawnBox.top, bottom = drawnBox.bottom;
  if (freeTransform) {
    left = std::trunc(std::min({c[0], c[1], c[2], c[3]}));
    right = std::trunc(std::max({c[0], c[1], c[2], c[3]}));
    top = std::trunc(std::min({c[4], c[5], c[6], c[7]}));
    bottom = std::trunc(std::max({c[4], c[5], c[6], c[7]}));
  }
  return std::min(left, right) <= mx && mx <= std::max(left, right) && std::min(top, bottom) <= my &&
         my <= std::max(top, bottom);
}

int32_t Game_Picture::GetProperty(int32_t selector) {
  const int32_t r = std::max(0, framesRemaining), l = std::max(transitionLength, 1);
  int32_t sx = 0, sy = 0;
  if (scrollLinked) PictureMapScrollPixels(&sx, &sy);
  auto position = [&](const std::array<double, 4>& target, const std::array<double, 4>& start, double plain,
                      double plainStart, int32_t loop, int32_t scroll) {
    if (freeTransform) {
      double s = 0.0;
      for (size_t n = 0; n < 4; ++n) s = std::trunc(s + InterpolateDouble(target[n], start[n], r, l));
      return SaturateInt32(static_cast<int64_t>(PictureTrunc(s / 4)) + loop - scroll);
    }
    return PictureTrunc(InterpolateDouble(plain, plainStart, r, l) - scroll + loop);
  };
  auto corner = [&](const std::array<double, 4>& target, const std::array<double, 4>& start, size_t n, int32_t scroll) {
    return freeTransform ? PictureTrunc(InterpolateDouble(target[n], start[n], r, l) - scroll) : -1;
  };
  const double zoomX = InterpolateDouble(zoomXTarget, zoomXStart, r, l);
  const double zoomY = InterpolateDouble(zoomYTarget, zoomYStart, r, l);
  switch (selector) {
    case 0: return position(cornerXTarget, cornerXStart, xTarget, xStart, loopOffsetX, sx);
    case 1: return position(cornerYTarget, cornerYStart, yTarget, yStart, loopOffsetY, sy);
    case 2: return frameOrShape ? PictureTrunc(static_cast<double>(columns) * zoomXTarget / 100) : patternWidth;
    case 3: return frameOrShape ? PictureTrunc(static_cast<double>(rows) * zoomYTarget / 100) : patternHeight;
    case 4: return patternTarget;
    case 5: return InterpolateInt(opacityTarget, opacityStart, r, l);
    case 6: return InterpolateInt(angleTarget, angleStart, r, l);
    case 7: return PictureTrunc(zoomX == 100.0 ? zoomY : zoomX);
    case 8: return erased ? 0 : (MouseIsOver() ? 1 : 0);
    case 9: return erased ? 0 : (!erasing || framesRemaining > 0 ? 1 : 0);
    case 10: return stringPicture ? (text.WillBeFullyShown() ? 1 : 0) : -1;
    case 11: return PictureTrunc(zoomX);
    case 12: return PictureTrunc(zoomY);
    case 13: case 15: case 17: case 19:
      return corner(cornerXTarget, cornerXStart, static_cast<size_t>((selector - 13) / 2), sx);
    case 14: case 16: case 18: case 20:
      return corner(cornerYTarget, cornerYStart, static_cast<size_t>((selector - 14) / 2), sy);
    case 21: return PictureMoviePosition(handle);
    case 22: return PictureMovieLength(handle);
    default: return -1;
  }
}
