// The frame routine's tile refresh and the tile-layer reload in the image-list
// mode, on a game made by the builder: the list is loaded once per refresh,
// and new layers are drawn even where the view did not move.
#include "commands/tile_image_list_text.h"
#include "gamedata/basic_data.h"
#include "shell/game_scene.h"
#include "support/game_screen_size.h"
#include "support/recorded_reports.h"
#include "tilemap/tile_map_fixture.h"

namespace tilemap_test {
namespace {

using nlohmann::json;

json Image(const std::string& path, int salt) {
  return {{"path", "Data/" + path}, {"format", "image"}, {"width", 32}, {"height", 32},
          {"shapes", {{{"grid", {32, 32}}, {"salt", salt}}}}};
}

// A 6 x 5 room of autotile 1 with one cell of `centre` at (2, 2).
json Room(int32_t centre) {
  json layer = json::array();
  for (int y = 0; y < 5; ++y) {
    json row = json::array();
    for (int x = 0; x < 6; ++x) row.push_back(x == 2 && y == 2 ? centre : 100000);
    layer.push_back(row);
  }
  return {{"start", {{"map", 0}, {"x", 0}, {"y", 0}}},
          {"files",
           {{{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"},
             {"settings", {{"chip_size", 32}, {"window_scale", 1}}}},
            {{"path", "Data/BasicData/TileSetData.dat"}, {"format", "tileset"},
             {"tilesets", {{{"name", "Room"}, {"files", json::array()}, {"flag_count", 64}}}}},
            {{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"width", 6}, {"height", 5},
             {"layers", {layer, 100000, 100000}}},
            Image("Tiles/stone.png", 32), Image("Tiles/water.png", 33)}}};
}

class ImageListRefresh : public ::testing::Test {
 protected:
  // Starts the room in the image-list mode: autotile 2 water (slot 2), tile 0
  // stone (slot 33); slot 1 stays empty.
  void Start(HeadlessGame& game) {
    ASSERT_TRUE(game.Start());
    ChipSize = GameInfo.ChipSize();
    SetGameScreenAndBackScreen();
    RecordErrorReports();
    GameScreen.tileDrawMode = 1;
    ApplyTileImageListText("Tiles/water.png=>1,0,0/1,1");
    ApplyTileImageListText("Tiles/stone.png=>32,0,0/1,1");
  }
  static uint32_t At(int x, int y) {
    const KitSurface* screen = FindImageSurface(KIT_BACK_SCREEN);
    return screen ? screen->Row(y)[x] : 0;
  }
  static int ReportsNaming(const std::string& name) {
    int n = 0;
    for (const Report& r : Reports())
      if ((r.line1 + r.line2 + r.line3).find(name) != std::string::npos) ++n;
    return n;
  }
};

// A file of the list that cannot be read is reported once per refresh: the
// list is loaded once, not again after the refresh loaded it.
TEST_F(ImageListRefresh, ARefreshLoadsTheListOnce) {
  HeadlessGame game(Room(0));
  Start(game);
  ApplyTileImageListText("Tiles/gone.png=>3,0,0/1,1");
  game.RunFrames(1);  // the map's first frame sets up its own tile map
  for (int refresh = 1; refresh <= 2; ++refresh) {
    const int before = ReportsNaming("gone.png");
    GameSystem.mapView.tilesetRefresh = true;
    game.RunFrames(1);
    EXPECT_EQ(GameSystem.mapView.tilesetRefresh, 0);
    EXPECT_EQ(ReportsNaming("gone.png") - before, 1) << "refresh " << refresh;
  }
  EXPECT_EQ(At(64 + 5, 64 + 5), Opaque(gamebuild::CellColour(0, 32)));
}

struct ReloadCase {
  int32_t mode;  // 121
  bool stale;    // visibleCellsStale right after the reload
};

// The layers read again from the map file, the view unmoved: the image-list
// mode rebuilds its chains and draws the new tile; the tileset mode has no
// chains to rebuild.
TEST_F(ImageListRefresh, ReloadedLayersMarkTheVisibleCellsStaleInTheImageListMode) {
  for (const ReloadCase c : {ReloadCase{1, true}, ReloadCase{0, false}}) {
    HeadlessGame game(Room(0));
    Start(game);
    game.RunFrames(2);
    ASSERT_EQ(GameSystem.mapView.visibleCellsStale, 0);
    GameScreen.tileDrawMode = c.mode;
    BuildGameFolder(Room(200000), game.folder().path());
    GameMap.ReloadTileLayers(GameMap.mapId);
    EXPECT_EQ(GameMap.TileAt(0, 2, 2), 200000) << c.mode;
    EXPECT_EQ(GameSystem.mapView.visibleCellsStale != 0, c.stale) << c.mode;
  }
}

TEST_F(ImageListRefresh, TheFrameAfterAReloadDrawsTheNewTile) {
  HeadlessGame game(Room(0));
  Start(game);
  game.RunFrames(2);
  ASSERT_EQ(At(64 + 5, 64 + 5), Opaque(gamebuild::CellColour(0, 32)));
  BuildGameFolder(Room(200000), game.folder().path());
  GameMap.ReloadTileLayers(GameMap.mapId);  // as a loaded save asks for
  game.RunFrames(1);
  EXPECT_EQ(At(64 + 5, 64 + 5), Opaque(gamebuild::CellColour(0, 33)));
}

}  // namespace
}  // namespace tilemap_test
