// Rich text state: the colour table, the reveal and the per-line metrics.
#include "presentation/rich_text.h"

#include <algorithm>
#include <cmath>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "platform/kit_font.h"
#include "platform/surface.h"
#include "presentation/text_tokens.h"
#include "shellstate/game_system.h"
#include "presentation/int_clamp.h"

namespace {

// Holds the reveal state and line metrics that a layout pass works on. Draw calls ResetReveal when
// the source text has changed, which copies it into the working text and rewinds the reveal. After
// that StepReveal moves the position tick by tick, and the pass shows as much as position and
// hidden bytes allow. A measuring pass calls RecordLineMetrics as the pen moves; Measure folds the
// resulting lists into one size, and the drawing takes its alignment from the raw widths.
constexpr int kColorDatabaseType = 12;
constexpr double kInstantReveal = 1000000.0;
constexpr double kMostReveal = 50000000.0;
// The token that sets the speed: marker, length byte, code.
constexpr char kSpeedToken[] = {TEXT_TOKEN_MARKER, 6, static_cast<char>(TEXT_CODE_SPEED), 0};

template <typename T>
void GrowTo(std::vector<T>& list, size_t n) {
  if (list.size() < n) list.resize(n, T());
}

}  // namespace

Game_RichText::Game_RichText() {
  SetDefaultFontStyle(KIT_FONT_ANTIALIAS_8X8);
  SetDefaultFontThickness(5);
}

uint32_t Game_RichText::GetColor(int index) const {
  // Edge and shadow indices start at -1, so a colour that no token has set takes this path and
  // comes out black.
  if (index < 0 || static_cast<size_t>(index) >= colorTable.size()) return PackColor(0, 0, 0);
  return colorTable[static_cast<size_t>(index)];
}

void Game_RichText::RefreshColors() {
  if (!colorsStale) return;
  colorsStale = 0;
  // A negative count would become a huge size once cast to size_t, so it is raised to 0 and gives
  // an empty table.
  const int count = std::max(0, SystemDatabase.GetRecordCount(kColorDatabaseType));
  colorTable.assign(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    const int r = std::max(0, SystemDatabase.GetNumber(kColorDatabaseType, i, 0));
    const int g = std::max(0, SystemDatabase.GetNumber(kColorDatabaseType, i, 1));
    const int b = std::max(0, SystemDatabase.GetNumber(kColorDatabaseType, i, 2));
    colorTable[static_cast<size_t>(i)] = PackColor(r, g, b);
  }
}

void Game_RichText::ResetReveal() {
  // Draw compares this copy with the source, so drawing the same text again keeps the reveal where
  // it is.
  lastSourceText = sourceText;
  lineWidths.clear();
  lineTops.clear();
  lineHeights.clear();
  widestLine = 0;
  widestRawLine = 0;
  if (instant) {
    revealPosition = kInstantReveal;
  } else {
    previousRevealPosition = 0.0;
    revealPosition = 0.0;
  }
  text = sourceText;
  // The pass honours a pause or wait token only beyond these positions, so they return to 0 for
  // the new text's tokens to work.
  pausePosition = pauseCounter = waitPosition = hiddenBytes = 0;
  stoppedAtWait = autoClose = 0;
  // A speed token caps the speed so that the text up to it shows in one tick.
  const size_t p = text.find(kSpeedToken, 0, 3);
  if (p != std::string::npos) {
    // With the token at byte 9 and FramesPerTick 2, the cap is 10 * 30 / 2 = 150, and one tick
    // then reveals 2 * 150 / 30 = 10 units. A speed already below the cap stays as it is.
    const double cap = static_cast<double>(p + 1) * 30.0 / std::max(1, FramesPerTick);
    revealSpeed = std::max(1.0, std::min(revealSpeed, cap));
  }
}

