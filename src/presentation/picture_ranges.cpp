// Picture commands over ranges of IDs: the shows create what is missing in ID
// order, the other front ends walk the existing pictures of the range, and
// every picture remembers which command showed or moved it.
#include "presentation/picture_ranges.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

#include "gamedata/error_report.h"
#include "gamedata/text_helpers.h"
#include "interpreter/world_hooks.h"
#include "messages/messages.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"
#include "presentation/picture_list.h"

namespace {

constexpr int32_t kEffectCopy = 15;
constexpr int32_t kEffectCopyAndErase = 16;
constexpr int32_t kEffectMaskOn = 1001;
constexpr int32_t kEffectMaskOff = 1002;

// Where the running command is: map, map event, common event, line.
std::array<int32_t, 4> RunningCommandLocation() {
  const InterpreterWorldHooks& hooks = InstalledInterpreterWorldHooks;
  const int32_t map = hooks.currentMapId ? hooks.currentMapId() : -1;
  return {map, GameErrorContext.mapEventId, GameErrorContext.commonEventId, GameErrorContext.line};
}

void ShowRangeWarning(int32_t first, int32_t last) {
  ShowErrorOverlay(
      1, TranslateText("[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"),
      FormatIntRotating(first) + " - " + FormatIntRotating(last), ErrorLocation());
}

int64_t RangeSpan(int32_t first, int32_t last) { return std::llabs(int64_t{last} - first); }

// The warning of a wide show; false when the show must not run at all.
bool ShowRangeAllowed(int32_t first, int32_t last) {
  const int64_t span = RangeSpan(first, last);
  if (span >= PICTURE_RANGE_WARNING_SPAN) ShowRangeWarning(first, last);
  return last >= first && span + 1 < PICTURE_RANGE_REFUSED_COUNT;
}

// Where a show's range lies in the list: from `begin`, over the pictures that
// were at begin..end - 1 before and the `added` ones.
struct RangeInList {
  size_t begin = 0, end = 0, added = 0;
};

// Makes every ID of first..last exist, keeping the list sorted. The missing
// pictures go in with one move of the tail and a backward merge, so a show
// of many new IDs does not move the tail once per ID; the moves are of
// pointers, the records stay where they are.
RangeInList InsertMissingPictures(int32_t first, int32_t last) {
  PictureRecords& list = GamePictureList.pictures;
  int32_t start = 0;
  GamePictureList.FindFirstIndex(first, start);
  const size_t begin = static_cast<size_t>(start);
  size_t end = begin;
  int64_t present = 0;
  for (; end < list.size() && list[end].id <= last; ++end)
    if (end == begin || list[end].id != list[end - 1].id) ++present;
  const size_t missing = static_cast<size_t>(int64_t{last} - first + 1 - present);
  if (missing == 0) return {begin, end, 0};

  // Fresh records at `end`, then the merge: the slots from `read` to `write`
  // always hold fresh records, which take the new IDs or trade places with
  // the existing pictures that belong behind them.
  list.InsertFresh(end, missing);
  size_t write = end + missing, read = end;
  for (int64_t id = last; write > read; --id) {
    if (read > begin && list[read - 1].id == id) {
      // A picture left behind by a copy keeps its place after the newer one.
      while (read > begin && list[read - 1].id == id) list.SwapRecords(--write, --read);
      continue;
    }
    list[--write].id = static_cast<int32_t>(id);
  }
  return {begin, end, missing};
}

// Runs `show` on the first picture of every ID of the range, creating the
// missing ones, records the running command on each and brings the index up
// to date.
template <typename Show>
void ShowOverRange(int32_t first, int32_t last, Show show) {
  if (!ShowRangeAllowed(first, last)) return;
  const PictureRangeShowScope loadsOnce;
  const bool indexInStep = GamePictureList.ids.size() == GamePictureList.pictures.size();
  const RangeInList range = InsertMissingPictures(first, last);
  size_t p = range.begin;
  PictureRecords& list = GamePictureList.pictures;
  const std::array<int32_t, 4> location = RunningCommandLocation();
  for (int64_t id = first; id <= last; ++id) {
    Game_Picture& picture = list[p];
    show(picture);
    picture.shownBy = location;
    while (p < list.size() && list[p].id == id) ++p;
  }
  if (indexInStep) {
    GamePictureList.NoteRangeInserted(range.begin, range.end, range.added);
  } else {
    GamePictureList.RebuildIndex();
  }
}

// Runs `op` on every existing picture of the range, in list order.
template <typename Op>
void ForEachPictureInRange(int32_t first, int32_t last, Op op) {
  if (last < first) return;
  Game_PictureList& list = GamePictureList;
  list.FindFirstIndex(first, list.searchPosition);
  for (size_t p = static_cast<size_t>(list.searchPosition); p < list.pictures.size(); ++p) {
    Game_Picture& picture = list.pictures[p];
    if (picture.id < first) continue;
    if (picture.id > last) break;
    op(picture);
  }
}

void SetMaskUse(int32_t first, int32_t last, int32_t use) {
  ForEachPictureInRange(first, last, [use](Game_Picture& p) { p.maskUse = use; });
}

// A copy shares the source's images. A filtered source shows its private
// filter copy, which the source's erase deletes and whose filters are already
// applied, so the copy goes back to the unfiltered image and patterns and
// makes its own filter copy from them.
void InsertCopyAt(size_t p, const Game_Picture& source, int32_t id, const std::array<int32_t, 4>& location) {
  PictureRecords& list = GamePictureList.pictures;
  Game_Picture& copy = *list.insert(list.begin() + static_cast<std::ptrdiff_t>(p), source);
  copy.id = id;
  GamePictureList.NoteInserted(p);
  copy.MakeOwnFilterCopy();
  copy.shownBy = location;
}

}  // namespace

