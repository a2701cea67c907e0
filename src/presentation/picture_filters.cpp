// Picture filters: hue, saturation and brightness, blur, inversion and
// levels, applied to a private copy of the picture's image (the filter copy)
// so the image the picture-file cache shares stays untouched.
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"
#include "presentation/int_clamp.h"
#include "presentation/picture.h"
#include "presentation/picture_effects.h"
#include "presentation/picture_files.h"
#include "shellstate/game_ini.h"

namespace {

// Kit filter numbers (ApplyImageFilter).
constexpr int kKitBlur = 1;
constexpr int kKitHueSaturationBrightness = 5;
constexpr int kKitInvert = 6;
constexpr int kKitLevels = 7;
constexpr int kLevelsGammaNeutral = 100;

// A row may be shorter than five values (older or damaged saves): the
// missing values read as 0.
int32_t RowValue(const std::vector<int32_t>& row, size_t i) { return i < row.size() ? row[i] : 0; }

bool SoftwareRendering() { return GameIniSettings.SoftModeFlag == 1; }

// The division of the filter copy: a 3 x 3 frame keeps its size in the
// division fields, so it is cut as the frame is.
void FilterDivision(const Game_Picture& p, int32_t* columns, int32_t* rows) {
  *columns = p.frameOrShape ? 3 : p.columns;
  *rows = p.frameOrShape ? 3 : p.rows;
}

// Rows x columns patterns of w x h, row by row, under the limits of a show:
// at least one column and row, fewer than PICTURE_MAX_PATTERNS patterns.
std::vector<int32_t> CutPatterns(int32_t image, int32_t w, int32_t h, int32_t columns, int32_t rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  std::vector<int32_t> out;
  if (static_cast<int64_t>(columns) * rows >= PICTURE_MAX_PATTERNS) return out;
  out.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < columns; ++i)
      out.push_back(DeriveSubImage(SaturateInt32(static_cast<int64_t>(i) * w),
                                   SaturateInt32(static_cast<int64_t>(j) * h), w, h, image));
  return out;
}

// Software rendering reads a fresh private copy of the file. Only the image
// and its patterns change: a failed load leaves the picture as it was, and
// the geometry (a frame's size, a cut's pattern size, the previous show's
// patterns) stays the shown one.
void LoadPrivateFilterCopy(Game_Picture& p, int32_t columns, int32_t rows) {
  struct Geometry {
    std::vector<int32_t> previousPatterns;
    int32_t previousPatternWidth, previousPatternHeight, imageWidth, imageHeight, patternWidth, patternHeight;
    int32_t movie, rows, columns, shapeKind, filled;
  };
  Geometry kept{p.previousPatterns, p.previousPatternWidth, p.previousPatternHeight, p.imageWidth, p.imageHeight,
                p.patternWidth, p.patternHeight, p.movie, p.rows, p.columns, p.shapeKind, p.filled};
  const int32_t before = p.handle;
  std::vector<int32_t> patternsBefore = p.patterns;
  if (!p.LoadPrivateImage(columns, rows, p.fileName)) return;
  p.previousPatterns = std::move(kept.previousPatterns);
  p.previousPatternWidth = kept.previousPatternWidth;
  p.previousPatternHeight = kept.previousPatternHeight;
  p.imageWidth = kept.imageWidth;
  p.imageHeight = kept.imageHeight;
  p.patternWidth = kept.patternWidth;
  p.patternHeight = kept.patternHeight;
  p.movie = kept.movie;
  p.rows = kept.rows;
  p.columns = kept.columns;
  p.shapeKind = kept.shapeKind;
  p.filled = kept.filled;
  p.handleBeforeFilter = before;
  p.patternsBeforeFilter = std::move(patternsBefore);
  p.filterCopy = p.handle;
}

