// What the map-drawing benchmarks share: images written by the game-data
// builder, the headless screen at a window scale, a full map of three tile
// layers, and a memcpy of one frame as the anchor they are read against.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "gamebuild.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "platform/kit.h"

namespace mapbench {

constexpr int kT = 32, kMapW = 40, kMapH = 30;

// A game folder below the system's temporary folder, named after the
// benchmark and the process, removed with everything in it when the program
// ends (keep one as a function-local static).
struct TempGameFolder {
  std::filesystem::path path;
  explicit TempGameFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {}
  ~TempGameFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;
};
constexpr int kRoofTile = 40;

// One PNG of the builder's shapes, below the data folder.
inline void WriteImage(const std::filesystem::path& data, const std::string& name, int w, int h,
                       const nlohmann::json& shape) {
  const nlohmann::json d = {{"path", name}, {"format", "image"}, {"width", w}, {"height", h}, {"shapes", {shape}}};
  const std::vector<uint8_t> png = gamebuild::BuildFile(d);
  std::filesystem::create_directories((data / name).parent_path());
  std::ofstream(data / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The base tileset and one autotile of three frames.
inline void WriteTileSheets(const std::filesystem::path& data) {
  WriteImage(data, "MapChip/base.png", 8 * kT, 8 * kT, {{"grid", {kT, kT}}});
  WriteImage(data, "MapChip/water.png", 3 * kT, 5 * kT, {{"grid", {kT / 2, kT / 2}}, {"salt", 2}});
}

// The game folder and a 640 x 480 screen at the window scale; the kit is
// started headless by the caller.
inline void UseGameScreen(const std::filesystem::path& game, int scale) {
  SetGameFolder(game.string());
  BasePath = game.string() + "/Data/";
  ChipSize = kT;
  WindowScale = scale;
  ScreenPixelWidth = 640 * scale;
  ScreenPixelHeight = 480 * scale;
  KitResizeBackScreen(ScreenPixelWidth, ScreenPixelHeight);
}

// Every cell holds a ground tile and an autotile drawn level with the
// characters; every third cell a roof drawn above them.
inline void FillTileLayers() {
  GameMap.ResizeLayers(kMapW, kMapH, MAP_EMPTY_TILE);
  GameMap.tileImages[0] = "MapChip/base.png";
  GameMap.tileImages[1] = "MapChip/water.png";
  GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET + 64, 0);
  GameMap.flagWords[1] = 0x100;                                // the autotile: level with the characters
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + kRoofTile] = 0x10;  // roofs: above them
  for (int x = 0; x < kMapW; ++x)
    for (int y = 0; y < kMapH; ++y) {
      GameMap.SetTile(0, x, y, (x + y) % 8);
      GameMap.SetTile(1, x, y, 200000 + ((x * 7 + y) % 5) * 1111);
      if ((x + y) % 3 == 0) GameMap.SetTile(2, x, y, kRoofTile);
    }
}

// The floor a frame cannot beat: copying its pixels once (argument: the scale).
inline void BM_MemcpyFrame(benchmark::State& st) {
  const size_t pixels = size_t{640} * 480 * st.range(0) * st.range(0);
  std::vector<uint32_t> a(pixels, 1), b(pixels);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), pixels * 4);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pixels));
}

}  // namespace mapbench
