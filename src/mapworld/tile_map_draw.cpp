// The tile map's drawing passes: the visible window, the walk over its cells
// shared by the three passes through the next-layer table, and the placing of
// tiles and autotile quarters under window scale and zoom.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_map.h"
#include "mapworld/tile_map_window.h"
#include "messages/messages.h"
#include "platform/int32_range.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/screen_mask.h"
#include "shellstate/game_system.h"
#include "shellstate/program_exit.h"

// ---- the visible window, shared with the image-list drawing ----

int64_t TileMapFloorMod(int64_t v, int64_t m) {
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

namespace {

// The window's cells along one axis at zoom 100: -1 … count − 1.
int64_t PlainCount(int64_t screen, int64_t t) {
  int64_t n = screen / t + (screen % t > 0 ? 1 : 0) + 1;
  if (screen - n * t + 32 > 0) ++n;
  return n;
}

// One axis of the zoom-following window: first (moved `before` cells back)
// and end, the span cut to 150 around its middle, and the table offset
// (minimum `minOffset`).
void ZoomedAxis(int64_t z, int64_t centre, int64_t screen, int64_t screenPixels, int64_t t, int64_t minOffset,
                int64_t before, int64_t* first, int64_t* end, int64_t* offset) {
  const int64_t zc = std::min<int64_t>(z, 100);
  const int64_t q = 100 / zc;
  int64_t f = ((z - 100) * centre / t) / z - q - before;
  int64_t e = ((screen - centre) * 100 / z + centre) / t + 300 / zc;
  if (screenPixels - t * z * e / 100 + 32 > 0) e += q + 1;
  if (e - f >= 150) {
    const int64_t m = (f + e) / 2;
    f = m - 75;
    e = m + 75;
  }
  *offset = std::max(minOffset, -f);
  *end = std::min(f + 149, e);
  *first = f;
}

}  // namespace

TileMapWindow ComputeTileWindow(int64_t t, bool followZoom, int64_t rowsAbove) {
  const int64_t scale = std::max(1, WindowScale);
  const int64_t w = ScreenPixelWidth / scale, h = ScreenPixelHeight / scale;
  TileMapWindow win{};
  if (!followZoom) {
    win = TileMapWindow{-1, -1, PlainCount(w, t) - 1, PlainCount(h, t) - 1, 1, 2};
  } else {
    // Centre and zoom saturate so that no product below leaves 64 bits.
    const int64_t z = std::clamp<int64_t>(GameMap.zoom, 1, 1000000);
    const int64_t cx = std::clamp<int64_t>(GameMap.zoomX, -1000000000, 1000000000);
    const int64_t cy = std::clamp<int64_t>(GameMap.zoomY, -1000000000, 1000000000);
    ZoomedAxis(z, cx, w, ScreenPixelWidth, t, 1, 0, &win.firstColumn, &win.endColumn, &win.columnOffset);
    ZoomedAxis(z, cy, h, ScreenPixelHeight, t, 2, rowsAbove, &win.firstRow, &win.endRow, &win.rowOffset);
  }
  return win;
}

void StoreTileWindow(const TileMapWindow& w) {
  int* tw = GameSystem.mapView.tileWindow;
  tw[TILEWINDOW_FIRST_COLUMN] = SaturateInt32(w.firstColumn);
  tw[TILEWINDOW_FIRST_ROW] = SaturateInt32(w.firstRow);
  tw[TILEWINDOW_END_COLUMN] = SaturateInt32(w.endColumn);
  tw[TILEWINDOW_END_ROW] = SaturateInt32(w.endRow);
  tw[TILEWINDOW_COLUMN_OFFSET] = SaturateInt32(w.columnOffset);
  tw[TILEWINDOW_ROW_OFFSET] = SaturateInt32(w.rowOffset);
}

TileMapWindow LoadTileWindow() {
  const int* tw = GameSystem.mapView.tileWindow;
  return TileMapWindow{tw[TILEWINDOW_FIRST_COLUMN], tw[TILEWINDOW_FIRST_ROW],     tw[TILEWINDOW_END_COLUMN],
                       tw[TILEWINDOW_END_ROW],      tw[TILEWINDOW_COLUMN_OFFSET], tw[TILEWINDOW_ROW_OFFSET]};
}

namespace {

constexpr int32_t kDrawModeImageList = 1;
constexpr int kDrawLayers = 3;

// Draws one image over the game-pixel rectangle (x, y, w, h), through window
// scale and zoom.
void PlaceImage(int handle, int64_t x, int64_t y, int64_t w, int64_t h) {
  const int scale = std::max(1, WindowScale);
  const int64_t zoom = GameMap.zoom;
  if (scale == 1 && zoom == 100) {
    DrawImage(SaturateInt32(x), SaturateInt32(y), handle, 1);
    return;
  }
  const double s = scale, factor = (static_cast<double>(zoom) - 100.0) / 100.0;
  const double cx = static_cast<double>(GameMap.zoomX) * s, cy = static_cast<double>(GameMap.zoomY) * s;
  auto zx = [&](double v) { return v + (v - cx) * factor; };
  auto zy = [&](double v) { return v + (v - cy) * factor; };
  // Far zoom centres put corners far off the screen; they are held within a
  // range that every coordinate type of the kit holds.
  auto bound = [](double v) { return std::clamp(v, -1.0e9, 1.0e9); };
  const double x1 = bound(zx(static_cast<double>(x) * s)), x2 = bound(zx(static_cast<double>(x + w) * s));
  const double y1 = bound(zy(static_cast<double>(y) * s)), y2 = bound(zy(static_cast<double>(y + h) * s));
  if (GameScreen.smoothZoom) {
    // Neighbouring rows overlap by half a pixel so no seam shows between them.
    const double lowered = bound(y2 + 0.5 * s * static_cast<double>(zoom) / 100.0);
    DrawImageStretchedF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(lowered), handle, 1);
    return;
  }
  DrawImageStretched(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2), handle, 1);
}

