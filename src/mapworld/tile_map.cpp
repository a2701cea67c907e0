// The tile map's images, pass table and tile queries; drawing is in
// tile_map_draw.cpp.
#include "mapworld/tile_map.h"

#include <algorithm>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"

namespace {

constexpr int32_t kModeTileset = 0;
constexpr int32_t kModeImageList = 1;
// Flag word bits that choose the pass.
constexpr int32_t kFlagAbove = 0x10;
// Counts only when kFlagAbove is clear: a word with both bits set gives pass 2.
constexpr int32_t kFlagLevel = 0x100;
// Base tilesets are 8 tiles wide; autotiles at least one frame wide and 5 piece rows of T high.
constexpr int kBaseColumns = 8;
constexpr int kAutotileRows = 5;

void ReportTooSmall(const std::string& line1) {
  ShowErrorOverlay(1, line1, TranslateText("このままでは強制終了の可能性があります。"),
                   TranslateText("「タイルセット設定」で適切なタイル用ファイルを選択してください"));
}

// The size of a cached image; 0 x 0 when the graphic id is stale.
void GraphicSize(int32_t graphicId, int* w, int* h) {
  *w = *h = 0;
  GetImageSize(GetGraphicHandle(graphicId, 0), w, h);
}

}  // namespace

Game_TileMap::~Game_TileMap() {
  // QueryTileInfo reads through this pointer, which would dangle otherwise. The comparison lets a
  // copy be destroyed without withdrawing the published map.
  if (CurrentMapLayers.tileMap == this) CurrentMapLayers.tileMap = nullptr;
}

void Game_TileMap::Construct() {
  baseImageName.clear();
  for (std::string& name : autotileNames) name.clear();
  // Reset here because LoadTilesetImages leaves these fields alone in the other drawing modes.
  baseGraphicId = -1;
  autotileLoaded.fill(0);
  passTable.assign(GameMap.flagWords.size(), 0);
  RefreshTileset();
  scrollX = scrollY = 0;
  animationFrame = 0;
}

void Game_TileMap::Destroy() {
  // With the name empty, the next DrawLayerPass in tileset mode sees a mismatch with a named base
  // image and refreshes, which also builds the pass table again.
  baseImageName.clear();
  for (std::string& name : autotileNames) name.clear();
  passTable.clear();
  passTable.shrink_to_fit();
}

void Game_TileMap::RefreshTileset() {
  // Images come first: loading the base image can lengthen the map's flag words, and the table is
  // sized from them below.
  LoadTilesetImages();
  const std::vector<int32_t>& flags = GameMap.flagWords;
  // The table only grows here; entries beyond the flag words are set to pass 0.
  if (passTable.size() < flags.size()) passTable.resize(flags.size(), 0);
  for (size_t i = 0; i < passTable.size(); ++i) {
    const int32_t word = i < flags.size() ? flags[i] : 0;
    passTable[i] = (word & kFlagAbove) ? 2 : (word & kFlagLevel) ? 1 : 0;
  }
}

