// Tile map drawing: one frame of the three passes over a full screen of
// tiles (ground below, animated autotiles level with the characters, roofs
// above), at 640 × 480 with T = 32 and at 1280 × 960 (window scale 2), beside
// a memcpy of one frame at the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gamebuild.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_map.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kT = 32, kMapW = 40, kMapH = 30;

void WriteImage(const std::filesystem::path& data, const std::string& name, int w, int h, int cell, int salt) {
  const nlohmann::json d = {{"path", name},  {"format", "image"}, {"width", w},
                            {"height", h},   {"shapes", {{{"grid", {cell, cell}}, {"salt", salt}, {"alpha", 255}}}}};
  const std::vector<uint8_t> png = gamebuild::BuildFile(d);
  std::filesystem::create_directories((data / name).parent_path());
  std::ofstream(data / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// A game folder with a base tileset and one autotile of 3 frames, and a map
// whose every cell holds a ground tile, an autotile drawn level with the
// characters and, on every third cell, a roof drawn above them.
void SetUpScene(int scale) {
  static const std::filesystem::path game =
      std::filesystem::temp_directory_path() / ("vesk_bench_tile_map_" + std::to_string(::getpid()));
  static bool written = false;
  if (!written) {
    WriteImage(game / "Data", "MapChip/base.png", 8 * kT, 8 * kT, kT, 0);
    WriteImage(game / "Data", "MapChip/water.png", 3 * kT, 5 * kT, kT / 2, 2);
    written = true;
  }
  ResetKit();
  SelectKitBackend(KitBackend::Headless);
  InitKit();
  SetGameFolder(game.string());
  BasePath = game.string() + "/Data/";
  ChipSize = kT;
  WindowScale = scale;
  ScreenPixelWidth = 640 * scale;
  ScreenPixelHeight = 480 * scale;
  KitResizeBackScreen(ScreenPixelWidth, ScreenPixelHeight);
  ClearGraphicCache();
  GameMap = Game_Map();
  GameMap.width = kMapW;
  GameMap.height = kMapH;
  GameMap.ResizeLayers(kMapW, kMapH, MAP_EMPTY_TILE);
  GameMap.tileImages[0] = "MapChip/base.png";
  GameMap.tileImages[1] = "MapChip/water.png";
  GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET + 64, 0);
  GameMap.flagWords[1] = 0x100;                             // the autotile: level with the characters
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 40] = 0x10;      // the roof: above them
  for (int x = 0; x < kMapW; ++x)
    for (int y = 0; y < kMapH; ++y) {
      GameMap.SetTile(0, x, y, (x + y) % 8);
      GameMap.SetTile(1, x, y, 200000 + ((x * 7 + y) % 5) * 1111);
      if ((x + y) % 3 == 0) GameMap.SetTile(2, x, y, 40);
    }
}

void DrawFrame(Game_TileMap& tiles, int frame) {
  GameMap.frameCounter = frame;
  tiles.scrollX = 5;
  tiles.scrollY = 7;
  GameSystem.TileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
  tiles.DrawLayerPass(0, 0);
  for (int r = -1; r <= 16; ++r) tiles.DrawLayerPass(1, r);
  tiles.DrawLayerPass(2, 0);
}

void BM_TileMapFrame(benchmark::State& st) {
  SetUpScene(static_cast<int>(st.range(0)));
  Game_TileMap tiles;
  tiles.Construct();
  int frame = 0;
  for (auto _ : st) {
    DrawFrame(tiles, frame += 7);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * int64_t{ScreenPixelWidth} * ScreenPixelHeight);
  tiles.Destroy();
  ClearGraphicCache();
  ResetKit();
}

void BM_MemcpyFrame(benchmark::State& st) {
  const size_t pixels = size_t{640} * 480 * st.range(0) * st.range(0);
  std::vector<uint32_t> a(pixels, 1), b(pixels);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), pixels * 4);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pixels));
}

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_TileMapFrame)->Arg(1)->Arg(2);
