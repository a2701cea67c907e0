// The tile map's passes, autotile quarters, window, looping and shake, drawn
// on the headless back screen and read back pixel by pixel.
#include "tile_map_fixture.h"

#include "mapworld/current_map_layers.h"
#include "shellstate/program_exit.h"

namespace tilemap_test {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kAbove = 0x10, kLevel = 0x100;

// What each pass leaves on a cell whose three layers hold ordinary tiles 1,
// 2, 3 (flags by tile) or autotile ids: the visible colour after pass 0, 1
// and 2, as the tile whose colour shows (-1 black).
struct PassCase {
  const char* what;
  int32_t layer[3];
  int32_t flags[3];  // of tiles 1, 2, 3
  int32_t autotileFlag;  // of autotile 2 (flag index 1)
  int shown[3];      // tile shown after pass 0, 1, 2; 100 the autotile
  int nextLayer[3];  // the cell's next-layer entry after each pass
};

const PassCase kPassCases[] = {
    {"all below", {1, 2, 3}, {0, 0, 0}, 0, {3, 3, 3}, {2, 2, 2}},
    {"layer 1 above stops layer 2 below until pass 2", {1, 2, 3}, {0, kAbove, 0}, 0, {1, 1, 3}, {0, 0, 2}},
    {"level tile waits for pass 1", {1, 2, 3}, {0, kLevel, 0}, 0, {1, 3, 3}, {0, 2, 2}},
    {"above beats level", {1, 2, 3}, {0, kAbove | kLevel, 0}, 0, {1, 1, 3}, {0, 0, 2}},
    {"bottom layer above hides everything until pass 2", {1, 2, 3}, {kAbove, 0, 0}, 0, {-1, -1, 3}, {-1, -1, 2}},
    {"empty cells are skipped", {1, MAP_EMPTY_TILE, MAP_EMPTY_TILE}, {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}},
    {"the empty cell stops when flag 0 says so", {1, MAP_EMPTY_TILE, 3}, {0, 0, 0}, -1, {1, 1, 3}, {0, 0, 2}},
    {"autotile on top", {1, 2, 201234}, {0, 0, 0}, 0, {100, 100, 100}, {2, 2, 2}},
    {"autotile above", {1, 201234, 3}, {0, 0, 0}, kAbove, {1, 1, 3}, {0, 0, 2}},
    {"tile beyond the base image is skipped", {1, 500, MAP_EMPTY_TILE}, {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}},
    {"autotile 33 is not drawn", {1, TILEMAP_FIRST_UNDRAWN_ID, MAP_EMPTY_TILE}, {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}},
    {"autotile 3 without an image is skipped", {1, 300000, MAP_EMPTY_TILE}, {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}},
};

TEST_F(TileMapTest, PassesShareTheNextLayerTable) {
  Screen(32);
  BaseImage();
  Autotile(2, 1);
  Map(4, 4);
  for (const PassCase& c : kPassCases) {
    SCOPED_TRACE(c.what);
    for (int l = 0; l < 3; ++l) GameMap.SetTile(l, 1, 1, c.layer[l]);
    GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET + 32, 0);
    for (int i = 0; i < 3; ++i) GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 1 + i] = c.flags[i];
    // -1 marks "the empty cell stops": flag index 0 above.
    if (c.autotileFlag == -1) GameMap.flagWords[0] = kAbove;
    else GameMap.flagWords[1] = c.autotileFlag;
    tiles.Construct();
    ClearDrawScreen();
    GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
    const size_t entry = (1 + 2) * TILEMAP_TABLE_SIDE + (1 + 1);
    for (int pass = 0; pass < 3; ++pass) {
      tiles.DrawLayerPass(static_cast<uint8_t>(pass), 1);
      const int shown = c.shown[pass];
      const uint32_t expected = shown < 0 ? kBlack : shown == 100 ? QuarterColour(2, 1, 0, 1, 0) : TileColour(shown);
      EXPECT_EQ(Pixel(33, 33), expected) << "pass " << pass;
      EXPECT_EQ(tiles.nextLayer[entry], c.nextLayer[pass]) << "pass " << pass;
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(TileMapTest, LevelTilesDrawOnlyWithTheirRow) {
  Screen(32);
  BaseImage();
  Map(4, 4);
  GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET + 32, 0);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 5] = kLevel;
  GameMap.SetTile(0, 0, 1, 5);
  GameMap.SetTile(0, 0, 2, 5);
  tiles.Construct();
  ClearDrawScreen();
  GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
  tiles.DrawLayerPass(0, 0);
  tiles.DrawLayerPass(1, 2);
  EXPECT_EQ(Pixel(5, 32 + 5), kBlack);
  EXPECT_EQ(Pixel(5, 64 + 5), TileColour(5));
  tiles.DrawLayerPass(1, 1);
  EXPECT_EQ(Pixel(5, 32 + 5), TileColour(5));
}

