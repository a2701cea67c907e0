// Picture images: the shared picture-file cache, the loads that fill a
// picture's image fields from it, and the release marks.
#include "presentation/picture_files.h"
#include "presentation/picture_files_for_tests.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/picture_movie.h"
#include "presentation/picture_list.h"

namespace {

std::vector<PictureFileEntry> g_entries;
std::map<std::string, int32_t> g_releaseMarks;
std::map<std::string, int32_t> g_releasedByPicture;

const char kScreenshotName[] = "<SCREENSHOT>";
const char kMapScreenshotName[] = "<MAP_SCREENSHOT>";
// The placeholder a failed variable or database read gives: no report for it.
const char kErrorPlaceholder[] = "<<ERROR>>";

// The files that failed to load in the ranged show that runs, each with the
// report it gave (null: none), and how many ranged shows run.
std::map<std::string, const char*> g_failedInRange;
int g_rangeShows = 0;

void ReportFileError(const char* messageKey, const std::string& path) {
  ShowErrorOverlay(1, TranslateText("【ピクチャ表示】ファイル読み込みエラー"),
                   FormatLongReportLine(TranslateText(messageKey), path.c_str()), ErrorLocation());
}

const char kNotFoundReport[] = "%s が見つかりません";
const char kUndecodableReport[] = "%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。";

void ReportNotFound(const std::string& path) { ReportFileError(kNotFoundReport, path); }

void ReportTooManyDivisions(int32_t columns, int32_t rows, int32_t w, int32_t h) {
  ShowErrorOverlay(1,
                   FormatReportLine(TranslateText("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                                    columns, rows, w, h),
                   ErrorLocation(), "");
}

bool TooManyPatterns(int32_t id, int32_t columns, int32_t rows) {
  if (static_cast<int64_t>(columns) * rows < PICTURE_MAX_PATTERNS) return false;
  ShowErrorOverlay(1,
                   FormatReportLine(TranslateText("【エラー】ﾋﾟｸﾁｬ %d の分割数が10000個以上です！ > 横%d 縦%d"), id,
                                    columns, rows),
                   TranslateText("このピクチャは表示されません。分割数は1万個以内にしてください！"), ErrorLocation());
  return true;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The largest file the kit's own file reader takes; a larger one is no image
// and is refused before its bytes are held in memory.
constexpr int64_t kMaxPictureFileBytes = 0x7FFFFFF0;

// Decodes a file through the game-file layer: from memory in test play (so
// a file rewritten while the game runs is read anew), by path otherwise.
// Movies are always read by path, through the kit's file reader.
int32_t DecodeGameImage(const std::string& path, FileHandle file) {
  if (TestPlayMode != 1 || IsMovieFileName(path)) return LoadImageFile(path.c_str(), 0);
  const int64_t size = GetGameFileSize(path);
  if (size <= 0 || size > kMaxPictureFileBytes) return -1;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int64_t read = ReadGameFile(bytes.data(), size, file);
  if (read <= 0) return -1;
  // Only the bytes that were read are decoded.
  return CreateImageFromMemory(bytes.data(), read);
}

// Opens and decodes with the reports of a failed load; -1 when it failed.
// In a ranged show a file that failed is not tried again: the later
// pictures fail with the same report (a show over 400,000 IDs of a missing
// file took 5.6 s, now 0.3 s; bench_pictures, BM_WideFreeTransformShow).
int32_t OpenAndDecode(const std::string& name, const std::string& path) {
  if (g_rangeShows > 0) {
    const auto failed = g_failedInRange.find(path);
    if (failed != g_failedInRange.end()) {
      if (failed->second) ReportFileError(failed->second, path);
      return -1;
    }
  }
  const char* report = nullptr;
  int32_t image = -1;
  if (const FileHandle file = OpenGameFile(path, 0)) {
    image = DecodeGameImage(path, file);
    CloseGameFile(file);
    if (image == -1) report = kUndecodableReport;
  } else if (!name.empty() && name != kErrorPlaceholder) {
    report = kNotFoundReport;
  }
  if (report) ReportFileError(report, path);
  if (image == -1 && g_rangeShows > 0) g_failedInRange.emplace(path, report);
  return image;
}

// The division in force: columns and rows fall back to one pattern when the
// image has fewer pixels than divisions.
void FitDivision(int32_t w, int32_t h, int32_t* columns, int32_t* rows) {
  if (*columns > w || *rows > h) {
    ReportTooManyDivisions(*columns, *rows, w, h);
    *columns = 1;
    *rows = 1;
  }
}

// A capture image that a released entry held is gone: the screen state must
// not keep naming it, or the next show would draw a dead handle.
void ForgetCaptureImage(int32_t image) {
  if (image == -1) return;
  if (GameScreen.screenCaptureImage == image) GameScreen.screenCaptureImage = -1;
  if (GameScreen.mapCaptureImage == image) GameScreen.mapCaptureImage = -1;
}

void ReleaseEntryImages(const PictureFileEntry& e) {
  for (int32_t p : e.patterns) DeleteImage(p);
  DeleteImage(e.image);
  ForgetCaptureImage(e.image);
}

void TakeEntry(Game_Picture& p, const PictureFileEntry& e, int32_t columns, int32_t rows) {
  p.handle = e.image;
  p.previousPatterns = std::move(p.patterns);
  p.patterns = e.patterns;
  p.previousPatternWidth = p.patternWidth;
  p.previousPatternHeight = p.patternHeight;
  p.imageWidth = e.imageWidth;
  p.imageHeight = e.imageHeight;
  p.patternWidth = e.patternWidth;
  p.patternHeight = e.patternHeight;
  p.movie = (e.flags & PICTURE_FILE_MOVIE) ? 1 : 0;
  p.movieLoops = (e.flags & PICTURE_FILE_LOOPS) ? 1 : 0;
  p.shapeKind = PICTURE_SHAPE_FRAME;
  p.filled = 1;
  p.columns = columns;
  p.rows = rows;
}

// A capture keyword before its capture exists: the picture holds no image
// and draws nothing until the capture is forgotten and loaded again.
void TakeMissingCapture(Game_Picture& p, int32_t columns, int32_t rows) {
  PictureFileEntry none;
  TakeEntry(p, none, columns, rows);
}

}  // namespace

std::vector<int32_t> CutPictureImage(int32_t image, int32_t w, int32_t h, int32_t columns, int32_t rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  std::vector<int32_t> out;
  if (static_cast<int64_t>(columns) * rows >= PICTURE_MAX_PATTERNS) return out;
  out.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  const int32_t pw = w / columns, ph = h / rows;
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < columns; ++i) out.push_back(DeriveSubImage(i * pw, j * ph, pw, ph, image));
  return out;
}

PictureRangeShowScope::PictureRangeShowScope() { ++g_rangeShows; }

PictureRangeShowScope::~PictureRangeShowScope() {
  if (--g_rangeShows == 0) g_failedInRange.clear();
}

const std::vector<PictureFileEntry>& PictureFileEntries() { return g_entries; }
std::vector<PictureFileEntry>& MutablePictureFileEntries() { return g_entries; }
int32_t CountPictureFiles() { return static_cast<int32_t>(g_entries.size()); }
const std::map<std::string, int32_t>& PictureReleaseMarks() { return g_releaseMarks; }

bool Game_Picture::LoadImage(int32_t c, int32_t r, std::string name) {
  c = std::max(c, 1);
  r = std::max(r, 1);
  if (TooManyPatterns(id, c, r)) return false;
  const std::string path = BasePath + name;
  for (const PictureFileEntry& e : g_entries)
    if (e.fileName == name && e.columns == c && e.rows == r) {
      TakeEntry(*this, e, c, r);
      return true;
    }
  int32_t image = -1;
  if (!name.empty() && name[0] == '<') {
    if (name == kScreenshotName) {
      image = GameScreen.screenCaptureImage;
    } else if (name == kMapScreenshotName) {
      image = GameScreen.mapCaptureImage;
    } else {
      if (name != kErrorPlaceholder) ReportNotFound(path);
      return false;
    }
    if (image == -1) {
      TakeMissingCapture(*this, c, r);
      return true;
    }
  } else {
    image = OpenAndDecode(name, path);
    if (image == -1) return false;
  }
  movie = IsMovieFileName(path) ? 1 : 0;
  movieLoops = -1;
  StartLoadedPictureMovie(*this, image, path);
  PictureFileEntry e;
  e.fileName = name;
  e.columns = c;
  e.rows = r;
  e.image = image;
  e.flags = (movie == 1 ? PICTURE_FILE_MOVIE : 0) | (movieLoops == 1 ? PICTURE_FILE_LOOPS : 0);
  GetImageSize(image, &e.imageWidth, &e.imageHeight);
  int32_t cc = c, rr = r;
  FitDivision(e.imageWidth, e.imageHeight, &cc, &rr);
  e.patternWidth = e.imageWidth / cc;
  e.patternHeight = e.imageHeight / rr;
  e.patterns = CutPictureImage(image, e.imageWidth, e.imageHeight, cc, rr);
  g_entries.push_back(std::move(e));
  TakeEntry(*this, g_entries.back(), cc, rr);
  return true;
}

bool Game_Picture::LoadPrivateImage(int32_t c, int32_t r, std::string name) {
  c = std::max(c, 1);
  r = std::max(r, 1);
  if (TooManyPatterns(id, c, r)) return false;
  const std::string path = BasePath + name;
  const int32_t image = OpenAndDecode(name, path);
  if (image == -1) return false;
  int32_t w = 0, h = 0;
  GetImageSize(image, &w, &h);
  FitDivision(w, h, &c, &r);
  handle = image;
  previousPatterns = std::move(patterns);
  patterns = CutPictureImage(image, w, h, c, r);
  previousPatternWidth = patternWidth;
  previousPatternHeight = patternHeight;
  imageWidth = w;
  imageHeight = h;
  patternWidth = w / c;
  patternHeight = h / r;
  movie = IsMovieFileName(path) ? 1 : 0;
  rows = r;
  columns = c;
  shapeKind = PICTURE_SHAPE_FRAME;
  filled = 1;
  return true;
}

void MarkPictureFile(int32_t kind, int32_t pictureId, const std::string& name) {
  if (name.empty()) return;
  if (kind == PICTURE_MARK_SHOWN) {
    g_releaseMarks.erase(name);
    return;
  }
  g_releaseMarks[name] = 1;
  if (kind == PICTURE_MARK_RELEASED) g_releasedByPicture[name] = pictureId;
}

namespace {

// The marked files that some picture still shows, from one pass over the
// pictures; the picture that gave a file up and is on its way out keeps
// nothing.
std::set<std::string> MarkedFilesInUse() {
  std::set<std::string> inUse;
  for (const Game_Picture& p : GamePictureList.pictures) {
    if (!g_releaseMarks.count(p.fileName)) continue;
    const auto by = g_releasedByPicture.find(p.fileName);
    if (by != g_releasedByPicture.end() && p.id == by->second && p.erased) continue;
    inUse.insert(p.fileName);
  }
  return inUse;
}

// Drops the entries marked gone, keeping the order of the rest.
void DropEntries(const std::vector<bool>& gone) {
  size_t kept = 0;
  for (size_t i = 0; i < g_entries.size(); ++i) {
    if (gone[i]) continue;
    if (kept != i) g_entries[kept] = std::move(g_entries[i]);
    ++kept;
  }
  g_entries.resize(kept);
}

template <typename Matches>
void RemoveEntries(Matches matches) {
  std::vector<bool> gone(g_entries.size());
  for (size_t i = 0; i < g_entries.size(); ++i) {
    if (!matches(g_entries[i])) continue;
    ReleaseEntryImages(g_entries[i]);
    gone[i] = true;
  }
  DropEntries(gone);
}

}  // namespace

// The files are let go one after another in name order, each with its
// entries in list order, from one pass over the pictures and one over the
// entries rather than both passes for every marked file.
//   A headless game showing 10,000 pictures of files of their own and erasing
//   them with one ranged erase (perf samples over the whole run, load 8 to 13
//   on the 8 cores): this function with its string compares about 0.35 s of
//   CPU (16 % of the run) -> under 0.01 s (0.05 %).
void FreeUnusedPictureFiles() {
  const std::set<std::string> inUse = MarkedFilesInUse();
  std::map<std::string, std::vector<size_t>> unused;
  for (size_t i = 0; i < g_entries.size(); ++i) {
    const std::string& name = g_entries[i].fileName;
    if (g_releaseMarks.count(name) && !inUse.count(name)) unused[name].push_back(i);
  }
  std::vector<bool> gone(g_entries.size());
  for (const auto& [name, lines] : unused)
    for (size_t i : lines) {
      ReleaseEntryImages(g_entries[i]);
      gone[i] = true;
    }
  DropEntries(gone);
  g_releaseMarks.clear();
  g_releasedByPicture.clear();
}

bool ForgetPictureFile(const std::string& name) {
  const std::string key = UpperAscii(name);
  RemoveEntries([&](const PictureFileEntry& e) { return UpperAscii(e.fileName) == key; });
  for (Game_Picture& p : GamePictureList.pictures) {
    if (UpperAscii(p.fileName) != key) continue;
    const bool filtered = p.filterCopy != -1;
    if (filtered) {
      for (int32_t image : p.patterns) DeleteImage(image);
      DeleteImage(p.filterCopy);
    }
    if (p.frameOrShape) {
      const int32_t w = p.columns, h = p.rows;
      p.LoadImage(3, 3, p.fileName);
      p.columns = w;
      p.rows = h;
    } else {
      p.LoadImage(p.columns, p.rows, p.fileName);
      // A capture taken anew is reloaded every time: a cut of it stays the
      // size of its cut rather than growing to the whole capture.
      p.FitPatternSizeToCut();
    }
    if (filtered) {
      p.filterCopy = -1;
      const std::vector<std::vector<int32_t>> rows = p.filterRows;
      for (const std::vector<int32_t>& row : rows) p.ApplyFilter(row);
    }
  }
  return true;
}

void ReleaseAllPictureFiles() {
  for (const PictureFileEntry& e : g_entries) ReleaseEntryImages(e);
  g_entries.clear();
  g_releaseMarks.clear();
  g_releasedByPicture.clear();
}