void ShowPictureImages(const int32_t& first, const int32_t& last, const std::string& name, const int32_t& columns,
                       const int32_t& rows, const int32_t& x, const int32_t& y, const int32_t& pattern,
                       const int32_t& opacity, const int32_t& flags, const int32_t& duration, const int32_t& zoomX,
                       const int32_t& zoomY, const int32_t& angle, const int32_t& anchor, const int32_t& colour,
                       const int32_t& delay, const bool& relative, bool frameOrShape) {
  const int32_t kind = frameOrShape ? PICTURE_KIND_FRAME_OR_SHAPE : PICTURE_KIND_IMAGE;
  ShowOverRange(first, last, [&](Game_Picture& p) {
    p.ShowImage(columns, rows, x, y, pattern, opacity, flags, duration, zoomX, zoomY, angle, anchor, colour, delay,
                relative ? 1 : 0, kind, name);
  });
}

void ShowPictureFreeTransforms(const int32_t& first, const int32_t& last, const std::string& name,
                               const int32_t& columns, const int32_t& rows, const int32_t& x0, const int32_t& y0,
                               const int32_t& x1, const int32_t& y1, const int32_t& x2, const int32_t& y2,
                               const int32_t& x3, const int32_t& y3, const int32_t& pattern, const int32_t& opacity,
                               const int32_t& flags, const int32_t& duration, const int32_t& zoomX,
                               const int32_t& zoomY, const int32_t& angle, const int32_t& anchor,
                               const int32_t& colour, const int32_t& delay, const bool& relative) {
  const std::array<int32_t, 8> corners{x0, y0, x1, y1, x2, y2, x3, y3};
  ShowOverRange(first, last, [&](Game_Picture& p) {
    p.ShowFreeTransform(columns, rows, corners, pattern, opacity, flags, duration, zoomX, zoomY, angle, anchor, colour,
                        delay, relative ? 1 : 0, PICTURE_KIND_FREE_TRANSFORM, name);
  });
}

void ShowPictureTexts(const int32_t& first, const int32_t& last, const std::string& tokenText, const int32_t& x,
                      const int32_t& y, const int32_t& pattern, const int32_t& opacity, const int32_t& flags,
                      const int32_t& duration, const int32_t& zoomX, const int32_t& zoomY, const int32_t& angle,
                      const int32_t& anchor, const int32_t& colour, const int32_t& delay, const bool& relative) {
  ShowOverRange(first, last, [&](Game_Picture& p) {
    p.ShowText(x, y, pattern, opacity, flags, duration, zoomX, zoomY, angle, anchor, colour, delay, relative ? 1 : 0,
               tokenText);
  });
}

void MovePictures(const int32_t& first, const int32_t& last, const int32_t& x, const int32_t& y,
                  const int32_t& pattern, const int32_t& opacity, const int32_t& blend, const int32_t& duration,
                  const int32_t& zoomX, const int32_t& zoomY, const int32_t& angle, const int32_t& colour,
                  const int32_t& delay, const bool& relative) {
  const std::array<int32_t, 4> location = RunningCommandLocation();
  ForEachPictureInRange(first, last, [&](Game_Picture& p) {
    p.Move(x, y, pattern, opacity, blend, duration, zoomX, zoomY, angle, colour, delay, relative);
    p.movedBy = location;
  });
}