void Game_RichText::StepReveal() {
  previousRevealPosition = revealPosition;
  // The pause is tested before it is counted down, so the tick that brings the counter to 0 still
  // holds the text: a pause of 16 at one frame per tick holds for 16 ticks.
  if (!stoppedAtWait && pauseCounter <= 0)
    revealPosition = std::min(kMostReveal, revealPosition + FramesPerTick * revealSpeed / 30.0);
  if (pauseCounter >= 1) pauseCounter -= FramesPerTick;
}

bool Game_RichText::IsFullyShown() const {
  // Adding the hidden bytes turns reveal units into a byte position. They are counted by the
  // latest pass, so the answer is as recent as that pass.
  return static_cast<int64_t>(Truncated(revealPosition)) + hiddenBytes >= static_cast<int64_t>(text.size());
}

bool Game_RichText::WillBeFullyShown() const {
  return static_cast<double>(Truncated(revealPosition)) + hiddenBytes - FramesPerTick * revealSpeed / 30.0 + 1.0 >=
         static_cast<double>(text.size());
}

void Game_RichText::RecordLineMetrics(int height) {
  if (line < 0) return;
  const size_t n = static_cast<size_t>(line) + 1;
  GrowTo(lineWidths, n);
  GrowTo(lineTops, n);
  GrowTo(lineHeights, n);
  GrowTo(lineRawWidths, n);
  const size_t l = static_cast<size_t>(line);
  const int factor = std::max(1, resolutionFactor);
  const int w = static_cast<int>(static_cast<int64_t>(penX) * 2 / factor);
  // Widths only grow, because a move token can take the pen back within a line. The raw width
  // changes together with the scaled one so that both describe the same pen position.
  if (lineWidths[l] < w) {
    lineWidths[l] = w;
    lineRawWidths[l] = penX;
    widestLine = std::max(widestLine, w);
    widestRawLine = std::max(widestRawLine, penX);
  }
  lineTops[l] = static_cast<int>(static_cast<int64_t>(penY) * 2 / factor);
  lineHeights[l] = height;
}

void Game_RichText::Measure(int* width, int* height) {
  Draw(0, 0.0, 1.0, 1.0);
  int64_t w = 0, h = 0;
  for (size_t i = 0; i < lineWidths.size(); ++i) {
    w = std::max<int64_t>(w, lineWidths[i]);
    // A glyph in choice mode resizes lineHeights to the number of choices, so that list can be
    // shorter than lineWidths.
    const int64_t top = i < lineTops.size() ? lineTops[i] : 0;
    const int64_t lineHeight = i < lineHeights.size() ? lineHeights[i] : 0;
    // The height is the lowest line bottom, not a sum of heights, since position tokens can place
    // lines over one another.
    h = std::max(h, lineHeight + top);
  }
  if (width) *width = static_cast<int>(std::min<int64_t>(w, INT32_MAX));
  if (height) *height = static_cast<int>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

int ClampFontSize(int n) {
  const int scale = std::max(1, WindowScale);
  const int version = GameInfo.BehaviourVersion();
  const bool replace = GameSystem.systemVersion.platformId < 2;
  if (scale < 2) {
    int lower = 4;
    if (version < 220) n = std::min(n, 128), lower = 7;
    n = std::max(n, lower);
    // The replacement follows the lower bound, so it sees the raised size: below version 220 a
    // request for 5 becomes 7 and stays 7, while 10 becomes 9.
    if (replace) {
      switch (n) {
        case 8: n = 7; break;
        case 10: case 11: n = 9; break;
        case 13: n = 12; break;
        case 18: n = 17; break;
        case 22: n = 21; break;
        case 26: n = 25; break;
        default: break;
      }
    }
    return std::min(n, 128);
  }
  if (version < 220) n = std::min(n, 80);
  n = std::max(n, 2);
  if (replace) {
    switch (n) {
      case 4: n = 3; break;
      case 5: n = 6; break;
      case 9: n = 8; break;
      case 11: n = 10; break;
      case 13: n = 12; break;
      default: break;
    }
  }
  // The limit shrinks as the window scale grows: at scale 3 it is 42, which is 126 pixels once
  // enlarged.
  return std::min(n, 128 / scale);
}
