// The picture list: the pictures by ascending ID with a small index over
// their IDs, and the drawing of one ID band (the per-frame update of the
// list sits beside the picture's own update, which it inlines).
#include "presentation/picture_list.h"

#include <algorithm>
#include <cstdint>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "platform/kit_image.h"
#include "interpreter/debug_text.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"
#include "presentation/picture_files.h"
#include "presentation/picture_geometry.h"
#include "presentation/screen_mask.h"

Game_PictureList GamePictureList;

namespace {

constexpr int32_t kIndexEntries = 31;

struct Band {
  int64_t low, high;
};
// IDs of each band: -2, -1, 0, 1.
constexpr Band kBands[4] = {{INT32_MIN, -100000}, {-99999, -1}, {0, 99999}, {100000, INT32_MAX}};

}  // namespace

void Game_PictureList::Reset(bool releaseFileGraphics) {
  pictures.clear();
  ids.clear();
  indexCount = 0;
  idIndex.fill(0);
  if (releaseFileGraphics) {
    ReleaseAllPictureFiles();
    ReleasePictureCutImages();
  }
}

int32_t Game_PictureList::FindFirstIndex(const int32_t& id, int32_t& position) const {
  if (ids.size() == pictures.size()) {
    position = static_cast<int32_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    return position;
  }
  position = 0;
  for (int32_t k = 0; k < kIndexEntries && idIndex[static_cast<size_t>(k)] < id;) {
    ++k;
    position = static_cast<int32_t>(static_cast<int64_t>(k) * indexCount / 32);
  }
  const int32_t size = static_cast<int32_t>(pictures.size());
  if (position > size) position = size;
  // The rest of the way by halving: the list is sorted, and a linear walk
  // over a bucket of large records costs a cache miss per picture.
  const auto rest = std::partition_point(pictures.begin() + position, pictures.end(),
                                         [id](const Game_Picture& p) { return p.id < id; });
  position = static_cast<int32_t>(rest - pictures.begin());
  return position;
}

void Game_PictureList::RebuildIndex() {
  ids.resize(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) ids[i] = pictures[i].id;
  FillIndexEntries();
}

void Game_PictureList::FillIndexEntries() {
  indexCount = static_cast<int32_t>(pictures.size());
  if (indexCount <= 0) return;
  for (int32_t k = 0; k < kIndexEntries; ++k)
    idIndex[static_cast<size_t>(k)] = ids[static_cast<size_t>(static_cast<int64_t>(k + 1) * indexCount / 32)];
}

// 80,000 pictures shown one by one: 20 ms, against 9.2 s when every show
// rebuilt the whole index (bench_pictures, BM_ShowOneByOne).
void Game_PictureList::NoteRangeInserted(size_t begin, size_t end, size_t count) {
  if (ids.size() + count != pictures.size() || end > ids.size()) {
    RebuildIndex();
    return;
  }
  ids.insert(end, count, 0);
  for (size_t i = begin; i < end + count; ++i) ids[i] = pictures[i].id;
  FillIndexEntries();
}

void Game_PictureList::NoteInserted(size_t position) {
  if (ids.size() + 1 != pictures.size() || position >= pictures.size()) return;
  ids.insert(position, pictures[position].id);
}

Game_Picture* Game_PictureList::Find(int32_t id) {
  int32_t position = 0;
  FindFirstIndex(id, position);
  if (position < static_cast<int32_t>(pictures.size()) && pictures[static_cast<size_t>(position)].id == id)
    return &pictures[static_cast<size_t>(position)];
  return nullptr;
}

void DrawPictureLayer(int band) {
  if (band >= -2 && band <= 1) {
    const Band b = kBands[band + 2];
    for (Game_Picture& p : GamePictureList.pictures)
      if (p.id >= b.low && p.id <= b.high) p.Draw(true);
  }
  // Set, not put back: whatever turned the mask on, the layers after this one draw unmasked.
  GameScreenMask.SetUse(-1);
}

