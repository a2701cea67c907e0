// The picture record: its resting values, the filter copy and the immediate
// erase.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "gamedata/startup_values.h"
#include "platform/kit_image.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"

// Gives a picture its resting values and takes it back to them. A reset builds a new record
// through the constructor, carries a chosen set of fields into it and assigns it over the old one.
// While filterCopy is not -1, the unfiltered handle and patterns wait in their own fields, and an
// immediate erase puts them back before it zeroes the handles.
int32_t PictureTrunc(double v) {
  // Positions grow without limit under relative moves: saturate, never wrap.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void PictureAnchorOffset(int32_t a, int32_t w, int32_t h, int32_t* ox, int32_t* oy) {
  // Anchor 5 on a 33 x 20 image gives 16, 0: half the width, rounded down, and no height.
  static constexpr int kX[7] = {0, 1, 0, 2, 2, 1, 1};  // 0 none, 1 half, 2 whole
  static constexpr int kY[7] = {0, 1, 2, 0, 2, 0, 2};
  *ox = 0;
  *oy = 0;
  if (a < 0 || a > 6) return;
  *ox = kX[a] == 2 ? w : kX[a] == 1 ? w / 2 : 0;
  *oy = kY[a] == 2 ? h : kY[a] == 1 ? h / 2 : 0;
}

Game_Picture::Game_Picture() {
  effect[PEFFECT_KIND1] = 0x646464;
  effect[PEFFECT_KIND1 + 1] = 0x646464;
  effect[PEFFECT_KIND4 + 4] = 100;
  effect[PEFFECT_KIND4 + 5] = 100;
  for (int i = 0; i < 4; ++i) effect[PEFFECT_KIND12 + i] = 100;
}

// Fields not moved or copied here, id included, end with the constructor's values.
void Game_Picture::Reset() {
  Game_Picture fresh;
  fresh.patterns = std::move(patterns);
  fresh.previousPatterns = std::move(previousPatterns);
  fresh.previousFileName = std::move(previousFileName);
  fresh.fileName = std::move(fileName);
  fresh.cornerXStart = cornerXStart;
  fresh.cornerYStart = cornerYStart;
  fresh.drawnCorners = drawnCorners;
  fresh.movieVolume = movieVolume;
  fresh.movieSpeed = movieSpeed;
  fresh.filterRows = std::move(filterRows);
  fresh.patternsBeforeFilter = std::move(patternsBeforeFilter);
  // Both delayed queues go together: row i of one belongs to row i of the other.
  *this = std::move(fresh);
}

int32_t Game_Picture::PatternImage(int32_t n) const {
  // n counts from 1, so 1 reads patterns[0]; 0 or a number past the end gives -1.
  if (n < 1 || static_cast<size_t>(n) > patterns.size()) return -1;
  return patterns[static_cast<size_t>(n - 1)];
}

void Game_Picture::FitPatternSizeToCut() {
  if (cut == 0) return;
  patternWidth = std::min(patternWidth, cutWidth);
  patternHeight = std::min(patternHeight, cutHeight);
}

void Game_Picture::DropFilterCopy() {
  if (filterCopy == -1) return;
  for (int32_t p : patterns) DeleteImage(p);
  DeleteImage(filterCopy);
  handle = handleBeforeFilter;
  patterns = std::move(patternsBeforeFilter);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  patternsBeforeFilter.clear();
  filterCopy = -1;
  handleBeforeFilter = -1;
  filterRows.clear();
}

void Game_Picture::EraseNow() {
  MarkPictureFile(PICTURE_MARK_RELEASED, id, fileName);
  // Must precede the zeroing below, since it can write handleBeforeFilter into handle.
  DropFilterCopy();
  erased = true;
  hidden = true;
  handle = 0;
  previousHandle = 0;
}
