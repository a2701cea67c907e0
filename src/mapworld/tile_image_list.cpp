// The tile image list: the second way the tile map draws its layers. Each
// tile number names a slot of a list that scripts fill; a slot is an image
// (one or more animation frames stacked vertically) drawn whole at its cell
// with an offset, so one tile can show an object larger than a cell. Rows
// are walked along chains of their occupied columns, rebuilt only when the
// window moves to other map cells or the tiles change.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_map.h"
#include "mapworld/tile_map_window.h"
#include "platform/int32_range.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kLayers = 3;
// Ids of the cells that hold nothing in this way of drawing.
constexpr int32_t kEmptyId = 100000;
constexpr int32_t kEmptyAutotileId = 104444;
// An ordinary tile t uses slot t + this.
constexpr int32_t kOrdinarySlotOffset = 33;
// The window reaches this many rows above the screen, for images that hang
// down from cells above it.
constexpr int64_t kRowsAbove = 10;

// Entry `i` of a list of the slot settings; a list shorter than the others
// reads `neutral`.
int32_t Entry(const std::vector<int32_t>& list, size_t i, int32_t neutral) {
  return i < list.size() ? list[i] : neutral;
}

// The slot a tile id uses, -1 for an empty cell or an id no slot serves.
int64_t SlotOf(int32_t id) {
  if (id < 0 || id == kEmptyId || id == kEmptyAutotileId) return -1;
  return id >= MAP_AUTOTILE_BASE ? id / MAP_AUTOTILE_BASE : int64_t{id} + kOrdinarySlotOffset;
}

bool IsTileInCell(int32_t id) { return id < MAP_EMPTY_TILE || id >= 2 * MAP_AUTOTILE_BASE; }

}  // namespace

void Game_TileMap::LoadImageList() {
  const Game_TileLayerSettings& list = GameScreen.tileLayerSettings;
  std::vector<int32_t>& sizes = GameScreen.tileLayerExtras.sizes;
  const size_t slots = list.files.size();
  slotGraphics.assign(slots, -1);
  sizes.assign(slots, 0);
  for (size_t s = 0; s < slots; ++s) {
    const std::string& name = list.files[s];
    const int32_t frames = std::max(1, Entry(list.frameCounts, s, 1));
    if (name.empty() || !LoadGraphic(1, frames, 0, name)) continue;
    slotGraphics[s] = FindGraphicId(name);
    int w = 0, h = 0;
    GetImageSize(GetGraphicHandle(slotGraphics[s], 0), &w, &h);
    sizes[s] = SaturateInt32(int64_t{w} * 10000 + h);
  }
}

// One pass of the image-list drawing over the window.
class ImageListPass {
 public:
  ImageListPass(Game_TileMap& map, int pass, const TileMapWindow& window)
      : m_(map), pass_(pass), win_(window), t_(ChipSize), width_(GameMap.width), height_(GameMap.height) {}

  void DrawRow(int64_t y) {
    const int64_t chainRow = y - win_.firstRow, tableRow = y + win_.rowOffset;
    if (chainRow < 0 || chainRow >= TILEMAP_TABLE_SIDE || tableRow < 0 || tableRow >= TILEMAP_TABLE_SIDE) return;
    if (!GameMap.loopY && !Inside(m_.scrollY / t_ + y, height_)) return;
    const int32_t* chain = &m_.occupiedColumns[static_cast<size_t>(chainRow * TILEMAP_TABLE_SIDE)];
    for (int64_t x = win_.firstColumn; x <= win_.endColumn;) {
      const int64_t column = x - win_.firstColumn, tableColumn = x + win_.columnOffset;
      if (column >= TILEMAP_TABLE_SIDE) break;
      if (tableColumn >= 0 && tableColumn < TILEMAP_TABLE_SIDE)
        DrawCell(x, y, m_.imageListNextLayer[static_cast<size_t>(tableRow * TILEMAP_TABLE_SIDE + tableColumn)]);
      const int64_t next = chain[column];
      x = next > column ? win_.firstColumn + next : x + 1;
    }
  }