void Game_TileMap::LoadTilesetImages() {
  if (GameScreen.tileDrawMode == kModeImageList) {
    LoadImageList();
    return;
  }
  if (GameScreen.tileDrawMode != kModeTileset) return;  // keeps the images it holds
  const int t = ChipSize;
  baseImageName = GameMap.tileImages[0];
  for (int i = 0; i < TILEMAP_AUTOTILE_SLOTS; ++i) autotileNames[i] = GameMap.tileImages[i + 1];

  // Stays -1 when the name is empty or the load fails. A wrong width is only reported, and the
  // image is still used.
  baseGraphicId = -1;
  if (!baseImageName.empty() && LoadGraphic(t, t, 1, baseImageName)) {
    baseGraphicId = FindGraphicId(baseImageName);
    int w = 0, h = 0;
    GraphicSize(baseGraphicId, &w, &h);
    if (w != kBaseColumns * t)
      ReportTooSmall(FormatReportLine(TranslateText("基本タイルセットの横サイズが%dピクセルになっていません！ => 横%dピクセル"),
                                      kBaseColumns * t, w));
    // Every base tile gets a flag.
    const int64_t wanted = MAP_TILE_FLAG_OFFSET + static_cast<int64_t>(kBaseColumns) * (t > 0 ? h / t : 0);
    // Grows the map's own flag words and never shortens them; new words are 0, so those tiles are
    // drawn below the characters. A sheet 256 high at tile size 32 needs 8 * 8 = 64 words after
    // the offset.
    if (static_cast<int64_t>(GameMap.flagWords.size()) < wanted)
      GameMap.flagWords.resize(static_cast<size_t>(wanted), 0);
  }

  for (int i = 0; i < TILEMAP_AUTOTILE_SLOTS; ++i) {
    autotileLoaded[i] = 0;
    const std::string& name = autotileNames[i];
    // Cut into half-tile cells, since autotiles are put together from quarters. A slot that fails
    // here keeps its loaded mark at 0, and drawing skips it.
    if (name.empty() || !LoadGraphic(t / 2, t / 2, 1, name)) continue;
    autotileLoaded[i] = 1;
    autotileGraphicIds[i] = FindGraphicId(name);
    int w = 0, h = 0;
    GraphicSize(autotileGraphicIds[i], &w, &h);
    // A sheet 96 wide at tile size 32 has 3 frames. One narrower than a tile has 0, which
    // DrawAutotile takes as nothing to draw.
    autotileFrameCounts[i] = t > 0 ? w / t : 0;
    if (w < t || h < kAutotileRows * t)
      ReportTooSmall(FormatLongReportLine(
          TranslateText("オートタイル「%s」が既定値より小さいサイズです！ => 横%d x 縦%dピクセル(既定 %d x %d)"),
          name.c_str(), w, h, t, kAutotileRows * t));
  }
}

namespace {

// The four piece digits of an autotile id: top-left, top-right, bottom-left, bottom-right.
int32_t PieceDigit(int32_t id, int quarter) {
  // An id ending in 1234 gives 1, 2, 3 and 4 for quarters 0 to 3.
  static constexpr int32_t kPlaces[4] = {1000, 100, 10, 1};
  return (id / kPlaces[quarter]) % 10;
}

}  // namespace

int32_t TileMapQuarterCell(int32_t digit, int quarter, int32_t frames, int32_t frame) {
  const int64_t m = frames, a = frame;
  const bool right = quarter & 1, bottom = quarter & 2;
  // A sheet row holds 2 * m quarter cells and a piece row is two of those, hence 4 * m per digit.
  // Cells count from 1: digit 1, bottom right, 3 frames, frame 2 gives 18 + 4 + 2 = 24.
  const int64_t row = bottom ? 2 * m * (2 * digit + 1) : 4 * m * digit;
  const int64_t cell = row + 2 * a + (right ? 2 : 1);
  return cell > INT32_MAX ? -1 : static_cast<int32_t>(cell);
}

int32_t Game_TileMap::QueryTileInfo(int32_t selector, int32_t flagIndex, int32_t halfX, int32_t halfY,
                                    int32_t layer, int32_t quarterFlag) {
  const Game_TileMap* map = CurrentMapLayers.tileMap;
  if (!map || flagIndex < 1 || flagIndex > TILEMAP_AUTOTILE_SLOTS) return -1;
  // `flagIndex` alone picks the sheet; it is not compared with the id found on the map, which
  // supplies only the piece digits.
  const int32_t frames = map->autotileFrameCounts[static_cast<size_t>(flagIndex - 1)];
  // The minimum of 1 avoids a division by zero for a sheet without frames.
  const int32_t frame = map->animationFrame % std::max(1, frames);
  const int32_t id = GameMap.TileAt(layer, halfX / 2, halfY / 2);
  // Half-tile (5, 2) is tile (2, 1), quarter 1, the top right.
  const int quarter = (halfX & 1) + 2 * (halfY & 1);
  switch (selector) {
    // Piece digits are returned counted from 1: digits 1234 become 2345 for the whole tile.
    case 0: return quarterFlag ? PieceDigit(id, quarter) + 1 : id % 10000 + 1111;
    case 1: return frame + 1;
    case 2: return frames;
    case 3: return quarterFlag ? TileMapQuarterCell(PieceDigit(id, quarter), quarter, frames, frame) : -1;
    // Length of the whole animation, as animationFrame advances once per 20 counts of
    // frameCounter: 3 frames give 60.
    case 4: return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(frames) * 20));
    case 5: return flagIndex;
    default: return -1;
  }
}