[[noreturn]] void ReportNegativeTile(int32_t id, int layer, int64_t column, int64_t row) {
  ShowErrorOverlay(
      1, TranslateText("【エラー】"),
      TranslateText("存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください"),
      FormatReportLine(TranslateText("　=>　タイルID %d 　座標(レイヤー%d X:%d Y:%d)"), id, layer + 1,
                       SaturateInt32(column), SaturateInt32(row)));
  ExitGame(1);
}

}  // namespace

// The walk of one pass over the window; the state a pass shares between rows.
class TileMapPass {
 public:
  TileMapPass(Game_TileMap& map, int pass, const TileMapWindow& window)
      : m_(map), pass_(pass), win_(window), t_(ChipSize), width_(GameMap.width), height_(GameMap.height) {
    const int32_t cells = GetGraphicColumns(map.baseGraphicId) * GetGraphicRows(map.baseGraphicId);
    baseCells_ = std::min(cells, GetGraphicHandleCount(map.baseGraphicId) - 1);
  }

  // False when the row ends the pass (its table row lies outside the table).
  bool DrawRow(int64_t y) {
    const int64_t tableRow = y + win_.rowOffset;
    if (tableRow < 0 || tableRow >= TILEMAP_TABLE_SIDE) return false;
    const int64_t mapRow = m_.scrollY / t_ + y;
    if (!GameMap.loopY && (mapRow < 0 || mapRow >= height_)) return true;
    for (int64_t x = win_.firstColumn; x <= win_.endColumn; ++x) {
      const int64_t tableColumn = x + win_.columnOffset;
      if (tableColumn < 0 || tableColumn >= TILEMAP_TABLE_SIDE) continue;
      DrawCell(x, y, m_.nextLayer[static_cast<size_t>(tableRow * TILEMAP_TABLE_SIDE + tableColumn)]);
    }
    return true;
  }

 private:
  uint8_t PassOf(int64_t flagIndex) const {
    return flagIndex >= 0 && flagIndex < static_cast<int64_t>(m_.passTable.size())
               ? m_.passTable[static_cast<size_t>(flagIndex)]
               : 0;
  }