 private:
  static bool Inside(int64_t v, int64_t size) { return v >= 0 && v < size; }

  uint8_t PassOf(int64_t index) const {
    return index >= 0 && index < static_cast<int64_t>(m_.passTable.size()) ? m_.passTable[static_cast<size_t>(index)]
                                                                             : 0;
  }

  void DrawCell(int64_t x, int64_t y, int32_t& next) {
    const int64_t column = m_.scrollX / t_ + x, row = m_.scrollY / t_ + y;
    if (!GameMap.loopX && !Inside(column, width_)) return;
    const int32_t wrappedColumn = static_cast<int32_t>(TileMapFloorMod(column, width_));
    const int32_t wrappedRow = static_cast<int32_t>(TileMapFloorMod(row, height_));
    for (int layer = std::max(0, next + 1); layer < kLayers; ++layer) {
      const int64_t slot = SlotOf(GameMap.TileAt(layer, wrappedColumn, wrappedRow));
      if (slot < 0 || slot >= static_cast<int64_t>(m_.slotGraphics.size())) continue;
      const int32_t graphic = m_.slotGraphics[static_cast<size_t>(slot)];
      if (graphic < 0) continue;
      if (PassOf(slot + 1) > pass_) return;
      next = layer;
      DrawSlot(static_cast<size_t>(slot), graphic, x * t_ - m_.scrollX % t_, y * t_ - m_.scrollY % t_);
    }
  }

  void DrawSlot(size_t slot, int32_t graphic, int64_t px, int64_t py) {
    const Game_TileLayerSettings& list = GameScreen.tileLayerSettings;
    const int64_t frames = std::max(1, Entry(list.frameCounts, slot, 1));
    const int64_t duration = std::max(1, Entry(GameScreen.tileLayerExtras.frameDurations, slot, 1));
    const int64_t frame = (GameMap.frameCounter / duration) % frames;
    // A frame beyond the cells the cache cut (the file was cached before
    // with another division) has no handle and draws nothing.
    const int handle = GetGraphicHandle(graphic, static_cast<int32_t>(1 + frame));
    if (handle <= 0) return;
    Place(handle, px, py, Entry(list.xOffsets, slot, 0), Entry(list.yOffsets, slot, 0));
  }

  // The frame at game pixel (px, py), its offsets in screen pixels, through
  // window scale and zoom. The frame keeps its own size: a strip of frames
  // is never stretched over one.
  static void Place(int handle, int64_t px, int64_t py, int64_t dx, int64_t dy) {
    const int64_t scale = std::max(1, WindowScale);
    const int64_t zoom = GameMap.zoom;
    if (scale == 1 && zoom == 100) {
      DrawImage(SaturateInt32(px + dx), SaturateInt32(py + dy), handle, 1);
      return;
    }
    int w = 0, h = 0;
    GetImageSize(handle, &w, &h);
    const double s = static_cast<double>(scale), factor = (static_cast<double>(zoom) - 100.0) / 100.0;
    const double cx = static_cast<double>(GameMap.zoomX) * s, cy = static_cast<double>(GameMap.zoomY) * s;
    // Far zoom centres put corners far off the screen; they stay in a range a float holds.
    auto zx = [&](double v) { return static_cast<float>(std::clamp(v + (v - cx) * factor, -1.0e9, 1.0e9)); };
    auto zy = [&](double v) { return static_cast<float>(std::clamp(v + (v - cy) * factor, -1.0e9, 1.0e9)); };
    const double x1 = static_cast<double>(px) * s + static_cast<double>(dx);
    const double y1 = static_cast<double>(py) * s + static_cast<double>(dy);
    const double x2 = static_cast<double>(px + w) * s + static_cast<double>(dx);
    const double y2 = static_cast<double>(py + h) * s + static_cast<double>(dy);
    DrawImageStretchedF(zx(x1), zy(y1), zx(x2), zy(y2), handle, 1);
  }

