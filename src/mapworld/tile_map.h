// The map's tiles: the three drawing passes over the current tileset, with
// animated autotiles assembled from quarter pieces. Pass 0 draws what lies
// below the characters, pass 1 one map row level with them (between the
// sprites of that row), pass 2 what lies above; a table of the next layer per
// visible cell lets the three passes share one walk without drawing a layer
// twice.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Autotile numbers 2..32 use slots 0..30.
constexpr int TILEMAP_AUTOTILE_SLOTS = 31;
// The next-layer table covers 200 × 200 visible cells.
constexpr int TILEMAP_TABLE_SIDE = 200;
// Ids of autotile 33 and above are never drawn.
constexpr int32_t TILEMAP_FIRST_UNDRAWN_ID = 3300000;
// The tile window's first column while the window is still to be computed this frame.
constexpr int TILEMAP_WINDOW_UNSET = -99999;
// The indices of GameSystem.mapView.tileWindow.
enum TileWindowIndex {
  TILEWINDOW_FIRST_COLUMN = 0,
  TILEWINDOW_FIRST_ROW = 1,
  TILEWINDOW_END_COLUMN = 2,
  TILEWINDOW_END_ROW = 3,
  TILEWINDOW_COLUMN_OFFSET = 4,
  TILEWINDOW_ROW_OFFSET = 5,
};

class Game_TileMap {
 public:
  // The layers drawn are always the current map's (GameMap).
  std::string baseImageName;
  std::array<std::string, TILEMAP_AUTOTILE_SLOTS> autotileNames;
  int32_t baseGraphicId = -1;
  std::array<int32_t, TILEMAP_AUTOTILE_SLOTS> autotileGraphicIds{};
  std::array<int32_t, TILEMAP_AUTOTILE_SLOTS> autotileFrameCounts{};
  // Per tile flag index: 0 drawn below the characters, 1 level with them, 2 above.
  std::vector<uint8_t> passTable;
  std::array<uint8_t, TILEMAP_AUTOTILE_SLOTS> autotileLoaded{};
  int32_t animationFrame = 0;
  // Per visible cell, the last layer drawn this frame (-1 none), at
  // (row + row offset) × 200 + (column + column offset).
  std::vector<int32_t> nextLayer = std::vector<int32_t>(TILEMAP_TABLE_SIDE * TILEMAP_TABLE_SIDE, -1);
  // The map scroll in pixels for this frame, set by the frame routine before drawing.
  int32_t scrollX = 0, scrollY = 0;

  // ---- the tile image list (tile drawing mode 1) ----
  // Per slot, the graphic id of its image (its frames are the cells of one
  // column), -1 for a slot without one. Frames are looked up through the
  // cache at each draw, so a rebuilt cache never leaves a stale handle here.
  std::vector<int32_t> slotGraphics;
  // The next-layer table of this way of drawing, indexed like `nextLayer`.
  std::vector<int32_t> imageListNextLayer = std::vector<int32_t>(TILEMAP_TABLE_SIDE * TILEMAP_TABLE_SIDE, -1);
  // Per window row (200 entries a row), a chain of the window columns that
  // hold a tile: the entry at an occupied column holds the next occupied
  // column, the last one the column count.
  std::vector<int32_t> occupiedColumns = std::vector<int32_t>(TILEMAP_TABLE_SIDE * TILEMAP_TABLE_SIDE, 0);
  // The window the chains were built for: its top-left map cell (not
  // wrapped) and its size; a column of INT64_MIN until the first build.
  int64_t chainsColumn = INT64_MIN, chainsRow = INT64_MIN, chainsColumns = 0, chainsRows = 0;

  Game_TileMap() = default;
  Game_TileMap(const Game_TileMap&) = default;
  Game_TileMap& operator=(const Game_TileMap&) = default;
  // Withdraws this tile map from the tile queries when it was the one published.
  ~Game_TileMap();

  // Binds to the current map: names emptied, no images, the pass table sized
  // to the map's tile flags, the tileset loaded, scroll and frame 0.
  void Construct();
  // Frees the names and the pass table.
  void Destroy();
  void CopyFrom(const Game_TileMap& other) { *this = other; }
  // Loads the tileset images again and rebuilds the pass table from the map's flags.
  void RefreshTileset();
  // Loads the base image and the autotile images named by the current map;
  // in tile drawing mode 1 the image list instead.
  void LoadTilesetImages();
  // Loads the images of the screen record's tile image list, one frame a
  // cell of one column, and writes each slot's image size into the record.
  void LoadImageList();
  // Draws pass 0, 1 or 2; `mapRow` (in tiles) is the row pass 1 draws.
  void DrawLayerPass(uint8_t pass, int32_t mapRow);
  // The tile image-list drawing (tile drawing mode 1): pass 0, 1 or 2, and
  // the map row (in tiles) pass 1 draws.
  void DrawCells(uint8_t pass, int32_t mapRow);
  // Rebuilds the occupied-column chains for the window of `columns` × `rows`
  // cells whose top-left window cell is (firstColumn, firstRow), when the
  // window moved to other map cells or GameSystem.mapView.visibleCellsStale is set.
  void BuildVisibleCellList(int32_t firstColumn, int32_t columns, int32_t firstRow, int32_t rows);
  // Autotile facts of the tile at half-tile (halfX, halfY) of `layer`, read
  // through the tile map that drew last (CurrentMapLayers.tileMap); selectors
  // 0..5. -1 when no tile map has drawn yet or the arguments are out of range.
  static int32_t QueryTileInfo(int32_t selector, int32_t flagIndex, int32_t halfX, int32_t halfY, int32_t layer,
                               int32_t quarterFlag);
};

// The graphic-cache cell of an autotile quarter (0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right) for its piece digit, the autotile's frame
// count and the frame shown: the same quarter of the T × T block at that
// frame's column and the digit's piece row. -1 beyond any cell number.
int32_t TileMapQuarterCell(int32_t digit, int quarter, int32_t frames, int32_t frame);