// Autotile quarters: digits, frame counts and the map's frame counter.
struct QuarterCase {
  const char* what;
  int32_t id;
  int frames;
  int32_t counter;
};

const QuarterCase kQuarterCases[] = {
    {"digits 0 at frame 0", 200000, 1, 0},
    {"digits per quarter", 201234, 2, 0},
    {"second frame", 204321, 2, 20},
    {"three frames wrap: counter 60 shows frame 0", 203012, 3, 60},
    {"three frames: counter 59 shows frame 2", 203012, 3, 59},
    {"three frames: counter 100 shows frame 2", 202222, 3, 100},
};

TEST_F(TileMapTest, AutotileQuartersFollowDigitsAndFrames) {
  for (const int t : {16, 32, 48}) {
    Screen(t);
    BaseImage();
    for (const QuarterCase& c : kQuarterCases) {
      SCOPED_TRACE(std::string(c.what) + ", T " + std::to_string(t));
      Autotile(2, c.frames);
      ClearGraphicCache();
      Map(3, 3);
      GameMap.SetTile(0, 1, 1, c.id);
      GameMap.frameCounter = c.counter;
      tiles.Construct();
      DrawFrame();
      const int frame = (c.counter / 20) % c.frames, h = t / 2;
      for (int q = 0; q < 4; ++q) {
        const int digit = (c.id / (q == 0 ? 1000 : q == 1 ? 100 : q == 2 ? 10 : 1)) % 10;
        const int x = t + (q & 1) * h + 1, y = t + (q >> 1) * h + 1;
        EXPECT_EQ(Pixel(x, y), QuarterColour(2, digit, q, c.frames, frame)) << "quarter " << q;
        EXPECT_EQ(Pixel(x + h - 3, y + h - 3), QuarterColour(2, digit, q, c.frames, frame)) << "quarter " << q;
      }
    }
  }
}

TEST_F(TileMapTest, AutotileIdsAtTheUpperEnd) {
  Screen(32);
  BaseImage();
  // Autotile 32 one frame wide and ten piece rows high, so digit 9 lies on the sheet.
  Autotile(32, 1, 10);
  Map(3, 1);
  GameMap.SetTile(0, 0, 0, 3299999);
  GameMap.SetTile(0, 1, 0, 3300000);
  GameMap.SetTile(0, 2, 0, 3200000 + 9999);
  tiles.Construct();
  DrawFrame();
  EXPECT_EQ(Pixel(1, 1), QuarterColour(32, 9, 0, 1, 0));
  EXPECT_EQ(Pixel(31, 31), QuarterColour(32, 9, 3, 1, 0));
  EXPECT_EQ(Pixel(33, 1), kBlack);
  EXPECT_EQ(Pixel(65, 1), QuarterColour(32, 9, 0, 1, 0));
}