void MovePictureFreeTransforms(const int32_t& first, const int32_t& last, const int32_t& x0, const int32_t& y0,
                               const int32_t& x1, const int32_t& y1, const int32_t& x2, const int32_t& y2,
                               const int32_t& x3, const int32_t& y3, const int32_t& pattern, const int32_t& opacity,
                               const int32_t& blend, const int32_t& duration, const int32_t& zoomX,
                               const int32_t& zoomY, const int32_t& angle, const int32_t& colour,
                               const int32_t& delay, const bool& relative) {
  const std::array<int32_t, 8> corners{x0, y0, x1, y1, x2, y2, x3, y3};
  const std::array<int32_t, 4> location = RunningCommandLocation();
  ForEachPictureInRange(first, last, [&](Game_Picture& p) {
    p.MoveFreeTransform(corners, pattern, opacity, blend, duration, zoomX, zoomY, angle, colour, delay, relative);
    p.movedBy = location;
  });
}

void ErasePictures(const int32_t& first, const int32_t& last, const int32_t& duration, const int32_t& delay,
                   const int32_t& colour) {
  ForEachPictureInRange(first, last, [&](Game_Picture& p) { p.Erase(duration, delay, colour); });
}

void ClearPictureDelays(const int32_t& first, const int32_t& last) {
  ForEachPictureInRange(first, last, [](Game_Picture& p) {
    p.delayedTextRows.clear();
    p.delayedNumberRows.clear();
  });
}

void ApplyPictureEffect(const int32_t& first, const int32_t& last, const int32_t& kind, const int32_t& a,
                        const int32_t& b, const int32_t& c, const int32_t& d) {
  if (last < first) return;
  switch (kind) {
    case kEffectCopy: CopyPictureRange(first, last, a, false); return;
    case kEffectCopyAndErase: CopyPictureRange(first, last, a, true); return;
    case kEffectMaskOn: SetMaskUse(first, last, 1); return;
    case kEffectMaskOff: SetMaskUse(first, last, 0); return;
    default:
      ForEachPictureInRange(first, last, [&](Game_Picture& p) { p.StepEffect(kind, a, b, c, d); });
      return;
  }
}

void CopyPictureRange(const int32_t& first, const int32_t& last, const int32_t& source, bool eraseSource) {
  Game_PictureList& list = GamePictureList;
  PictureRecords& pictures = list.pictures;
  if (pictures.empty()) return;
  list.FindFirstIndex(source, list.searchPosition);
  const size_t q = std::min(static_cast<size_t>(list.searchPosition), pictures.size() - 1);
  if (pictures[q].id != source || (source == first && source == last)) return;
  int64_t count = RangeSpan(first, last) + 1;
  if (count >= PICTURE_RANGE_REFUSED_COUNT) {
    ShowRangeWarning(first, last);
    return;
  }

  const Game_Picture sourceCopy = pictures[q];
  if (eraseSource) pictures[q].Erase(0, 0, 0);
  const std::array<int32_t, 4> location = RunningCommandLocation();
  int32_t start = 0;
  list.FindFirstIndex(first, start);
  size_t p = static_cast<size_t>(std::max(start - 1, 0));
  list.searchPosition = static_cast<int32_t>(p);
  for (int64_t id = first; count > 0 && p <= pictures.size() && id <= std::numeric_limits<int32_t>::max();) {
    // Pictures below the ID to place are passed over: those below the range,
    // and an older picture of an ID already placed, so the list stays sorted.
    if (p < pictures.size() && pictures[p].id < id) {
      ++p;
      continue;
    }
    if (p < pictures.size() && pictures[p].id == id) {
      pictures[p].Erase(0, 0, 0);
      InsertCopyAt(p, sourceCopy, static_cast<int32_t>(id), location);
      p += 2;
    } else {
      InsertCopyAt(p, sourceCopy, static_cast<int32_t>(id), location);
      p += 1;
    }
    --count;
    ++id;
  }
}

int32_t GetPictureProperty(const int32_t& id, const int32_t& selector) {
  constexpr int32_t kShownSelector = 9;
  Game_PictureList& list = GamePictureList;
  list.FindFirstIndex(id, list.searchPosition);
  const int32_t missing = selector == kShownSelector ? 0 : -1;
  if (list.pictures.empty()) return missing;
  const size_t at = std::min(static_cast<size_t>(list.searchPosition), list.pictures.size() - 1);
  Game_Picture& picture = list.pictures[at];
  return picture.id == id ? picture.GetProperty(selector) : missing;
}
