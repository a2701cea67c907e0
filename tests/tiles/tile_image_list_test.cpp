// The tile image list drawing (tile drawing mode 1) on the headless back
// screen: which slot a tile shows, the pass table, animation, offsets,
// window scale and zoom, the map's edges and the occupied-column chains.
#include "tilemap/tile_map_fixture.h"

#include "commands/command_registry.h"
#include "commands/tile_image_list_text.h"
#include "interpreter/command_codes.h"
#include "interpreter/game_interpreter.h"

namespace tilemap_test {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kAbove = 0x10, kLevel = 0x100;

class ImageListTest : public TileMapTest {
 protected:
  void SetUp() override {
    TileMapTest::SetUp();
    GameScreen.tileDrawMode = 1;
    Screen(32, 320, 240);
  }
  // An image of `frames` frames of w × h stacked vertically; frame i in CellColour(i, salt).
  void Frames(const std::string& name, int w, int h, int frames, int salt) {
    WriteImage(name, w, h * frames, {{{"grid", {w, h}}, {"salt", salt}}});
  }
  // Slot index + 1 shows `name`, as the map-setting text sets it.
  static void Slot(int index, const std::string& name, int x = 0, int y = 0, int frames = 1, int duration = 1) {
    ApplyTileImageListText(name + "=>" + std::to_string(index) + "," + std::to_string(x) + "," + std::to_string(y) +
                           "/" + std::to_string(frames) + "," + std::to_string(duration));
  }
  // A one-tile image for slot index + 1 in CellColour(0, index).
  void TileSlot(int index) {
    const std::string name = "Tiles/s" + std::to_string(index) + ".png";
    Frames(name, 32, 32, 1, index);
    Slot(index, name);
  }
  static uint32_t SlotColour(int index, int frame = 0) { return Opaque(gamebuild::CellColour(frame, index)); }
  // Loads the list and draws one frame with the chains rebuilt.
  void Draw(int32_t scrollX = 0, int32_t scrollY = 0) {
    tiles.Construct();
    GameSystem.mapView.visibleCellsStale = true;
    DrawFrame(scrollX, scrollY);
  }
};

TEST_F(ImageListTest, TileNumbersChooseTheirSlots) {
  Map(4, 4);
  for (const int index : {1, 2, 32, 37, 131}) TileSlot(index);
  struct Case {
    const char* what;
    int32_t layer0, layer1;
    int shown;  // slot index whose colour shows; -1 black
  };
  const Case cases[] = {
      {"autotile 2 uses slot 2 (index 1)", 200000, MAP_EMPTY_TILE, 1},
      {"the pieces of an autotile do not matter", 201234, MAP_EMPTY_TILE, 1},
      {"autotile 3 uses index 2", 300000, MAP_EMPTY_TILE, 2},
      {"ordinary tile 0 uses slot 33 (index 32)", 0, MAP_EMPTY_TILE, 32},
      {"ordinary tile 5 uses index 37", 5, MAP_EMPTY_TILE, 37},
      {"the upper layer is drawn over the lower", 0, 200000, 1},
      {"the empty cell", MAP_EMPTY_TILE, MAP_EMPTY_TILE, -1},
      {"the empty autotile with its full shape", 104444, MAP_EMPTY_TILE, -1},
      {"a slot without an image goes to the next layer", 4, 5, 37},
      {"a slot beyond the list", 99999, MAP_EMPTY_TILE, -1},
      {"a negative id goes to the next layer", -5, 0, 32},
      {"autotile 33 shares slot 33 with ordinary tile 0", 3300000, MAP_EMPTY_TILE, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.SetTile(0, 1, 1, c.layer0);
    GameMap.SetTile(1, 1, 1, c.layer1);
    Draw();
    EXPECT_EQ(Pixel(33, 33), c.shown < 0 ? kBlack : SlotColour(c.shown));
    EXPECT_EQ(Pixel(62, 62), c.shown < 0 ? kBlack : SlotColour(c.shown));
    EXPECT_EQ(Pixel(65, 33), kBlack);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ImageListTest, ThePassTableIsReadAtSlotPlusOne) {
  Map(4, 4);
  TileSlot(1);
  TileSlot(32);
  TileSlot(131);
  // Layer 0 ordinary tile 0 (slot 33), layer 1 autotile 2 (slot 2).
  struct Case {
    const char* what;
    int32_t layer0;
    int flagIndex;  // -1: every flag above the characters
    int32_t flag;
    int shown[3];  // after pass 0, 1, 2
  };
  const Case cases[] = {
      {"no flags", 0, 0, 0, {1, 1, 1}},
      {"slot 33 above: index 34", 0, 34, kAbove, {-1, -1, 1}},
      {"slot 33 level: index 34", 0, 34, kLevel, {-1, 1, 1}},
      {"index 33 is not slot 33's", 0, 33, kAbove, {1, 1, 1}},
      {"index 32 (tile 0's own) is not read", 0, 32, kAbove, {1, 1, 1}},
      {"slot 2 above: index 3", 0, 3, kAbove, {32, 32, 1}},
      {"beyond the pass table counts as below", 99, -1, kAbove, {131, 131, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.flagWords.assign(64, c.flagIndex < 0 ? c.flag : 0);
    if (c.flagIndex >= 0) GameMap.flagWords[static_cast<size_t>(c.flagIndex)] = c.flag;
    GameMap.SetTile(0, 1, 1, c.layer0);
    GameMap.SetTile(1, 1, 1, 200000);
    tiles.Construct();
    GameSystem.mapView.visibleCellsStale = true;
    ClearDrawScreen();
    GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
    for (int pass = 0; pass < 3; ++pass) {
      tiles.DrawLayerPass(static_cast<uint8_t>(pass), 1);
      EXPECT_EQ(Pixel(40, 40), c.shown[pass] < 0 ? kBlack : SlotColour(c.shown[pass])) << "pass " << pass;
    }
  }
}

TEST_F(ImageListTest, AnimationCyclesThroughTheFrames) {
  Map(3, 3);
  GameMap.SetTile(0, 1, 1, 200000);
  struct Case {
    const char* what;
    int frames, duration;
    int32_t counter;
    int frame;
  };
  const Case cases[] = {
      {"4 frames of 10: start", 4, 10, 0, 0},         {"4 frames of 10: counter 9", 4, 10, 9, 0},
      {"4 frames of 10: counter 10", 4, 10, 10, 1},   {"4 frames of 10: counter 39", 4, 10, 39, 3},
      {"a cycle is 40 frames", 4, 10, 40, 0},         {"4 frames of 10: counter 75", 4, 10, 75, 3},
      {"duration below 1 counts as 1", 4, -3, 6, 2},  {"frames below 1 count as 1", 0, 5, 77, 0},
      {"the largest counter", 3, 1, MAP_FRAME_COUNTER_PERIOD - 1, (MAP_FRAME_COUNTER_PERIOD - 1) % 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearGraphicCache();
    const int stored = std::max(1, c.frames);
    Frames("Tiles/torch.png", 32, 32, stored, 9);
    Slot(1, "Tiles/torch.png", 0, 0, c.frames, c.duration);
    GameMap.frameCounter = c.counter;
    Draw();
    EXPECT_EQ(Pixel(40, 40), SlotColour(9, c.frame));
    EXPECT_EQ(Pixel(40, 63), SlotColour(9, c.frame));
    EXPECT_EQ(Pixel(40, 64), kBlack);  // one frame high
  }
}

TEST_F(ImageListTest, ImagesLargerThanACellAndOffsets) {
  Map(6, 6);
  // A tree two tiles high, drawn from the cell below its top; a torch shifted right.
  Frames("Tiles/tree.png", 32, 64, 1, 4);
  Frames("Tiles/torch.png", 16, 16, 4, 9);
  Slot(1, "Tiles/tree.png", 0, -32);
  Slot(2, "Tiles/torch.png", 8, 4, 4, 1);
  GameMap.SetTile(0, 2, 3, 200000);
  GameMap.SetTile(0, 4, 1, 300000);
  GameMap.frameCounter = 2;
  Draw();
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  const Probe probes[] = {
      {64, 64, SlotColour(4)},  {95, 127, SlotColour(4)}, {64, 63, kBlack}, {64, 128, kBlack}, {96, 64, kBlack},
      {128 + 8, 32 + 4, SlotColour(9, 2)}, {128 + 23, 32 + 19, SlotColour(9, 2)}, {128 + 7, 32 + 4, kBlack},
      {128 + 24, 32 + 4, kBlack}, {128 + 8, 32 + 20, kBlack},
  };
  for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(ImageListTest, WindowScaleAndZoomKeepTheFramesOwnSize) {
  struct Case {
    const char* what;
    int scale, zoom;
    int offsetY;
    // The torch's frame on the window: left, top, right, bottom (exclusive).
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {"scale 2: the frame, not the strip, doubled", 2, 100, 0, 64, 64, 128, 128},
      {"scale 2: offsets in screen pixels", 2, 100, -16, 64, 48, 128, 112},
      {"zoom 200 about the top-left corner", 1, 200, 0, 64, 64, 128, 128},
      {"scale 2 and zoom 200", 2, 200, 0, 128, 128, 256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen(32, 320, 240, c.scale);
    ClearGraphicCache();
    Map(5, 5);
    GameMap.zoom = c.zoom;
    Frames("Tiles/torch.png", 32, 32, 4, 9);
    Slot(1, "Tiles/torch.png", 0, c.offsetY, 4, 100);
    GameMap.SetTile(0, 1, 1, 200000);
    Draw();
    const uint32_t torch = SlotColour(9, 0);
    EXPECT_EQ(Pixel(c.left + 1, c.top + 1), torch);
    EXPECT_EQ(Pixel(c.right - 2, c.bottom - 2), torch);
    EXPECT_EQ(Pixel(c.left + 1, c.bottom + 1), kBlack);
    EXPECT_EQ(Pixel(c.right + 1, c.top + 1), kBlack);
    EXPECT_EQ(GameScreen.tileLayerExtras.sizes[2], 32 * 10000 + 128);  // the whole strip
  }
}

TEST_F(ImageListTest, TheMapsEdges) {
  Map(3, 3);
  TileSlot(1);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) GameMap.SetTile(0, x, y, 200000);
  struct Case {
    const char* what;
    int loopX, loopY;
    int32_t scrollX, scrollY;
    int px, py;
    bool drawn;
  };
  const Case cases[] = {
      {"the top-left corner at scroll 0: every cell", 0, 0, 0, 0, 1, 1, true},
      {"... the last column", 0, 0, 0, 0, 95, 95, true},
      {"outside a plain map: right", 0, 0, 0, 0, 97, 1, false},
      {"outside a plain map: below", 0, 0, 0, 0, 1, 97, false},
      {"outside a plain map: left of it", 0, 0, -32, 0, 1, 1, false},
      {"a looping map wraps to the right", 1, 0, 0, 0, 97, 1, true},
      {"a looping map wraps below", 0, 1, 0, 0, 1, 97, true},
      {"a looping map wraps to the left", 1, 1, -64, -64, 1, 1, true},
      {"far along a looping map", 1, 1, 96 * 1000 + 5, 96 * 500 + 7, 200, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.loopX = static_cast<uint8_t>(c.loopX);
    GameMap.loopY = static_cast<uint8_t>(c.loopY);
    Draw(c.scrollX, c.scrollY);
    EXPECT_EQ(Pixel(c.px, c.py), c.drawn ? SlotColour(1) : kBlack);
  }
}

TEST_F(ImageListTest, ChainsAreRebuiltWhenTheWindowMovesOrTheTilesChange) {
  Map(10, 10);
  TileSlot(1);
  TileSlot(2);
  GameMap.SetTile(0, 2, 1, 200000);
  GameMap.SetTile(0, 5, 1, 200000);
  Draw();
  // Window row of map row 1 (the window starts 11 rows above row 0): 15 columns from column -1.
  const int32_t* chain = &tiles.occupiedColumns[static_cast<size_t>((1 + 11) * TILEMAP_TABLE_SIDE)];
  EXPECT_EQ(chain[0], 3);
  EXPECT_EQ(chain[3], 6);
  EXPECT_EQ(chain[6], 15);
  EXPECT_EQ(GameSystem.mapView.visibleCellsStale, 0);
  // A tile changed behind the renderer's back waits for the stale mark.
  GameMap.SetTile(0, 7, 1, 300000);
  DrawFrame();
  EXPECT_EQ(Pixel(7 * 32 + 1, 33), kBlack);
  // Moving the window one tile rebuilds the chains: the new tile shows.
  DrawFrame(32, 0);
  EXPECT_EQ(Pixel(6 * 32 + 1, 33), SlotColour(2));
  EXPECT_EQ(Pixel(1 * 32 + 1, 33), SlotColour(1));
  // Back again, and the stale mark rebuilds them at the same place.
  GameMap.SetTile(0, 8, 1, 300000);
  DrawFrame(32, 0);
  EXPECT_EQ(Pixel(7 * 32 + 1, 33), kBlack);
  GameSystem.mapView.visibleCellsStale = true;
  DrawFrame(32, 0);
  EXPECT_EQ(Pixel(7 * 32 + 1, 33), SlotColour(2));
  EXPECT_EQ(GameSystem.mapView.visibleCellsStale, 0);
}

// Tiles a script sets while another drawing mode is in force are drawn as soon
// as the image list is back, even where the view did not move: the chains of
// the visible cells were built before the change.
TEST_F(ImageListTest, TilesSetInTheTilesetModeShowWhenTheImageListReturns) {
  RegisterAllCommandHandlers();
  Map(10, 10);
  TileSlot(3);
  Draw();
  ASSERT_EQ(Pixel(3 * 32 + 1, 33), kBlack);
  GameScreen.tileDrawMode = 0;
  // The main script of a running game fills cell (3, 1) of layer 1 with autotile 4.
  GameSystem.gameState = 1;
  EventCommandList script;
  Data_EventCommand fill, end;
  fill.args = {CMD_SET_MAP_TILES, 1, 3, 1, 1, 1, 3};
  end.args[0] = CMD_END_OF_LIST;
  script.push_back(fill);
  script.push_back(end);
  MainInterpreter().Start(true);
  MainInterpreter().Setup(&script, 0, -1);
  MainInterpreter().Update();
  ASSERT_EQ(GameMap.TileAt(0, 3, 1), 400000);
  GameScreen.tileDrawMode = 1;
  DrawFrame();
  EXPECT_EQ(Pixel(3 * 32 + 1, 33), SlotColour(3));
}

TEST_F(ImageListTest, LoadingWritesTheSizesAndSkipsWhatCannotLoad) {
  Frames("Tiles/tree.png", 32, 64, 1, 4);
  Frames("Tiles/torch.png", 16, 16, 4, 9);
  Slot(1, "Tiles/tree.png");
  Slot(3, "Tiles/torch.png", 0, 0, 4, 2);
  Slot(4, "Tiles/missing.png");
  Map(2, 2);
  tiles.Construct();
  const std::vector<int32_t> sizes = {0, 0, 32 * 10000 + 64, 0, 16 * 10000 + 64, 0};
  EXPECT_EQ(GameScreen.tileLayerExtras.sizes, sizes);
  ASSERT_EQ(tiles.slotGraphics.size(), 6u);
  EXPECT_GE(tiles.slotGraphics[2], 0);
  EXPECT_GE(tiles.slotGraphics[4], 0);
  EXPECT_EQ(tiles.slotGraphics[3], -1);
  EXPECT_EQ(tiles.slotGraphics[5], -1);
  EXPECT_EQ(GetGraphicRows(tiles.slotGraphics[4]), 4);
  ASSERT_EQ(Reports().size(), 1u);  // the missing file, by the cache
  // The tileset images are not loaded in this mode.
  BaseImage();
  tiles.Construct();
  EXPECT_EQ(tiles.baseGraphicId, -1);
  // Emptied by "RESET": the next load has no slots.
  ApplyTileImageListText("RESET");
  tiles.Construct();
  EXPECT_TRUE(tiles.slotGraphics.empty());
  EXPECT_TRUE(GameScreen.tileLayerExtras.sizes.empty());
}

// Only the sanitizers judge these runs, yet they are no seeds for the tile
// image list fuzz target: that target makes maps of up to 11 x 11 cells, lifts
// a looping map's zoom below 50 % to 50 % and fills the lists through the
// map-setting text only, which keeps them of one length with frame counts of
// at least 1. These cases draw a 300 x 300 map at 10 % and a looping one at
// 1 %, over lists of unequal lengths with a negative frame count set straight
// into the record, which the drawing must take as they stand.
TEST_F(ImageListTest, HostileListsAndStateNeverCrash) {
  Frames("Tiles/torch.png", 16, 16, 4, 9);
  struct Case {
    int w, h, zoom, zx, zy;
    int32_t scrollX, scrollY, shakeX, shakeY, counter;
  };
  const Case cases[] = {
      {0, 0, 100, 0, 0, 0, 0, 0, 0, 0},
      {5, 0, 100, 0, 0, 0, 0, 0, 0, 0},
      {3, 3, 1, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
      {3, 3, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 0},
      {3, 3, -5, 0, 0, 0, 0, 0, 0, 0},
      {3, 3, 0, 0, 0, -1, -1, 0, 0, 0},
      {300, 300, 10, 0, 0, 0, 0, 0, 0, 0},
  };
  // Lists of unequal lengths read missing entries as neutral; extreme offsets and animation.
  GameScreen.tileLayerSettings.files = {"", "", "Tiles/torch.png", "Tiles/torch.png", "Tiles/torch.png"};
  GameScreen.tileLayerSettings.xOffsets = {0, 0, INT32_MIN, INT32_MAX};
  GameScreen.tileLayerSettings.yOffsets = {0, 0, INT32_MAX};
  GameScreen.tileLayerSettings.frameCounts = {0, 0, INT32_MAX, -7};
  GameScreen.tileLayerExtras.frameDurations = {0, 0, 0};
  for (const Case& c : cases) {
    Map(c.w, c.h);
    for (int x = 0; x < c.w && x < 3; ++x)
      for (int y = 0; y < c.h && y < 3; ++y) GameMap.SetTile(x % 3, x, y, 200000 + 100000 * y);
    GameMap.loopX = GameMap.loopY = 1;
    GameMap.zoom = c.zoom;
    GameMap.zoomX = c.zx;
    GameMap.zoomY = c.zy;
    GameMap.shakeOffsetX = c.shakeX;
    GameMap.shakeOffsetY = c.shakeY;
    GameMap.frameCounter = c.counter;
    Draw(c.scrollX, c.scrollY);
  }
  SUCCEED();
}

}  // namespace
}  // namespace tilemap_test