  Game_TileMap& m_;
  int pass_;
  TileMapWindow win_;
  int64_t t_;
  int64_t width_, height_;
};

void Game_TileMap::DrawCells(uint8_t pass, int32_t mapRow) {
  SetDrawBlend(0, 255);
  if (ChipSize <= 0 || GameMap.width <= 0 || GameMap.height <= 0) return;
  const int64_t t = ChipSize;
  if (pass == 0) {
    scrollX = SaturateInt32(int64_t{scrollX} - GameMap.shakeOffsetX);
    scrollY = SaturateInt32(int64_t{scrollY} - GameMap.shakeOffsetY);
    std::fill(imageListNextLayer.begin(), imageListNextLayer.end(), -1);
  }
  animationFrame = GameMap.frameCounter / 20;
  if (GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] == TILEMAP_WINDOW_UNSET)
    StoreTileWindow(ComputeTileWindow(t, true, kRowsAbove));
  const TileMapWindow window = LoadTileWindow();
  if (pass == 0)
    BuildVisibleCellList(SaturateInt32(window.firstColumn), SaturateInt32(window.endColumn - window.firstColumn + 1),
                         SaturateInt32(window.firstRow), SaturateInt32(window.endRow - window.firstRow + 1));
  ImageListPass walk(*this, pass, window);
  if (pass == 1) {
    const int64_t y = int64_t{mapRow} - scrollY / t;
    if (y <= window.endRow) walk.DrawRow(y);
    return;
  }
  for (int64_t y = window.firstRow; y <= window.endRow; ++y) walk.DrawRow(y);
}

void Game_TileMap::BuildVisibleCellList(int32_t firstColumn, int32_t columns, int32_t firstRow, int32_t rows) {
  if (ChipSize <= 0 || GameMap.width <= 0 || GameMap.height <= 0) return;
  const int64_t t = ChipSize;
  const int64_t a = scrollX / t + firstColumn, d = scrollY / t + firstRow;
  const int64_t w = std::clamp<int64_t>(columns, 0, TILEMAP_TABLE_SIDE);
  const int64_t h = std::clamp<int64_t>(rows, 0, TILEMAP_TABLE_SIDE);
  if (!GameSystem.mapView.visibleCellsStale && a == chainsColumn && d == chainsRow && w == chainsColumns && h == chainsRows)
    return;
  chainsColumn = a;
  chainsRow = d;
  chainsColumns = w;
  chainsRows = h;
  GameSystem.mapView.visibleCellsStale = false;
  std::fill(occupiedColumns.begin(), occupiedColumns.end(), 0);
  const int64_t mapW = GameMap.width, mapH = GameMap.height;
  // Window cells map to the cells the walk draws: wrapped on a looping axis,
  // none outside the map otherwise.
  auto mapped = [](int64_t v, int64_t size, bool loops) {
    return loops ? TileMapFloorMod(v, size) : (v >= 0 && v < size ? v : -1);
  };
  for (int64_t i = 0; i < h; ++i) {
    int32_t* chain = &occupiedColumns[static_cast<size_t>(i * TILEMAP_TABLE_SIDE)];
    const int64_t row = mapped(d + i, mapH, GameMap.loopY);
    int64_t last = 0;
    for (int64_t k = 0; row >= 0 && k < w; ++k) {
      const int64_t column = mapped(a + k, mapW, GameMap.loopX);
      if (column < 0) continue;
      for (int layer = 0; layer < kLayers; ++layer) {
        if (!IsTileInCell(GameMap.TileAt(layer, static_cast<int32_t>(column), static_cast<int32_t>(row)))) continue;
        chain[last] = static_cast<int32_t>(k);
        last = k;
        break;
      }
    }
    chain[last] = static_cast<int32_t>(w);
  }
}
