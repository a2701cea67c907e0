// Map-view tests: the fresh program with the headless kit, T = 32 on a
// 640 x 480 screen, an open map of W x H tiles and map events placed by
// half-tile cell. Images come from the game-data builder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/game_files.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shell/game_reset.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"
#include "support/temp_folder.h"

namespace mapview_test {

constexpr int32_t kT = 32;

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    ChipSize = kT;
    SetGameScreenSize();
    FramesPerTick = 1;
    GameSystem.gameState = 1;
    GameScreen.zoomExpansion = 0;  // no zoom expansion unless a test asks
    SetByte(GIB_ChipPatterns, 3);
    SetByte(GIB_CharaDirections, 4);
    // Shadow numbers name rows of system-database type 9; row 0 names no file.
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(24);
    SystemDatabase.ResizeType(9, 4);
    SetGameFolder(game_.str());
    BasePath = game_.str() + "/Data/";
    Map(20, 15);
  }
  void TearDown() override {
    ClearGraphicCache();
    ResetProgramState();
  }

  static void SetByte(int index, int value) { GameInfo.bytes[static_cast<size_t>(index)] = static_cast<int8_t>(value); }

  // An open map of empty tiles, no events, scroll 0.
  static void Map(int32_t w, int32_t h) {
    GameMap.mapId = 1;
    GameMap.ResizeLayers(w, h, MAP_EMPTY_TILE);
    GameMap.flagWords.assign(64, 0);
    GameMap.tagBytes.assign(64, 0);
    GameMap.events.clear();
    GameMap.displayX = GameMap.displayY = 0;
  }

  // A character standing still at half-tile cell (x, y).
  static void Place(Game_Character& c, int32_t x, int32_t y) {
    c.x = x;
    c.y = y;
    c.fineX = c.TargetFineX();
    c.fineY = c.TargetFineY();
  }

  // A map event at (x, y); the kind is "solid", "through" or "top".
  static Game_Event& Event(int32_t x, int32_t y, const std::string& kind = "solid") {
    Game_Event e;
    e.id = static_cast<int32_t>(GameMap.events.size());
    e.through = kind == "through";
    e.alwaysOnTop = kind == "top";
    Place(e, x, y);
    GameMap.events.push_back(e);
    return GameMap.events.back();
  }

  // The player and every follower at (x, y).
  static void Party(int32_t x, int32_t y) {
    Place(GamePlayer, x, y);
    for (Game_Character& f : GamePlayer.followers) Place(f, x, y);
  }

  // Writes a PNG of `columns` x `rows` cells of w x h pixels under the data
  // folder: cell n (1-based, row by row) is CellColour(seed, n), with an
  // outer ring of `margin` transparent pixels.
  void Sheet(const std::string& name, int columns, int rows, int w, int h, int seed = 0, int margin = 0) {
    KitSurface s = MakeSurface(columns * w, rows * h, true);
    ASSERT_FALSE(s.Empty());
    for (int y = 0; y < rows * h; ++y)
      for (int x = 0; x < columns * w; ++x) {
        const int cx = x % w, cy = y % h;
        const bool inside = cx >= margin && cx < w - margin && cy >= margin && cy < h - margin;
        s.Row(y)[x] = inside ? CellColour(seed, (y / h) * columns + x / w + 1) : 0u;
      }
    const std::filesystem::path file = game_.path() / "Data" / name;
    std::filesystem::create_directories(file.parent_path());
    std::string why;
    ASSERT_TRUE(WriteSurfacePng(s, file.string(), 1, &why)) << why;
  }
  // Opaque, and every cell of every seed apart.
  static uint32_t CellColour(int seed, int cell) {
    return 0xFF000000u | (static_cast<uint32_t>(seed * 40 + 20) & 0xFF) << 16 | (static_cast<uint32_t>(cell * 5) & 0xFF) << 8 | 0x80u;
  }

  static uint32_t BackPixel(int x, int y) { return FindImageSurface(KIT_BACK_SCREEN)->Row(y)[x] & 0xFFFFFFu; }

  TempCurrentFolder here_;  // a report writes its log into the current folder
  TempFolder game_;
};

}  // namespace mapview_test