  void DrawCell(int64_t x, int64_t y, int32_t& next) {
    const int64_t column = m_.scrollX / t_ + x, row = m_.scrollY / t_ + y;
    if (!GameMap.loopX && (column < 0 || column >= width_)) return;
    const int64_t px = x * t_ - m_.scrollX % t_, py = y * t_ - m_.scrollY % t_;
    const int32_t wrappedColumn = static_cast<int32_t>(TileMapFloorMod(column, width_));
    const int32_t wrappedRow = static_cast<int32_t>(TileMapFloorMod(row, height_));
    for (int layer = std::max(0, next + 1); layer < kDrawLayers; ++layer) {
      const int32_t id = GameMap.TileAt(layer, wrappedColumn, wrappedRow);
      if (id < 0) ReportNegativeTile(id, layer, column, row);
      if (id >= MAP_AUTOTILE_BASE) {
        const int32_t k = id / MAP_AUTOTILE_BASE;
        if (id >= TILEMAP_FIRST_UNDRAWN_ID) continue;
        if (PassOf(k - 1) > pass_) return;
        if (k == 1 || !m_.autotileLoaded[static_cast<size_t>(k - 2)]) continue;
        next = layer;
        DrawAutotile(id, k - 2, px, py);
      } else {
        if (id >= baseCells_) continue;
        if (PassOf(static_cast<int64_t>(id) + MAP_TILE_FLAG_OFFSET) > pass_) return;
        next = layer;
        PlaceImage(GetGraphicHandle(m_.baseGraphicId, id + 1), px, py, t_, t_);
      }
    }
  }

  void DrawAutotile(int32_t id, int slot, int64_t px, int64_t py) {
    const int32_t frames = m_.autotileFrameCounts[static_cast<size_t>(slot)];
    if (frames <= 0) return;  // narrower than one tile: nothing to show
    const int32_t frame = m_.animationFrame % frames;
    const int64_t half = t_ / 2;
    for (int quarter = 0; quarter < 4; ++quarter) {
      const int32_t digit = (id / (quarter == 0 ? 1000 : quarter == 1 ? 100 : quarter == 2 ? 10 : 1)) % 10;
      const int32_t cell = TileMapQuarterCell(digit, quarter, frames, frame);
      // A piece beyond the sheet has no handle and draws nothing.
      const int handle = GetGraphicHandle(m_.autotileGraphicIds[static_cast<size_t>(slot)], cell);
      if (handle > 0) PlaceImage(handle, px + (quarter & 1) * half, py + (quarter >> 1) * half, half, half);
    }
  }

  Game_TileMap& m_;
  int pass_;
  TileMapWindow win_;
  int64_t t_;
  int64_t width_, height_;
  int32_t baseCells_ = 0;
};

void Game_TileMap::DrawLayerPass(uint8_t pass, int32_t mapRow) {
  GameScreenMask.SetUse(GameScreen.maskOnMap);
  if (GameScreen.tileDrawMode == kDrawModeImageList) {
    DrawCells(pass, mapRow);
    return;
  }
  if (baseImageName != GameMap.tileImages[0]) RefreshTileset();
  if (GameMap.zoom <= 0 || ChipSize <= 0) return;
  CurrentMapLayers.tileMap = this;
  // A map without cells has nothing to draw (and nothing to wrap into).
  if (GameMap.width <= 0 || GameMap.height <= 0) return;
  const int64_t t = ChipSize;
  const int64_t pixelHeight = static_cast<int64_t>(GameMap.height) * t;
  if (pass == 0) {
    scrollY = SaturateInt32(TileMapFloorMod(scrollY, pixelHeight) - GameMap.shakeOffsetY);
    scrollX = SaturateInt32(static_cast<int64_t>(scrollX) - GameMap.shakeOffsetX);
    std::fill(nextLayer.begin(), nextLayer.end(), -1);
  } else {
    scrollY = SaturateInt32(scrollY % pixelHeight);
  }
  nextLayer.resize(TILEMAP_TABLE_SIDE * TILEMAP_TABLE_SIDE, -1);
  animationFrame = GameMap.frameCounter / 20;
  SetDrawBlend(0, 255);

  if (GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] == TILEMAP_WINDOW_UNSET)
    StoreTileWindow(ComputeTileWindow(t, GameScreen.zoomExpansion != 0, 0));
  const TileMapWindow window = LoadTileWindow();
  // Characters above the map's top edge wrap no higher than the rows drawn.
  GameMap.firstDrawnTileRow = SaturateInt32(window.firstRow);
  TileMapPass walk(*this, pass, window);
  if (pass == 1) {
    const int64_t y = static_cast<int64_t>(mapRow) - scrollY / t;
    if (y <= window.endRow) walk.DrawRow(y);
    return;
  }
  for (int64_t y = window.firstRow; y <= window.endRow; ++y)
    if (!walk.DrawRow(y)) break;
}