TEST_F(TileMapTest, PiecesBeyondTheSheetAndNarrowAutotilesDrawNothing) {
  Screen(32);
  BaseImage();
  Autotile(2, 2);      // five piece rows: digit 7 lies below the sheet
  Autotile(3, 0, 5);   // narrower than a tile: no frame
  Map(2, 1);
  GameMap.SetTile(0, 0, 0, 207070);
  GameMap.SetTile(0, 1, 0, 300000);
  tiles.Construct();
  DrawFrame();
  EXPECT_EQ(Pixel(1, 1), kBlack);                           // digit 7, top-left
  EXPECT_EQ(Pixel(17, 1), QuarterColour(2, 0, 1, 2, 0));    // digit 0, top-right
  EXPECT_EQ(Pixel(1, 17), kBlack);                          // digit 7, bottom-left
  EXPECT_EQ(Pixel(33, 1), kBlack);
  ASSERT_EQ(Reports().size(), 1u);  // the narrow autotile
  EXPECT_NE(Reports()[0].line1.find("auto3.png"), std::string::npos);
}

// The visible window of a 640 × 480 screen: cells -1 … end in both directions.
struct WindowCase {
  int t, scale;
  int zoomExpansion, zoom, centreX, centreY;
  int window[6];
};

const WindowCase kWindowCases[] = {
    {32, 1, 0, 100, 0, 0, {-1, -1, 20, 15, 1, 2}},    // 22 × 17
    {16, 1, 0, 100, 0, 0, {-1, -1, 41, 31, 1, 2}},    // 43 × 33
    {48, 1, 0, 100, 0, 0, {-1, -1, 14, 10, 1, 2}},    // 16 × 12
    {32, 2, 0, 100, 0, 0, {-1, -1, 20, 15, 1, 2}},    // the game screen, not the window
    {32, 1, 1, 100, 0, 0, {-1, -1, 23, 18, 1, 2}},
    {32, 1, 1, 50, 320, 240, {-12, -9, 39, 31, 12, 9}},
    // A far zoom-out is cut to 150 cells around the middle of its span.
    {16, 1, 1, 1, 320, 240, {95, 90, 244, 239, 1, 2}},
    // A far zoom centre: the window lies beyond the table, with offsets that bring it back.
    {32, 1, 1, 200, 100000, -100000, {1561, -1563, 1575, -1550, 1, 1563}},
};

TEST_F(TileMapTest, WindowFollowsScreenChipSizeAndZoom) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(testing::Message() << "T " << c.t << " zoom " << c.zoom << " expansion " << c.zoomExpansion);
    Screen(c.t, 640, 480, c.scale);
    BaseImage();
    Map(2, 2);
    GameScreen.zoomExpansion = c.zoomExpansion;
    GameMap.zoom = c.zoom;
    GameMap.zoomX = c.centreX;
    GameMap.zoomY = c.centreY;
    tiles.Construct();
    DrawFrame();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GameSystem.mapView.tileWindow[i], c.window[i]) << "entry " << i;
    EXPECT_EQ(GameMap.firstDrawnTileRow, c.window[TILEWINDOW_FIRST_ROW]);
  }
}

TEST_F(TileMapTest, LoopingWrapsAndOtherwiseLeavesCellsOutsideUndrawn) {
  Screen(32, 128, 96);
  BaseImage();
  Map(3, 2);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) GameMap.SetTile(0, x, y, x + 8 * y);
  struct Case {
    int loopX, loopY, scrollX, scrollY;
    int px, py;
    int tile;  // -1 black
  };
  const Case cases[] = {
      {0, 0, 0, 0, 96 + 1, 1, -1},            // column 3 lies outside
      {1, 0, 0, 0, 96 + 1, 1, 0},             // column 3 wraps to 0
      {0, 0, 0, 0, 1, 64 + 1, -1},            // row 2 lies outside
      {0, 0, 0, 64 + 32, 1, 1, 8},            // scroll y wraps on every map: row 3 is row 1
      {1, 1, -32, 0, 1, 1, 2},                // column -1 wraps to 2
      {1, 1, -32 - 96 * 1000, 0, 1, 1, 2},    // far to the left: the same cells
      {1, 1, 96 * 1000 + 5, 0, 0, 1, 0},      // 5 pixels into column 0
      {1, 1, 96 * 1000 + 5, 0, 27, 1, 1},
      {0, 1, 0, -32, 1, 1, 8},                // row -1 wraps to row 1
      {0, 1, 0, -32 - 64 * 50000, 1, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loopX << c.loopY << " scroll " << c.scrollX << "," << c.scrollY
                                    << " at " << c.px << "," << c.py);
    GameMap.loopX = static_cast<uint8_t>(c.loopX);
    GameMap.loopY = static_cast<uint8_t>(c.loopY);
    tiles.Construct();
    DrawFrame(c.scrollX, c.scrollY);
    EXPECT_EQ(Pixel(c.px, c.py), c.tile < 0 ? kBlack : TileColour(c.tile));
  }
}

