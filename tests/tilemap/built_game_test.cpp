// A game made by the builder (settings, tileset, map and images) started
// headless: the tile map draws the start map's tiles and autotiles at every
// chip size and window scale.
#include "gamedata/basic_data.h"
#include "support/game_screen_size.h"
#include "tile_map_fixture.h"

namespace tilemap_test {
namespace {

using nlohmann::json;

json ImageFile(const std::string& path, int w, int h, int cell, int salt) {
  return {{"path", "Data/" + path}, {"format", "image"}, {"width", w}, {"height", h},
          {"shapes", {{{"grid", {cell, cell}}, {"salt", salt}}}}};
}

json BuiltGame(int t, int scale) {
  const json rows = {{3, 201234, 5}, {8, 9, 10}, {201234, 11, 12}};
  return {{"files",
           {{{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"},
             {"settings", {{"chip_size", t}, {"window_scale", scale}}}},
            {{"path", "Data/BasicData/TileSetData.dat"}, {"format", "tileset"},
             {"tilesets", {{{"name", "Field"}, {"files", {"MapChip/base.png", "MapChip/water.png"}},
                            {"flag_count", 64}}}}},
            {{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"width", 3}, {"height", 3},
             {"layers", {rows, 100000, 100000}}},
            ImageFile("MapChip/base.png", 8 * t, 2 * t, t, 0),
            ImageFile("MapChip/water.png", 2 * t, 5 * t, t / 2, 2)}}};
}

TEST(BuiltGameTiles, StartMapShowsItsTilesAtEveryChipSizeAndScale) {
  for (const int t : {16, 32, 48})
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "T " << t << " scale " << scale);
      HeadlessGame game(BuiltGame(t, scale));
      ASSERT_TRUE(game.Start());
      // The screen mode as start-up chooses it from the basic data (the
      // in-process harness does not choose one).
      ChipSize = GameInfo.ChipSize();
      WindowScale = GameInfo.Byte(GIB_WindowScale);
      ASSERT_EQ(ChipSize, t);
      ASSERT_EQ(WindowScale, scale);
      SetGameScreenAndBackScreen(640, 480, scale);
      game.RunFrames(3);
      ASSERT_EQ(GameMap.mapId, 0);
      Game_TileMap tiles;
      tiles.Construct();
      GameMap.frameCounter = 0;
      GameMap.zoom = 100;
      GameScreen.zoomExpansion = 0;
      ClearDrawScreen();
      GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
      for (uint8_t pass = 0; pass < 3; ++pass) tiles.DrawLayerPass(pass, 0);
      const KitSurface* screen = FindImageSurface(KIT_BACK_SCREEN);
      ASSERT_NE(screen, nullptr);
      auto at = [&](int x, int y) { return screen->Row(y * scale + 1)[x * scale + 1]; };
      // Map (0, 0) tile 3; (1, 0) autotile 2 with pieces 1, 2, 3, 4; (1, 1) tile 9.
      EXPECT_EQ(at(0, 0), Opaque(gamebuild::CellColour(3, 0)));
      EXPECT_EQ(at(t, t), Opaque(gamebuild::CellColour(9, 0)));
      EXPECT_EQ(at(t, 0), Opaque(gamebuild::CellColour(TileMapQuarterCell(1, 0, 2, 0) - 1, 2)));
      EXPECT_EQ(at(t + t / 2, t / 2), Opaque(gamebuild::CellColour(TileMapQuarterCell(4, 3, 2, 0) - 1, 2)));
      EXPECT_EQ(at(3 * t, 0), 0xFF000000u);  // beyond the map's right edge
      tiles.Destroy();
    }
}

}  // namespace
}  // namespace tilemap_test
