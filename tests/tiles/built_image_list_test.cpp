// A game made by the builder, started headless, drawing its start map from
// the tile image list: the frame routine loads the list when the map-setting
// text asks for it, and a map event's set-map-tiles shows at once.
#include "commands/tile_image_list_text.h"
#include "gamedata/basic_data.h"
#include "shell/game_scene.h"
#include "support/game_screen_size.h"
#include "tilemap/tile_map_fixture.h"

namespace tilemap_test {
namespace {

using nlohmann::json;

json Image(const std::string& path, int w, int h, int salt) {
  return {{"path", "Data/" + path}, {"format", "image"}, {"width", w}, {"height", h},
          {"shapes", {{{"grid", {w, h}}, {"salt", salt}}}}};
}

json BuiltGame() {
  // Rows of columns: (1, 2) autotile 2 (slot 2), (2, 2) ordinary tile 0 (slot 33).
  json layer = json::array();
  for (int y = 0; y < 5; ++y) {
    json row = json::array();
    for (int x = 0; x < 6; ++x) row.push_back(x == 1 && y == 2 ? 200000 : x == 2 && y == 2 ? 0 : 100000);
    layer.push_back(row);
  }
  // Runs once: set-map-tiles puts chip 5 on layer 2 at (4, 2), then marks itself done.
  const json event = {{"id", 0}, {"name", "Builder"}, {"x", 5}, {"y", 4},
                      {"pages", {{{"trigger", 1},
                                  {"conditions", {{{"left", 1100001}, {"comparison", 2}, {"right", 0}}}},
                                  {"commands", {{242, {2, 4, 2, 1, 1, 5}}, {121, {1100001, 1, 0, 0}}}}}}}};
  return {{"start", {{"map", 0}, {"x", 0}, {"y", 0}}},
          {"files",
           {{{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"},
             {"settings", {{"chip_size", 32}, {"window_scale", 1}}}},
            {{"path", "Data/BasicData/TileSetData.dat"}, {"format", "tileset"},
             {"tilesets", {{{"name", "Room"}, {"files", json::array()}, {"flag_count", 64}}}}},
            {{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"width", 6}, {"height", 5},
             {"layers", {layer, 100000, 100000}}, {"events", {event}}},
            Image("Tiles/floor.png", 32, 32, 21), Image("Tiles/stone.png", 32, 32, 22),
            Image("Tiles/lever.png", 32, 32, 23)}}};
}

TEST(BuiltImageList, TheFrameRoutineLoadsTheListAndDrawsTheRoom) {
  HeadlessGame game(BuiltGame());
  ASSERT_TRUE(game.Start());
  ChipSize = GameInfo.ChipSize();
  SetGameScreenAndBackScreen();
  GameScreen.tileDrawMode = 1;
  ApplyTileImageListText("Tiles/floor.png=>1,0,0/1,1");
  ApplyTileImageListText("Tiles/stone.png=>32,0,0/1,1");
  // Chip 5 is autotile 6 in the image list's numbering: slot 7.
  ApplyTileImageListText("Tiles/lever.png=>6,0,0/1,1");
  ASSERT_EQ(GameSystem.mapView.tilesetRefresh, 1);
  game.RunFrames(3);
  ASSERT_EQ(GameMap.mapId, 0);
  EXPECT_EQ(GameSystem.mapView.tilesetRefresh, 0);
  EXPECT_EQ(GameMap.TileAt(1, 4, 2), 700000);
  const Game_TileMap& tiles = game.scene().mapView.tileMap;
  ASSERT_EQ(tiles.slotGraphics.size(), 34u);
  EXPECT_GE(tiles.slotGraphics[2], 0);
  EXPECT_GE(tiles.slotGraphics[33], 0);
  EXPECT_GE(tiles.slotGraphics[7], 0);
  EXPECT_EQ(GameSystem.mapView.visibleCellsStale, 0);
  const KitSurface* screen = FindImageSurface(KIT_BACK_SCREEN);
  ASSERT_NE(screen, nullptr);
  auto at = [&](int x, int y) { return screen->Row(y)[x]; };
  EXPECT_EQ(at(32 + 5, 64 + 5), Opaque(gamebuild::CellColour(0, 21)));
  EXPECT_EQ(at(64 + 5, 64 + 5), Opaque(gamebuild::CellColour(0, 22)));
  EXPECT_EQ(at(128 + 5, 64 + 5), Opaque(gamebuild::CellColour(0, 23)));
}

}  // namespace
}  // namespace tilemap_test