TEST_F(TileMapTest, ShakeMovesTheTiles) {
  Screen(32, 128, 96);
  BaseImage();
  Map(4, 3);
  GameMap.SetTile(0, 1, 1, 9);
  GameMap.shakeOffsetX = 5;
  GameMap.shakeOffsetY = -3;
  tiles.Construct();
  DrawFrame();
  EXPECT_EQ(tiles.scrollX, -5);
  EXPECT_EQ(Pixel(32 + 5, 32 - 3), TileColour(9));
  EXPECT_EQ(Pixel(32 + 4, 32 - 3), kBlack);
  EXPECT_EQ(Pixel(63 + 5, 63 - 3), TileColour(9));
  EXPECT_EQ(Pixel(64 + 5, 63 - 3), kBlack);
}

TEST_F(TileMapTest, WindowScaleAndZoomStretchTheTiles) {
  struct Case {
    int scale, zoom, smooth;
    int px, py;
    int tile;
  };
  const Case cases[] = {
      {2, 100, 0, 64, 64, 9},  {2, 100, 0, 63, 60, 0},  {2, 100, 0, 127, 127, 9},
      {1, 200, 0, 64, 64, 9},  {1, 200, 0, 127, 127, 9}, {1, 200, 0, 128, 64, 10},
      {1, 200, 1, 70, 70, 9},  {2, 200, 0, 130, 130, 9}, {2, 200, 0, 126, 126, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom << " smooth " << c.smooth << " at "
                                    << c.px << "," << c.py);
    Screen(32, 320, 240, c.scale);
    BaseImage();
    Map(5, 4);
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 4; ++y) GameMap.SetTile(0, x, y, x + 8 * y);
    GameMap.zoom = c.zoom;
    GameScreen.smoothZoom = c.smooth;
    tiles.Construct();
    DrawFrame();
    EXPECT_EQ(Pixel(c.px, c.py), TileColour(c.tile));
  }
}