void ApplyRow(const Game_Picture& p, const std::vector<int32_t>& row) {
  const int32_t p1 = RowValue(row, 1), p2 = RowValue(row, 2), p3 = RowValue(row, 3), f = RowValue(row, 4);
  switch (row[0]) {
    case PFILTER_HUE_RELATIVE: {
      const int32_t hue = ((p1 % 360) + 180) % 360 - 180;
      ApplyImageFilter(p.handle, kKitHueSaturationBrightness, 0, hue, p2, p3);
      break;
    }
    case PFILTER_HUE_ABSOLUTE: ApplyImageFilter(p.handle, kKitHueSaturationBrightness, 1, p1, p2, p3); break;
    case PFILTER_BLUR: {
      const int32_t width = p1 <= 7 ? 8 : p1 <= 11 ? 16 : 32;
      const int64_t strength = static_cast<int64_t>(std::clamp(p1, 0, 16)) * (static_cast<int64_t>(p1) + 1) * 10;
      ApplyImageFilter(p.handle, kKitBlur, width, SaturateInt32(strength));
      break;
    }
    case PFILTER_INVERT: ApplyImageFilter(p.handle, kKitInvert); break;
    case PFILTER_LEVELS:
      ApplyImageFilter(p.handle, kKitLevels, std::clamp(p1, 0, 255), std::clamp(p2, 0, 255), kLevelsGammaNeutral,
                       std::clamp(p3, 0, 255), std::clamp(f, 0, 255));
      break;
    default: break;
  }
}

}  // namespace

void Game_Picture::MakeFilterCopy() {
  if (filterCopy != -1) return;
  int32_t c = 1, r = 1;
  FilterDivision(*this, &c, &r);
  const bool capture = captureKind >= 1;
  if (SoftwareRendering() && !capture) {
    LoadPrivateFilterCopy(*this, c, r);
    return;
  }
  const int32_t copy = CreateRenderTarget(imageWidth, imageHeight, SoftwareRendering() ? 0 : 1);
  // No copy (no image, or one too large): the picture stays as it is.
  if (copy == -1) return;
  {
    ScopedDrawState kept;
    SetDrawTarget(copy);
    SetDrawBlend(0, 255);
    SetDrawBrightness(255, 255, 255);
    DrawImage(0, 0, handle, 1);
  }
  handleBeforeFilter = handle;
  patternsBeforeFilter = std::move(patterns);
  handle = copy;
  filterCopy = copy;
  // A cut picture's pattern size is the cut's: its copy is divided as the file was.
  patterns = cut ? CutPictureImage(copy, imageWidth, imageHeight, c, r)
                 : CutPatterns(copy, patternWidth, patternHeight, c, r);
}

void Game_Picture::ApplyFilter(const std::vector<int32_t>& row) {
  if (row.empty() || stringPicture || shapeKind >= 0) return;
  MakeFilterCopy();
  // Without a copy a filter would change the image the cache shares.
  if (filterCopy == -1) return;
  ApplyRow(*this, row);
}

void Game_Picture::MakeOwnFilterCopy() {
  if (filterCopy == -1) return;
  handle = handleBeforeFilter;
  patterns = std::move(patternsBeforeFilter);
  patternsBeforeFilter.clear();
  handleBeforeFilter = -1;
  filterCopy = -1;
  const std::vector<std::vector<int32_t>> rows = filterRows;
  for (const std::vector<int32_t>& row : rows) ApplyFilter(row);
}

void Game_Picture::RedivideCapture() {
  if (captureKind < 1) return;
  if (captureKind == 1) handle = GameScreen.mapCaptureImage;
  if (captureKind == 2) handle = GameScreen.screenCaptureImage;
  int32_t c = 1, r = 1;
  FilterDivision(*this, &c, &r);
  patterns = CutPatterns(handle, patternWidth, patternHeight, c, r);
}

void AddPictureFilterRow(Game_Picture& p, std::vector<int32_t> row) {
  if (p.stringPicture || p.shapeKind >= 0 || p.movie == 1) return;
  p.filterRows.push_back(row);
  p.ApplyFilter(row);
}

void RemovePictureFilters(Game_Picture& p) {
  // Rows whose copy could not be made go too, or a reload would apply them.
  p.filterRows.clear();
  if (p.filterCopy == -1) return;
  p.DropFilterCopy();
  if (!p.patterns.empty()) return;
  int32_t c = 1, r = 1;
  FilterDivision(p, &c, &r);
  p.patterns = CutPatterns(p.handle, p.patternWidth, p.patternHeight, c, r);
}
