// The map commands run by the main interpreter: tiles of a layer with the
// autotile shapes around them, tile settings and tilesets, shake, scroll,
// camera lock and moving during events.
#include "mapworld/map_fixture.h"

#include "commands/command_registry.h"
#include "gamedata/tileset.h"
#include "interpreter/game_interpreter.h"

namespace map_test {
namespace {

constexpr int32_t kEmpty = MAP_EMPTY_TILE;

class MapCommands : public MapWorldTest {
 protected:
  void SetUp() override {
    MapWorldTest::SetUp();
    RegisterAllCommandHandlers();
    GameInfo.shorts[GIS_BehaviourVersion] = 300;
    GameInfo.utf8 = 1;
  }
  // Runs one command on the main interpreter; false when the script waits after it.
  bool Run(int32_t code, const std::vector<int32_t>& args) {
    RunOnMain(code, args);
    return MainInterpreter().scrollWait == 0;
  }
  // Layer `layer` (0-based) as rows of ids, for comparing whole blocks.
  static std::vector<std::vector<int32_t>> Rows(int layer, int x0, int y0, int w, int h) {
    std::vector<std::vector<int32_t>> rows;
    for (int y = y0; y < y0 + h; ++y) {
      rows.emplace_back();
      for (int x = x0; x < x0 + w; ++x) rows.back().push_back(GameMap.TileAt(layer, x, y));
    }
    return rows;
  }
  static void EmptyLayer(int layer) {
    for (int x = 0; x < GameMap.width; ++x)
      for (int y = 0; y < GameMap.height; ++y) GameMap.SetTile(layer, x, y, kEmpty);
  }
};

TEST_F(MapCommands, FilledAutotilesTakeTheirShapesFromTheirNeighbours) {
  // Autotile 5 (the editor's chip 5) stored as 6 × 100,000 + shape.
  EmptyLayer(1);
  Run(CMD_SET_MAP_TILES, {2, 3, 3, 3, 3, 5});
  const std::vector<std::vector<int32_t>> expected = {
      {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
      {kEmpty, 600214, 602244, 602041, kEmpty},
      {kEmpty, 601414, 604444, 604141, kEmpty},
      {kEmpty, 601402, 604422, 604120, kEmpty},
      {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
  };
  EXPECT_EQ(Rows(1, 2, 2, 5, 5), expected);
  EXPECT_EQ(Rows(0, 2, 2, 5, 5), std::vector<std::vector<int32_t>>(5, std::vector<int32_t>(5, 0)));
}

TEST_F(MapCommands, SetMapTilesClipsAtTheMapAndCountsTheOutsideAsJoined) {
  struct Case {
    const char* what;
    std::vector<int32_t> args;
    std::vector<std::pair<std::pair<int, int>, int32_t>> cells;  // (x, y) -> id on layer 1
    int changed;  // cells of layer 1 no longer empty
  };
  const Case cases[] = {
      {"past the bottom-right edge: only the part inside", {2, 8, 6, 5, 5, 10}, {{{9, 7}, 2}, {{8, 6}, 2}}, 4},
      {"a whole top row: the upward quarters stay joined", {2, 0, 0, 10, 1, 5},
       {{{0, 0}, 604422}, {{5, 0}, 604422}, {{9, 0}, 604422}}, 10},
      {"a corner cell", {2, 9, 7, 1, 1, 3}, {{{9, 7}, 400214}}, 1},
      {"width 0 fills nothing", {2, 4, 4, 0, 3, 5}, {{{4, 4}, kEmpty}}, 0},
      {"negative height fills nothing", {2, 4, 4, 2, -3, 5}, {{{4, 4}, kEmpty}}, 0},
      {"layer 0", {0, 1, 1, 1, 1, 5}, {}, 0},
      {"layer 4", {4, 1, 1, 1, 1, 5}, {}, 0},
      {"x left of the map", {2, -1, 1, 3, 1, 5}, {}, 0},
      {"y below the map", {2, 1, 8, 1, 1, 5}, {}, 0},
      {"a tile beyond the settings list", {2, 1, 1, 1, 1, 100}, {}, 0},
      {"a tile number the chip numbering refuses gives tile 0", {2, 1, 1, 1, 1, -5}, {{{1, 1}, 104444}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyLayer(1);
    Run(CMD_SET_MAP_TILES, c.args);
    int changed = 0;
    for (int x = 0; x < GameMap.width; ++x)
      for (int y = 0; y < GameMap.height; ++y) changed += GameMap.TileAt(1, x, y) != kEmpty;
    // Tile 0 is the empty autotile: its cells change id but count as filled here.
    EXPECT_EQ(changed, c.changed);
    for (const auto& [at, id] : c.cells)
      EXPECT_EQ(GameMap.TileAt(1, at.first, at.second), id) << at.first << "," << at.second;
  }
}

TEST_F(MapCommands, SetMapTilesTouchesOnlyTheCellsALayerHolds) {
  // A layer stored shorter than width x height (a damaged or cut map or save):
  // the fill and the shape repair around it write only the cells it has.
  for (size_t stored : {size_t{30}, size_t{0}}) {
    SCOPED_TRACE(stored);
    EmptyLayer(1);
    GameMap.layers[1].resize(stored);
    Run(CMD_SET_MAP_TILES, {2, 0, 0, GameMap.width, GameMap.height, 5});
    EXPECT_EQ(GameMap.layers[1].size(), stored);
    for (int32_t id : GameMap.layers[1]) EXPECT_EQ(id / MAP_AUTOTILE_BASE, 6);  // chip 5 is autotile 6
    EXPECT_EQ(GameMap.TileAt(1, GameMap.width - 1, GameMap.height - 1), kEmpty);
    GameMap.layers[1].resize(static_cast<size_t>(GameMap.width) * static_cast<size_t>(GameMap.height), kEmpty);
  }
}

TEST_F(MapCommands, AZeroWidthFillStillRepairsTheShapesAroundIt) {
  EmptyLayer(1);
  GameMap.SetTile(1, 4, 4, 604444);  // an isolated autotile with a stale shape
  GameMap.SetTile(1, 7, 4, 604444);  // outside the ring: left alone
  Run(CMD_SET_MAP_TILES, {2, 5, 4, 0, 1, 5});
  EXPECT_EQ(GameMap.TileAt(1, 4, 4), 600000);
  EXPECT_EQ(GameMap.TileAt(1, 7, 4), 604444);
}

TEST_F(MapCommands, TileNumbersFromVariablesAndTheImageListNumbering) {
  struct Case {
    const char* what;
    int mode, version, utf8;
    int32_t value;  // in variable 0
    int32_t id;     // the id written at (1, 1)
  };
  const Case cases[] = {
      {"a variable holds an internal number", 0, 300, 1, 36, 4},
      {"older data count base tiles from 16", 0, 229, 1, 20, 4},
      {"an autotile by variable, alone: no joined quarter", 0, 300, 1, 3, 400000},
      {"the image list numbers one more", 1, 300, 1, 36, 5},
      {"the image list: autotile 3 becomes 4", 1, 300, 1, 3, 500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyLayer(1);
    GameScreen.tileDrawMode = c.mode;
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(c.version);
    GameInfo.utf8 = c.utf8;
    GameSystem.mapView.visibleCellsStale = false;
    GameVariables.SetNumber(V + 0, c.value);
    Run(CMD_SET_MAP_TILES, {2, 1, 1, 1, 1, V + 0});
    EXPECT_EQ(GameMap.TileAt(1, 1, 1), c.id);
    // In either mode: the image list may come back over the same view.
    EXPECT_EQ(GameSystem.mapView.visibleCellsStale, 1);
  }
  // A refused fill leaves the chains alone.
  GameSystem.mapView.visibleCellsStale = false;
  Run(CMD_SET_MAP_TILES, {0, 1, 1, 1, 1, 5});
  EXPECT_EQ(GameSystem.mapView.visibleCellsStale, 0);
}

class TileSettings : public MapCommands {
 protected:
  void SetUp() override {
    MapCommands::SetUp();
    TileSetList.tileSets.assign(3, Data_TileSet());
    for (int n = 0; n < 3; ++n) {
      Data_TileSet& s = TileSetList[static_cast<size_t>(n)];
      s.fileNames[0] = "MapChip/base" + std::to_string(n) + ".png";
      s.fileNames[3] = "MapChip/water" + std::to_string(n) + ".png";
      s.flags.assign(48, 100 * (n + 1));
      s.tags.assign(48, static_cast<uint8_t>(n + 1));
    }
    GameMap.flagWords.assign(48, 7);
    GameMap.setupFlagWords = GameMap.flagWords;
  }
};

TEST_F(TileSettings, ChangeTilesetReplacesNamesFlagsAndTags) {
  struct Case {
    int32_t number;
    bool changed;
  };
  for (const Case& c : {Case{2, true}, Case{-1, false}, Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(c.number);
    const std::vector<int32_t> before = GameMap.flagWords;
    GameSystem.mapView.tilesetRefresh = GameSystem.mapView.spriteReload = false;
    Run(CMD_CHANGE_TILESET, {c.number});
    EXPECT_EQ(GameSystem.mapView.tilesetRefresh, c.changed ? 1 : 0);
    EXPECT_EQ(GameSystem.mapView.spriteReload, c.changed ? 1 : 0);
    if (!c.changed) {
      EXPECT_EQ(GameMap.flagWords, before);
      continue;
    }
    const Data_TileSet& s = TileSetList[static_cast<size_t>(c.number)];
    EXPECT_EQ(GameMap.tileImages[0], s.fileNames[0]);
    EXPECT_EQ(GameMap.tileImages[3], s.fileNames[3]);
    EXPECT_EQ(GameMap.tileImages[5], "");
    EXPECT_EQ(GameMap.flagWords, s.flags);
    EXPECT_EQ(GameMap.setupFlagWords, s.flags);
    EXPECT_EQ(GameMap.tagBytes, s.tags);
    EXPECT_EQ(GameMap.tileset.fileNames[0], s.fileNames[0]);
  }
  // By variable, and the chains marked stale only in the image-list mode.
  GameVariables.SetNumber(V + 0, 0);
  for (const int mode : {0, 1}) {
    GameScreen.tileDrawMode = mode;
    GameSystem.mapView.visibleCellsStale = false;
    Run(CMD_CHANGE_TILESET, {V + 0});
    EXPECT_EQ(GameMap.tileImages[0], "MapChip/base0.png");
    EXPECT_EQ(GameSystem.mapView.visibleCellsStale, mode);
  }
}

TEST_F(TileSettings, SetTileSettingWritesOneEntryAndRestoresTheTilesetsList) {
  GameVariables.SetNumber(V + 0, 40);
  GameVariables.SetNumber(V + 1, -1);
  struct Case {
    const char* what;
    int mode;
    int32_t tile;
    size_t index;  // where 0x10 lands; 99 nowhere
  };
  const Case cases[] = {
      {"an autotile literal", 0, 3, 3},
      {"a base tile literal in the chip numbering", 0, 9, 33},
      {"a chip number of the negative range", 0, -12, 9},
      {"an internal number by variable", 0, V + 0, 40},
      {"the image-list numbering: one more", 1, 3, 4},
      {"the image-list numbering by variable", 1, V + 0, 41},
      {"beyond the list", 0, 100, 99},
      {"negative by variable", 0, V + 1, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameScreen.tileDrawMode = c.mode;
    GameMap.flagWords.assign(48, 7);
    GameSystem.mapView.tilesetRefresh = false;
    Run(CMD_SET_TILE_SETTING, {c.tile, 0x10});
    std::vector<int32_t> expected(48, 7);
    if (c.index < expected.size()) expected[c.index] = 0x10;
    EXPECT_EQ(GameMap.flagWords, expected);
    EXPECT_EQ(GameSystem.mapView.tilesetRefresh, 1);
  }
  // The flag word is taken raw, even when it looks like a variable.
  GameScreen.tileDrawMode = 0;
  Run(CMD_SET_TILE_SETTING, {3, V + 0});
  EXPECT_EQ(GameMap.flagWords[3], V + 0);
  // -1,000,000 restores the list of the last tileset change, not the map's first one.
  Run(CMD_CHANGE_TILESET, {1});
  Run(CMD_SET_TILE_SETTING, {3, 0x10});
  EXPECT_EQ(GameMap.flagWords[3], 0x10);
  GameSystem.mapView.tilesetRefresh = false;
  Run(CMD_SET_TILE_SETTING, {-1000000, 0});
  EXPECT_EQ(GameMap.flagWords, TileSetList[1].flags);
  EXPECT_EQ(GameSystem.mapView.tilesetRefresh, 1);
}

TEST_F(MapCommands, ShakeStartsStopsOrIgnores) {
  struct Case {
    int32_t bits, frames;
    int32_t amplitude[2], speed[2], remaining[2];
  };
  const Case cases[] = {
      {0x013, 10, {0, 8}, {0, 2}, {0, 11}},          // slot 0 shakes vertically
      {0x125, 4, {32, 8}, {4, 2}, {5, 11}},          // slot 1 horizontally, the other axis goes on
      {0x300, 9, {32, 8}, {4, 2}, {5, 11}},          // slot 3: nothing
      {0x200, 0, {32, 8}, {4, 2}, {0, 0}},           // stop both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Run(CMD_SHAKE_SCREEN, {c.bits, c.frames});
    for (int axis = 0; axis < 2; ++axis) {
      EXPECT_EQ(GameMap.shakeAmplitude[static_cast<size_t>(axis)], c.amplitude[axis]) << axis;
      EXPECT_EQ(GameMap.shakeSpeed[static_cast<size_t>(axis)], c.speed[axis]) << axis;
      EXPECT_EQ(GameMap.shakeRemaining[static_cast<size_t>(axis)], c.remaining[axis]) << axis;
    }
  }
}

TEST_F(MapCommands, ScrollByAVectorInTilesOrPixels) {
  GameVariables.SetNumber(V + 0, 2000000000);
  struct Case {
    const char* what;
    int32_t bits, dx, dy;
    int32_t directionX, remainingX, directionY, remainingY;
    bool waits;
  };
  const Case cases[] = {
      {"pixels: 3 and -5", 0x200, 3, -5, 6, 12, 8, 20, false},
      {"tiles: one tile right, two up, waiting", 0x100, 1, -2, 6, 64, 8, 128, true},
      {"zero", 0, 0, 0, 4, 0, 8, 0, false},
      {"a huge distance saturates", 0, V + 0, 0, 6, INT32_MAX, 8, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.scrollRemainingX = GameMap.scrollRemainingY = 0;  // the last case's scroll ended
    const bool done = Run(CMD_SCROLL_SCREEN, {c.bits, c.dx, c.dy});
    EXPECT_EQ(GameMap.scrollDirectionX, c.directionX);
    EXPECT_EQ(GameMap.scrollRemainingX, c.remainingX);
    EXPECT_EQ(GameMap.scrollDirectionY, c.directionY);
    EXPECT_EQ(GameMap.scrollRemainingY, c.remainingY);
    EXPECT_EQ(!done, c.waits);
  }
}

TEST_F(MapCommands, ScrollBackToTheHeroAndTheCameraLock) {
  // A 40 × 30 map, the hero at tile (30, 25): half-tile cell (60, 50).
  Map(40, 30);
  GamePlayer.x = 60;
  GamePlayer.y = 50;
  struct Case {
    const char* what;
    int loopX, loopY;
    int32_t centreX, centreY;
    int32_t displayX, displayY;
    int64_t dx, dy;  // the scroll started, signed
  };
  // Screen 320 × 240: target = 2 × ((cell + 1) × 16 − screen − 2 × offset),
  // bounded by (40 − 20) × 64 = 1280 and (30 − 15) × 64 = 960.
  const Case cases[] = {
      {"bounded on a plain map", 0, 0, 0, 0, 0, 0, 1280, 960},
      {"from a scrolled view", 0, 0, 0, 0, 1000, 2000, 280, -1040},
      {"looping maps are not bounded", 1, 1, 0, 0, 0, 0, 2 * (61 * 16 - 320), 2 * (51 * 16 - 240)},
      {"the centre offset", 1, 1, 10, -20, 0, 0, 2 * (61 * 16 - 320 - 20), 2 * (51 * 16 - 240 + 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.loopX = static_cast<uint8_t>(c.loopX);
    GameMap.loopY = static_cast<uint8_t>(c.loopY);
    GameScreen.heroCentreX = c.centreX;
    GameScreen.heroCentreY = c.centreY;
    GameMap.displayX = c.displayX;
    GameMap.displayY = c.displayY;
    Run(CMD_SCROLL_SCREEN, {0x1 | 0x40});
    EXPECT_EQ(GameMap.scrollDirectionX, c.dx <= 0 ? 4 : 6);
    EXPECT_EQ(GameMap.scrollRemainingX, std::abs(c.dx));
    EXPECT_EQ(GameMap.scrollDirectionY, c.dy <= 0 ? 8 : 2);
    EXPECT_EQ(GameMap.scrollRemainingY, std::abs(c.dy));
  }
  // Lock, unlock, and an unknown operation that changes nothing.
  for (const auto& [operation, locked] : {std::pair{2, 1}, std::pair{5, 1}, std::pair{3, 0}}) {
    Run(CMD_SCROLL_SCREEN, {operation});
    EXPECT_EQ(GameScreen.scrollLocked, locked) << operation;
  }
}

TEST_F(MapCommands, MoveDuringEventsSwitches) {
  Run(CMD_MOVE_DURING_EVENTS_ON, {});
  EXPECT_EQ(GameScreen.moveDuringEvents, 1);
  Run(CMD_MOVE_DURING_EVENTS_OFF, {});
  EXPECT_EQ(GameScreen.moveDuringEvents, 0);
}

}  // namespace
}  // namespace map_test
