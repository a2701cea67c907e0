// Tile map drawing: one frame of the three passes over a full screen of
// tiles (ground below, animated autotiles level with the characters, roofs
// above), at 640 × 480 with T = 32 and at 1280 × 960 (window scale 2), beside
// a memcpy of one frame at the same size; and the same frame drawn from the
// tile image list, over a sparse room (trees and torches only) and a full
// one (ground under every cell as well), beside pixman composing the same
// draw list.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/tile_image_list_text.h"
#include "map_scene.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_map.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_system.h"

namespace {

using namespace mapbench;

void WriteImage(const std::filesystem::path& data, const std::string& name, int w, int h, int cell, int salt) {
  mapbench::WriteImage(data, name, w, h, {{"grid", {cell, cell}}, {"salt", salt}, {"alpha", 255}});
}

// A game folder with a base tileset and one autotile of 3 frames, and a map
// whose every cell holds a ground tile, an autotile drawn level with the
// characters and, on every third cell, a roof drawn above them.
void SetUpScene(int scale) {
  static const TempGameFolder folder("vesk_bench_tile_map");
  const std::filesystem::path& game = folder.path;
  static bool written = false;
  if (!written) {
    WriteTileSheets(game / "Data");
    written = true;
  }
  ResetKit();
  SelectKitBackend(KitBackend::Headless);
  InitKit();
  UseGameScreen(game, scale);
  ClearGraphicCache();
  GameMap = Game_Map();
  FillTileLayers();
}

void DrawFrame(Game_TileMap& tiles, int frame) {
  GameMap.frameCounter = frame;
  tiles.scrollX = 5;
  tiles.scrollY = 7;
  GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
  tiles.DrawLayerPass(0, 0);
  for (int r = -1; r <= 16; ++r) tiles.DrawLayerPass(1, r);
  tiles.DrawLayerPass(2, 0);
}

// Draws frames of the scene set up before, as many as the benchmark asks.
void DrawFrames(benchmark::State& st) {
  Game_TileMap tiles;
  tiles.Construct();
  int frame = 0;
  for (auto _ : st) {
    DrawFrame(tiles, frame += 7);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * int64_t{ScreenPixelWidth} * ScreenPixelHeight);
  tiles.Destroy();
}

void BM_TileMapFrame(benchmark::State& st) {
  SetUpScene(static_cast<int>(st.range(0)));
  DrawFrames(st);
  ClearGraphicCache();
  ResetKit();
}

// The scene of SetUpScene drawn from the image list: ground (slot 2) under
// every cell when `full`, a tree two tiles high on every fifth cell and a
// four-frame torch on every seventh.
void SetUpImageListScene(int scale, bool full) {
  SetUpScene(scale);
  static bool written = false;
  const std::filesystem::path data = std::filesystem::path(BasePath);
  if (!written) {
    WriteImage(data, "Tiles/ground.png", kT, kT, kT, 11);
    WriteImage(data, "Tiles/tree.png", kT, 2 * kT, kT, 12);
    WriteImage(data, "Tiles/torch.png", kT, 4 * kT, kT, 13);
    written = true;
  }
  GameScreen.tileDrawMode = 1;
  ApplyTileImageListText("RESET");
  ApplyTileImageListText("Tiles/ground.png=>1,0,0/1,1");
  ApplyTileImageListText("Tiles/tree.png=>2,0,-32/1,1");
  ApplyTileImageListText("Tiles/torch.png=>3,0,0/4,8");
  for (int x = 0; x < kMapW; ++x)
    for (int y = 0; y < kMapH; ++y) {
      GameMap.SetTile(0, x, y, full ? 200000 : MAP_EMPTY_TILE);
      GameMap.SetTile(1, x, y, (x + y) % 5 == 0 ? 300000 : MAP_EMPTY_TILE);
      GameMap.SetTile(2, x, y, (x * 3 + y) % 7 == 0 ? 400000 : MAP_EMPTY_TILE);
    }
}

void BM_ImageListFrame(benchmark::State& st) {
  SetUpImageListScene(static_cast<int>(st.range(0)), st.range(1) != 0);
  DrawFrames(st);
  GameScreen.tileDrawMode = 0;
  ClearGraphicCache();
  ResetKit();
}

// pixman composing the image list's draw list of the same scene: the cells
// of the screen, ground, tree and torch frame, over transparent sources
// already at the window's scale.
struct PixmanSource {
  std::vector<uint32_t> bits;
  pixman_image_t* image;
  PixmanSource(int w, int h, uint32_t seed) : bits(size_t(w) * h) {
    for (uint32_t& b : bits) b = (seed = seed * 1103515245u + 12345u);
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
  }
  ~PixmanSource() { pixman_image_unref(image); }
};

void BM_Pixman_ImageListFrame(benchmark::State& st) {
  const int s = static_cast<int>(st.range(0)), w = 640 * s, h = 480 * s, t = kT * s;
  const bool full = st.range(1) != 0;
  std::vector<uint32_t> screen(size_t(w) * h);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, screen.data(), w * 4);
  PixmanSource ground(t, t, 1), tree(t, 2 * t, 2), torch(t, 4 * t, 3);
  const int cols = 640 / kT + 1, rows = 480 / kT + 2;
  int frame = 0;
  for (auto _ : st) {
    frame += 7;
    std::memset(screen.data(), 0, screen.size() * 4);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const int px = x * t - 5 * s, py = y * t - 7 * s;
        if (full) pixman_image_composite32(PIXMAN_OP_OVER, ground.image, nullptr, dst, 0, 0, 0, 0, px, py, t, t);
        if ((x + y) % 5 == 0)
          pixman_image_composite32(PIXMAN_OP_OVER, tree.image, nullptr, dst, 0, 0, 0, 0, px, py - t, t, 2 * t);
        if ((x * 3 + y) % 7 == 0)
          pixman_image_composite32(PIXMAN_OP_OVER, torch.image, nullptr, dst, 0, (frame / 8) % 4 * t, 0, 0, px, py,
                                   t, t);
      }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(dst);
  st.SetItemsProcessed(st.iterations() * int64_t{w} * h);
}

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_TileMapFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_ImageListFrame)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1});
BENCHMARK(BM_Pixman_ImageListFrame)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1});
