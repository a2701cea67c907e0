#include "presentation/graphic_cache.h"

#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit_image.h"

GraphicCacheStore GraphicCache;

namespace {

// Larger than any file the kit could turn into an image (an uncompressed
// bitmap of the largest pixel count it accepts), so a bigger file is refused
// before its bytes are held in memory.
constexpr int64_t kMaxImageFileBytes = int64_t{512} << 20;

struct Division {
  int32_t columns = 0;
  int32_t rows = 0;
};

// The whole of a file opened through the game-file layer; false when its size
// cannot be learnt, it is too large or it cannot be read whole.
bool ReadOpenGameFile(FileHandle file, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (SeekGameFile(file, 0, 2) != 0) return false;
  const int64_t size = TellGameFile(file);
  if (size < 0 || size > kMaxImageFileBytes || SeekGameFile(file, 0, 0) != 0) return false;
  bytes.resize(static_cast<size_t>(size));
  for (int64_t done = 0; done < size;) {
    const int64_t got = ReadGameFile(bytes.data() + done, size - done, file);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// Opens, reads whole and closes; the file handle never outlives the call.
// False when the file cannot be opened; `bytes` is empty when it opened but
// could not be read, which the image decoder then refuses.
bool ReadGameImageFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const FileHandle file = OpenGameFile(path, 0);
  if (file == 0) return false;
  if (!ReadOpenGameFile(file, bytes)) bytes.clear();
  CloseGameFile(file);
  return true;
}

int CreateImageFromBytes(const std::vector<uint8_t>& bytes) {
  return CreateImageFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// A division cuts the image only into cells of at least one pixel, and into
// no more than GRAPHIC_CACHE_MAX_CELLS of them; any other gives no cells.
Division FittingDivision(int32_t columns, int32_t rows, int width, int height) {
  if (columns <= 0 || rows <= 0 || width / columns <= 0 || height / rows <= 0) return {};
  if (int64_t{columns} * rows > GRAPHIC_CACHE_MAX_CELLS) return {};
  return {columns, rows};
}

// a and b are a cell's width and height in pixels with sizesGiven 1, the
// numbers of columns and rows otherwise.
Division DivisionOf(int32_t a, int32_t b, int32_t sizesGiven, int width, int height) {
  if (sizesGiven != 1) return FittingDivision(a, b, width, height);
  if (a <= 0 || b <= 0) return {};
  return FittingDivision(width / a, height / b, width, height);
}

// Appends the cells of `image`, row by row, left to right, each W / columns by
// H / rows pixels. Nothing when the division does not fit the image.
void AppendCells(std::vector<int32_t>& handles, int image, Division division) {
  int width = 0, height = 0;
  GetImageSize(image, &width, &height);
  const Division fit = FittingDivision(division.columns, division.rows, width, height);
  if (fit.columns == 0) return;
  const int cellWidth = width / fit.columns, cellHeight = height / fit.rows;
  for (int32_t r = 0; r < fit.rows; ++r)
    for (int32_t c = 0; c < fit.columns; ++c)
      handles.push_back(DeriveSubImage(c * cellWidth, r * cellHeight, cellWidth, cellHeight, image));
}

void DeleteHandles(std::vector<int32_t>& handles) {
  for (const int32_t h : handles) DeleteImage(h);
  handles.clear();
}

void ReportLoadMissing(const std::string& path) {
  ShowErrorOverlay(1, TranslateText("■LoadGraphic error:以下のファイルが見つかりません"),
                   FormatLongReportLine(TranslateText("■エラー:「%s」が見つかりません\n"), path.c_str()),
                   TranslateText("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
}

void ReportLoadUnreadable(const std::string& name) {
  if (IsMovieFileName(name)) {
    ShowErrorOverlay(1, TranslateText("■LoadGraphic error:動画ファイルは読み込めません"), name, "");
    return;
  }
  ShowErrorOverlay(1, TranslateText("【アクセスエラー】ファイルにアクセスできませんでした。 "),
                   TranslateText("ファイルの読み取り権限（ls -l で見られます）と、ファイルが壊れていないかを確認してください。"),
                   name);
}

void ReportReloadMissing(const std::string& path, const std::string& name) {
  ShowErrorOverlay(1,
                   FormatLongReportLine(TranslateText("■ReLoadGraphic error:ファイル %s が見つかりません\n%s"),
                                        path.c_str(), name.c_str()),
                   TranslateText("ファイル読み込みエラー"), "");
}

// One entry again from its file; false when the file cannot be opened.
bool ReloadEntry(const std::string& name, int32_t id, bool rebuild) {
  const std::string path = BasePath + name;
  const FileHandle file = OpenGameFile(path, 0);
  if (file == 0) {
    ReportReloadMissing(path, name);
    return false;
  }
  std::vector<int32_t>& handles = GraphicCache.handleLists[static_cast<size_t>(id)];
  if (rebuild) DeleteHandles(handles);
  std::vector<uint8_t> bytes;
  if (!ReadOpenGameFile(file, bytes)) bytes.clear();
  CloseGameFile(file);
  if (!rebuild) {
    // The handles stay; a file that no longer decodes leaves the old pixels.
    if (!handles.empty()) ReloadImageFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()), handles[0]);
    return true;
  }
  const int image = CreateImageFromBytes(bytes);
  handles.push_back(image);
  if (image > 0) {
    const size_t i = static_cast<size_t>(id);
    AppendCells(handles, image, {GraphicCache.cellColumns[i], GraphicCache.cellRows[i]});
  }
  return true;
}

bool ValidGraphicId(int32_t graphicId) {
  return graphicId >= 0 && static_cast<size_t>(graphicId) < GraphicCache.handleLists.size();
}

}  // namespace

bool LoadGraphic(int32_t a, int32_t b, int32_t sizesGiven, const std::string& name) {
  if (GraphicCache.indexByName.count(name) != 0) return true;
  if (name.empty()) return true;
  const std::string path = BasePath + name;
  std::vector<uint8_t> bytes;
  if (!ReadGameImageFile(path, bytes)) {
    ReportLoadMissing(path);
    return false;
  }
  const int image = CreateImageFromBytes(bytes);
  if (image <= 0) {
    ReportLoadUnreadable(name);
    return false;
  }
  int width = 0, height = 0;
  GetImageSize(image, &width, &height);
  const Division division = DivisionOf(a, b, sizesGiven, width, height);
  GraphicCache.indexByName[name] = static_cast<int32_t>(GraphicCache.handleLists.size());
  GraphicCache.cellColumns.push_back(division.columns);
  GraphicCache.cellRows.push_back(division.rows);
  std::vector<int32_t>& handles = GraphicCache.handleLists.emplace_back();
  handles.reserve(1 + static_cast<size_t>(division.columns) * static_cast<size_t>(division.rows));
  handles.push_back(image);
  AppendCells(handles, image, division);
  return true;
}

bool ReLoadGraphic(bool rebuild) {
  for (const auto& [name, id] : GraphicCache.indexByName) {
    if (name.empty() || !ValidGraphicId(id)) continue;
    if (!ReloadEntry(name, id, rebuild)) return false;
  }
  return true;
}

bool ClearGraphicCache() {
  for (std::vector<int32_t>& handles : GraphicCache.handleLists) DeleteHandles(handles);
  GraphicCache.handleLists.clear();
  GraphicCache.indexByName.clear();
  GraphicCache.cellColumns.clear();
  GraphicCache.cellRows.clear();
  return true;
}

int32_t LoadDividedGraphic(int32_t columns, int32_t rows, std::vector<int32_t>* cells, bool quiet,
                           const std::string& name) {
  if (name.empty()) return -1;
  const std::string path = BasePath + name;
  const FileHandle file = OpenGameFile(path, 0);
  if (file == 0) {
    if (!quiet)
      ShowErrorOverlay(1,
                       FormatLongReportLine(TranslateText("■ファイル %s (分割 %d,%d)が見つかりません\n"),
                                            path.c_str(), columns, rows),
                       TranslateText("ファイル読み込みエラー"), "");
    return -1;
  }
  int image = -1;
  if (TestPlayMode == 1) {
    std::vector<uint8_t> bytes;
    if (ReadOpenGameFile(file, bytes)) image = CreateImageFromBytes(bytes);
  } else {
    image = LoadImageFile(path.c_str());
  }
  CloseGameFile(file);
  if (image <= 0) {
    ShowErrorOverlay(1, FormatLongReportLine(TranslateText("【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。"),
                                             name.c_str()),
                     "", ErrorLocation());
    return -1;
  }
  if (cells && (columns > 1 || rows > 1)) {
    cells->clear();
    cells->push_back(image);
    AppendCells(*cells, image, {columns, rows});
  }
  return image;
}

int32_t FindGraphicId(const std::string& name) {
  const auto it = GraphicCache.indexByName.find(name);
  return it == GraphicCache.indexByName.end() ? -1 : it->second;
}

int32_t GetGraphicHandle(int32_t graphicId, int32_t element) {
  if (!ValidGraphicId(graphicId) || element < 0) return -1;
  const std::vector<int32_t>& handles = GraphicCache.handleLists[static_cast<size_t>(graphicId)];
  return static_cast<size_t>(element) < handles.size() ? handles[static_cast<size_t>(element)] : -1;
}

int32_t GetGraphicHandleCount(int32_t graphicId) {
  if (!ValidGraphicId(graphicId)) return 0;
  return static_cast<int32_t>(GraphicCache.handleLists[static_cast<size_t>(graphicId)].size());
}

int32_t GetGraphicColumns(int32_t graphicId) {
  return ValidGraphicId(graphicId) ? GraphicCache.cellColumns[static_cast<size_t>(graphicId)] : 0;
}

int32_t GetGraphicRows(int32_t graphicId) {
  return ValidGraphicId(graphicId) ? GraphicCache.cellRows[static_cast<size_t>(graphicId)] : 0;
}