// Only the sanitizers judge these runs, yet they are no seeds for the tile map
// fuzz target: to keep its runs short that target lifts a looping map's zoom
// below 50 % to 50 % and draws a game screen of 160 x 120, while two of these
// cases draw a looping map at 1 % and 3 % over a 640 x 480 screen.
TEST_F(TileMapTest, HostileStateNeverCrashes) {
  Screen(32);
  BaseImage();
  Autotile(2, 2);
  struct Case {
    int w, h, zoom, zx, zy, expansion;
    int32_t scrollX, scrollY, shakeX, shakeY, counter;
  };
  const Case cases[] = {
      {0, 0, 100, 0, 0, 1, 0, 0, 0, 0, 0},
      {5, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0},
      {3, 3, 1, INT32_MAX, INT32_MIN, 1, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
      {3, 3, INT32_MAX, INT32_MIN, INT32_MAX, 1, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 0},
      {3, 3, -5, 0, 0, 1, 0, 0, 0, 0, 0},
      {3, 3, 100000, 7, 7, 1, 0, 0, 0, 0, 0},
      {3, 3, 3, -99999, 99999, 0, -1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Map(c.w, c.h);
    if (c.w > 0 && c.h > 0) GameMap.SetTile(0, 0, 0, 201234);
    GameMap.loopX = GameMap.loopY = 1;
    GameMap.zoom = c.zoom;
    GameMap.zoomX = c.zx;
    GameMap.zoomY = c.zy;
    GameMap.shakeOffsetX = c.shakeX;
    GameMap.shakeOffsetY = c.shakeY;
    GameMap.frameCounter = c.counter;
    GameScreen.zoomExpansion = c.expansion;
    tiles.Construct();
    DrawFrame(c.scrollX, c.scrollY);
  }
  SUCCEED();
}

TEST_F(TileMapTest, ImagesAreLoadedAndReported) {
  Screen(32);
  struct Case {
    const char* what;
    int baseColumns, baseRows;
    size_t flagsAfter;
    size_t reports;
  };
  const Case cases[] = {
      {"a base of 8 columns widens the flags to its tiles", 8, 4, 32 + 32, 0},
      {"a narrower base is reported and kept", 7, 2, 32 + 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reports().clear();
    ClearGraphicCache();
    BaseImage(c.baseRows, c.baseColumns);
    Map(2, 2);
    tiles.Construct();
    EXPECT_EQ(GameMap.flagWords.size(), c.flagsAfter);
    EXPECT_EQ(tiles.passTable.size(), c.flagsAfter);
    EXPECT_GE(tiles.baseGraphicId, 0);
    ASSERT_EQ(Reports().size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(Reports()[0].line1, FormatReportLine(TranslateText(
                                        "基本タイルセットの横サイズが%dピクセルになっていません！ => 横%dピクセル"),
                                                     256, 224));
      EXPECT_EQ(Reports()[0].line3, TranslateText("「タイルセット設定」で適切なタイル用ファイルを選択してください"));
    }
  }
  // A missing or undecodable base image or autotile: the cache reports it,
  // no graphic, drawing goes on without those tiles.
  std::ofstream(game_.path() / "Data" / "MapChip" / "bad.png") << "not an image";
  for (const char* name : {"MapChip/none.png", "MapChip/bad.png"}) {
    Reports().clear();
    GameMap.tileImages[0] = name;
    GameMap.tileImages[1] = name;
    tiles.Construct();
    EXPECT_EQ(tiles.baseGraphicId, -1) << name;
    EXPECT_EQ(tiles.autotileLoaded[0], 0) << name;
    EXPECT_EQ(Reports().size(), 2u) << name;
    GameMap.SetTile(0, 0, 0, 200000);
    DrawFrame();
  }
  GameMap.tileImages[1].clear();
  // A changed base image name is taken at the next pass.
  BaseImage();
  DrawFrame();
  EXPECT_GE(tiles.baseGraphicId, 0);
  EXPECT_EQ(tiles.baseImageName, "MapChip/base.png");
}

TEST_F(TileMapTest, RefreshTakesThePassFromTheFlags) {
  Screen(32);
  BaseImage(1);
  Map(2, 2);
  GameMap.flagWords[0] = kAbove;
  GameMap.flagWords[1] = kLevel;
  GameMap.flagWords[2] = kAbove | kLevel;
  GameMap.flagWords[3] = 0x0F;
  tiles.Construct();
  ASSERT_GE(tiles.passTable.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(tiles.passTable.begin(), tiles.passTable.begin() + 4),
            (std::vector<uint8_t>{2, 1, 2, 0}));
}

TEST_F(TileMapTest, NegativeTileIdIsReportedAndEndsTheRun) {
  Screen(32);
  BaseImage();
  Map(3, 3);
  GameMap.SetTile(1, 2, 1, -7);
  tiles.Construct();
  static std::string shown;
  shown.clear();
  ErrorReportHooks hooks = InstalledErrorReportHooks;
  hooks.show = [](int, std::string l1, std::string l2, std::string l3) { shown = l1 + "|" + l2 + "|" + l3; };
  InstalledErrorReportHooks = hooks;
  const std::string expected = FormatReportLine(TranslateText("　=>　タイルID %d 　座標(レイヤー%d X:%d Y:%d)"), -7, 2, 2, 1);
  try {
    DrawFrame();
    ADD_FAILURE() << "the frame went on";
  } catch (const ProgramEndRequest& end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

}  // namespace
}  // namespace tilemap_test

namespace tilemap_test {
namespace {

TEST_F(TileMapTest, TileQueriesReadTheTileMapThatDrewLast) {
  Screen(32);
  BaseImage();
  Autotile(2, 3);
  Map(4, 4);
  GameMap.SetTile(1, 1, 2, 201234);
  tiles.Construct();
  EXPECT_EQ(Game_TileMap::QueryTileInfo(2, 1, 2, 4, 1, 0), -1);  // nothing drawn yet
  {
    Game_TileMap gone;
    gone.Construct();
    gone.DrawLayerPass(0, 0);
    EXPECT_EQ(CurrentMapLayers.tileMap, &gone);
  }
  EXPECT_EQ(CurrentMapLayers.tileMap, nullptr);  // a destroyed tile map is no longer asked
  GameMap.frameCounter = 45;                                     // frame 2 of 3
  DrawFrame();
  struct Case {
    int32_t selector, flagIndex, halfX, halfY, layer, quarter;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 1, 2, 4, 1, 0, 1234 + 1111},
      {0, 1, 2, 4, 1, 1, 2},                                   // top-left: digit 1
      {0, 1, 3, 4, 1, 1, 3},                                   // top-right: digit 2
      {0, 1, 2, 5, 1, 1, 4},                                   // bottom-left: digit 3
      {0, 1, 3, 5, 1, 1, 5},                                   // bottom-right: digit 4
      {1, 1, 2, 4, 1, 0, 3},
      {2, 1, 2, 4, 1, 0, 3},
      {3, 1, 2, 4, 1, 0, -1},
      {3, 1, 3, 5, 1, 1, TileMapQuarterCell(4, 3, 3, 2)},
      {3, 1, 2, 4, 1, 1, 4 * 3 * 1 + 2 * 2 + 1},
      {4, 1, 2, 4, 1, 0, 60},
      {5, 1, 2, 4, 1, 0, 1},
      {6, 1, 2, 4, 1, 0, -1},
      {2, 0, 2, 4, 1, 0, -1},                                  // not an autotile index
      {2, 32, 2, 4, 1, 0, -1},
      {1, 5, 2, 4, 1, 0, 1},                                   // an autotile without frames
  };
  for (const Case& c : cases)
    EXPECT_EQ(Game_TileMap::QueryTileInfo(c.selector, c.flagIndex, c.halfX, c.halfY, c.layer, c.quarter), c.expected)
        << "selector " << c.selector << " index " << c.flagIndex << " at " << c.halfX << "," << c.halfY
        << " quarter " << c.quarter;
}

}  // namespace
}  // namespace tilemap_test

namespace tilemap_test {
namespace {

TEST_F(TileMapTest, DrawingModesOtherThanTheTilesetLoadNothing) {
  Screen(32);
  BaseImage();
  Map(2, 2);
  GameMap.SetTile(0, 0, 0, 3);
  tiles.Construct();
  struct Case {
    int32_t mode;
    bool drawn;
  };
  // Mode 1 (the tile image list) draws no tiles here; any other value keeps
  // drawing with the images already loaded, even after the names change.
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{-1, true}, Case{0, true}}) {
    GameScreen.tileDrawMode = c.mode;
    GameMap.tileImages[0] = c.mode == 0 ? "MapChip/base.png" : "MapChip/other.png";
    DrawFrame();
    EXPECT_EQ(Pixel(1, 1), c.drawn ? TileColour(3) : 0xFF000000u) << "mode " << c.mode;
    EXPECT_EQ(tiles.baseImageName, "MapChip/base.png") << "mode " << c.mode;
  }
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace tilemap_test

namespace tilemap_test {
namespace {

TEST_F(TileMapTest, TilesWithoutAFlagDrawBelowTheCharacters) {
  Screen(32);
  BaseImage(1, 10);  // wider than 8 tiles: cells 8 and 9 have no flag of their own
  Map(2, 1);
  tiles.Construct();
  ASSERT_EQ(Reports().size(), 1u);
  // 10 columns cut into 10 cells a row; the flags cover 8 a row.
  ASSERT_EQ(tiles.passTable.size(), size_t{MAP_TILE_FLAG_OFFSET + 8});
  GameMap.SetTile(0, 0, 0, 9);
  ClearDrawScreen();
  GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
  tiles.DrawLayerPass(0, 0);
  EXPECT_EQ(Pixel(1, 1), TileColour(9));
}

}  // namespace
}  // namespace tilemap_test
