// The whole map view: tiles below, level with and above the characters, the
// characters between them, and the same picture after every way the images
// are made again.
#include <vector>

#include "mapview_fixture.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_map_view.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_draw.h"
#include "shell/graphics_restore.h"

namespace mapview_test {
namespace {

constexpr int kGround = 0, kRoof = 1, kFence = 2;  // tiles of the tileset
constexpr int kTilesSeed = 5, kHeroSeed = 1, kTallSeed = 2;

class MapViewDrawTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    Sheet("tiles.png", 8, 2, kT, kT, kTilesSeed);
    Sheet("hero.png", 3, 4, kT, kT, kHeroSeed);
    Sheet("tall.png", 3, 4, kT, 2 * kT, kTallSeed);
    GameMap.tileImages[0] = "tiles.png";
    for (int32_t x = 0; x < 20; ++x)
      for (int32_t y = 0; y < 15; ++y) GameMap.SetTile(0, x, y, kGround);
    GameMap.flagWords[MAP_TILE_FLAG_OFFSET + kRoof] = TILE_ABOVE_CHARACTERS;
    GameMap.flagWords[MAP_TILE_FLAG_OFFSET + kFence] = 0x100;  // level with the characters
    GameMap.SetTile(1, 2, 2, kRoof);
    GameMap.SetTile(1, 4, 2, kFence);
    GameMap.SetTile(1, 6, 2, kFence);
    Event(4, 4).SetGraphic("hero.png");  // 0: under the roof at tile (2, 2)
    Event(8, 4).SetGraphic("hero.png");  // 1: on the fence's row: behind it
    Event(12, 6).SetGraphic("tall.png");  // 2: a row lower, 64 high: over the fence
    Event(16, 4).SetGraphic("hero.png");  // 3: on open ground
    for (Game_Event& e : GameMap.events) e.pattern = 1;  // cell 2
    Party(30, 20);
    SetDrawTarget(KIT_BACK_SCREEN);
  }
  // One frame of the map view as the frame routine draws it.
  void DrawFrame() {
    if (GameSystem.mapView.tilesetRefresh) {
      GameSystem.mapView.tilesetRefresh = false;
      view.tileMap.RefreshTileset();
    }
    view.tileMap.scrollX = GameMap.displayX / 4;
    view.tileMap.scrollY = GameMap.displayY / 4;
    ClearDrawScreen();
    view.Draw();
  }
  std::vector<uint32_t> Screen() {
    const KitSurface* s = FindImageSurface(KIT_BACK_SCREEN);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < s->height; ++y) pixels.insert(pixels.end(), s->Row(y), s->Row(y) + s->width);
    return pixels;
  }
  static uint32_t Tile(int t) { return CellColour(kTilesSeed, t + 1) & 0xFFFFFFu; }

  Game_MapView view;
};

TEST_F(MapViewDrawTest, TilesAndCharactersInDepthOrder) {
  view.Construct();
  EXPECT_EQ(CurrentMapView, &view);
  DrawFrame();
  const uint32_t hero = CellColour(kHeroSeed, 2) & 0xFFFFFFu;
  EXPECT_EQ(BackPixel(300, 300), Tile(kGround)) << "ground below everything";
  EXPECT_EQ(BackPixel(80, 80), Tile(kRoof)) << "a roof above the character under it";
  EXPECT_EQ(BackPixel(144, 80), Tile(kFence)) << "a level tile over a character of its own row";
  EXPECT_EQ(BackPixel(208, 80), CellColour(kTallSeed, 2) & 0xFFFFFFu) << "a lower character over the level tile";
  EXPECT_EQ(BackPixel(272, 80), hero) << "a character on open ground";
  EXPECT_EQ(BackPixel(272, 100), Tile(kGround));
}

TEST_F(MapViewDrawTest, ResetBindsEverySpriteWithoutDrawing) {
  ClearDrawScreen();
  view.Construct();
  EXPECT_EQ(Screen(), std::vector<uint32_t>(640 * 480, 0xFF000000u)) << "reset draws no pixels";
  ASSERT_EQ(view.eventSprites.size(), 4u);
  ASSERT_EQ(view.followerSprites.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(GameMap.events[i].sprite, &view.eventSprites[i]);
    EXPECT_EQ(view.SpriteOf(&GameMap.events[i]), &view.eventSprites[i]);
  }
  EXPECT_EQ(view.SpriteOf(&GamePlayer), &view.playerSprite);
  EXPECT_EQ(view.SpriteOf(GamePlayer.Follower(4)), &view.followerSprites[4]);
  EXPECT_EQ(GamePlayer.layeredChipsChanged, 1);
  EXPECT_EQ(CurrentMapLayers.panorama, &view.panorama);
  EXPECT_EQ(CurrentMapLayers.fog, &view.fog);
  // Events added since the reset have no sprite; their draw items draw nothing.
  Event(2, 2).SetGraphic("hero.png");
  EXPECT_EQ(view.SpriteOf(&GameMap.events.back()), nullptr);
  DrawFrame();
  view.Destroy();
  EXPECT_EQ(CurrentMapView, nullptr);
  EXPECT_EQ(GameMap.events[0].sprite, nullptr) << "no pointer into the freed list";
  EXPECT_EQ(GamePlayer.sprite, nullptr);
}

TEST_F(MapViewDrawTest, SamePictureAfterEveryWayTheImagesComeBack) {
  view.Construct();
  DrawFrame();
  const std::vector<uint32_t> first = Screen();
  ASSERT_EQ(BackPixel(272, 80), CellColour(kHeroSeed, 2) & 0xFFFFFFu);

  struct Way {
    const char* name;
    void (*run)(Game_MapView&);
  };
  const std::vector<Way> ways = {
      {"cache cleared, view reset", [](Game_MapView& v) {
         ClearGraphicCache();
         v.Reset();
       }},
      {"lost device restored", [](Game_MapView&) { RunGraphicsRestoreCallback(); }},
      {"window mode changed", [](Game_MapView&) { RebuildScreenResources(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.run(view);
    DrawFrame();
    EXPECT_TRUE(Screen() == first);
  }
}

TEST_F(MapViewDrawTest, StartPixelAndLevelRowsFollowTheScroll) {
  // Scrolled down a tile and a half: the fence row moves up with the characters.
  GameMap.displayY = (kT + kT / 2) * 4;
  view.Construct();
  DrawFrame();
  EXPECT_EQ(BackPixel(144, 80 - 48), Tile(kFence));
  EXPECT_EQ(BackPixel(208, 80 - 48), CellColour(kTallSeed, 2) & 0xFFFFFFu);
}

TEST_F(MapViewDrawTest, MapWithoutRowsDrawsNothingAndEnds) {
  Map(0, 0);
  view.Construct();
  DrawFrame();
  EXPECT_EQ(BackPixel(300, 300), 0u);
}

}  // namespace
}  // namespace mapview_test
