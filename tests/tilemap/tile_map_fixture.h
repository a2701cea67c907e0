// A current map drawn by a tile map onto the headless back screen, with a
// base tileset and autotile sheets written by the game-data builder into a
// temporary game folder, and every report recorded.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "gamedata/error_report.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "image_writer.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_map.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shell/game_reset.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace tilemap_test {

using Report = RecordedReport;

inline std::vector<Report>& Reports() { return RecordedReports(); }

// Salts of the builder's cell colours: the base image 0, autotile k salt k.
constexpr int kBaseSalt = 0;

inline uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

class TileMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    RecordErrorReports();
    SetGameFolder(game_.str());
    BasePath = game_.str() + "/Data/";
    GameScreen.zoomExpansion = 0;
  }
  void TearDown() override {
    ClearGraphicCache();
    ResetProgramState();
  }

  // Chip size, screen and window scale; the back screen follows.
  void Screen(int t, int w = 640, int h = 480, int scale = 1) {
    ChipSize = t;
    SetGameScreenAndBackScreen(w, h, scale);
  }

  void WriteImage(const std::string& name, int w, int h, const nlohmann::json& shapes) {
    const nlohmann::json d = {{"path", name}, {"format", "image"}, {"width", w}, {"height", h}, {"shapes", shapes}};
    const std::vector<uint8_t> png = gamebuild::BuildFile(d);
    const std::filesystem::path file = game_.path() / "Data" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
  }
  // A base tileset of 8 × rows tiles, tile n in CellColour(n, 0).
  void BaseImage(int rows = 4, int columns = 8) {
    const int t = ChipSize;
    WriteImage("MapChip/base.png", columns * t, rows * t, {{{"grid", {t, t}}, {"salt", kBaseSalt}}});
    GameMap.tileImages[0] = "MapChip/base.png";
  }
  // Autotile k (2..32) with `frames` frames and `pieceRows` rows of T; piece p in CellColour(p, k).
  void Autotile(int k, int frames, int pieceRows = 5) {
    const int t = ChipSize;
    const std::string name = "MapChip/auto" + std::to_string(k) + ".png";
    WriteImage(name, std::max(1, frames * t), pieceRows * t, {{{"grid", {t / 2, t / 2}}, {"salt", k}}});
    GameMap.tileImages[static_cast<size_t>(k - 1)] = name;
  }
  // A w × h map, every layer empty, the flags all 0.
  void Map(int w, int h) {
    GameMap.width = w;
    GameMap.height = h;
    GameMap.ResizeLayers(w, h, MAP_EMPTY_TILE);
    GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET, 0);
  }

  // One frame of the three passes, as the map view interleaves them.
  void DrawFrame(int32_t scrollX = 0, int32_t scrollY = 0) {
    ClearDrawScreen();
    tiles.scrollX = scrollX;
    tiles.scrollY = scrollY;
    GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
    tiles.DrawLayerPass(0, 0);
    for (int r = -2; r < GameMap.height + 2; ++r) tiles.DrawLayerPass(1, r);
    tiles.DrawLayerPass(2, 0);
  }

  static uint32_t Pixel(int x, int y) {
    const KitSurface* s = FindImageSurface(KIT_BACK_SCREEN);
    return s ? s->Row(y)[x] : 0;
  }
  // The colour base tile n shows.
  static uint32_t TileColour(int n) { return Opaque(gamebuild::CellColour(n, kBaseSalt)); }
  // The colour of an autotile quarter: piece digit, quarter, frame count and frame.
  static uint32_t QuarterColour(int k, int digit, int quarter, int frames, int frame) {
    return Opaque(gamebuild::CellColour(TileMapQuarterCell(digit, quarter, frames, frame) - 1, k));
  }

  Game_TileMap tiles;
  TempCurrentFolder here_;
  TempFolder game_;
};

}  // namespace tilemap_test