namespace {

bool IsCaptureName(const std::string& name) { return name == "<SCREENSHOT>" || name == "<MAP_SCREENSHOT>"; }

// Brings the cached files back; returns the capture entries, which are no
// files to load again: the captures are made anew with new handles, so their
// entries are dropped and their pictures load them again afterwards.
std::vector<std::string> RestoreCachedFiles(int mode) {
  std::vector<std::string> captures;
  for (PictureFileEntry& e : MutablePictureFileEntries()) {
    if (IsCaptureName(e.fileName)) {
      captures.push_back(e.fileName);
      continue;
    }
    const std::string path = BasePath + e.fileName;
    if (mode == 1) {
      for (int32_t pattern : e.patterns) DeleteImage(pattern);
      DeleteImage(e.image);
      e.image = LoadImageFile(path.c_str(), 0);
    } else {
      ReloadImageFile(path.c_str(), e.image, 0);
    }
    int w = 0, h = 0;
    GetImageSize(e.image, &w, &h);
    if (mode == 1) {
      // By the division in force: a file with fewer pixels than the
      // divisions asked for was cut into one pattern when it was loaded, and
      // patterns of no width would show nothing.
      const bool fits = e.columns <= w && e.rows <= h;
      e.patterns = CutPictureImage(e.image, w, h, fits ? e.columns : 1, fits ? e.rows : 1);
    }
  }
  return captures;
}

void ReloadPictureImages() {
  for (Game_Picture& p : GamePictureList.pictures) {
    // A capture picture was loaded anew and filtered when its capture was
    // forgotten: filtering it here again would filter its filter copy.
    if (IsCaptureName(p.fileName)) continue;
    if (!p.fileName.empty() && p.fileName[0] != '<') {
      const int32_t columns = p.columns, rows = p.rows;
      // A 3 x 3 frame keeps its size in the division fields.
      if (p.frameOrShape) {
        p.LoadImage(3, 3, p.fileName);
        p.columns = columns;
        p.rows = rows;
      } else {
        p.LoadImage(columns, rows, p.fileName);
        // The load takes the whole pattern's size: a picture grown to its
        // pattern on a window switch would show the cut stretched.
        p.FitPatternSizeToCut();
      }
    }
    if (p.filterRows.empty()) continue;
    p.filterCopy = -1;
    const std::vector<std::vector<int32_t>> rowsToApply = p.filterRows;
    for (const std::vector<int32_t>& row : rowsToApply) p.ApplyFilter(row);
  }
}

}  // namespace

void RestorePictureGraphics(int mode) {
  const std::vector<std::string> captures = RestoreCachedFiles(mode);
  for (Game_Picture& p : GamePictureList.pictures)
    if (p.moviePosition >= 0) p.movieSettingsPending = 1;
  GameScreen.CaptureScreenImage(SCREEN_CAPTURE_RESTORE);
  // The captures exist again, under new handles: their pictures load them anew.
  for (const std::string& name : captures) ForgetPictureFile(name);
  if (mode == 1) ReloadPictureImages();
  GameScreenMask.Rebuild();
}

std::string GetPictureText(int32_t id) {
  int32_t position = 0;
  GamePictureList.FindFirstIndex(id, position);
  if (position >= static_cast<int32_t>(GamePictureList.pictures.size())) return "<<NotFound>>";
  const Game_Picture& p = GamePictureList.pictures[static_cast<size_t>(position)];
  if (p.id != id) return "<<NotFound>>";
  return p.stringPicture ? p.text.sourceText : p.fileName;
}

std::string LogPictureWatch(const Game_Picture& picture, int32_t kind) {
  if (!DebugWindowOpen || WatchedPictures.count(picture.id) == 0) return "";
  static const char* const kLabels[3] = {"New", "Move", "Delete"};
  std::string label = kind >= 0 && kind < 3 ? TranslateText(kLabels[kind]) : "";
  label += "/";
  label += TranslateText("D");
  std::string line = FormatReportLine(TranslateText("# PictureWatch=> %d <%s>"), picture.id, label.c_str());
  return line + "\r\n    " + DebugLocationSuffix();
}
