// Passability: the tile test by flag word, step size, cell parity, direction
// and layer; the cell queries; characters in the way.
#include "map_fixture.h"

namespace map_test {
namespace {

using Passability = MapWorldTest;

constexpr int32_t kEmpty = -1;  // no tile on that layer

TEST_F(Passability, TileTestByFlagsStepSizeParityDirectionAndLayer) {
  // The tested tile is tile (2, 2): cells 4..5 × 4..5. A character's feet
  // stand on row y + 1, so y = 3 and 4 test that tile row.
  const struct {
    const char* what;
    int32_t layer0, layer1, layer2;  // flag words at tile (2, 2); kEmpty: no tile
    int32_t x, y, d, s;
    bool passes;
  } cases[] = {
      {"0x1, even y, down", 0x1, kEmpty, kEmpty, 4, 4, 2, 1, false},
      {"0x1, odd y, down", 0x1, kEmpty, kEmpty, 4, 3, 2, 1, true},
      {"0x1, full-tile step", 0x1, kEmpty, kEmpty, 4, 3, 2, 2, false},
      {"0x1, even y, up", 0x1, kEmpty, kEmpty, 4, 4, 8, 1, true},
      {"0x8, odd y, up", 0x8, kEmpty, kEmpty, 4, 3, 8, 1, false},
      {"0x8, even y, up", 0x8, kEmpty, kEmpty, 4, 4, 8, 1, true},
      {"0x4 on column x", 0x4, kEmpty, kEmpty, 4, 4, 6, 1, false},
      {"0x4 on column x + 1 only", 0x4, kEmpty, kEmpty, 3, 4, 6, 1, true},
      {"0x2, even x", 0x2, kEmpty, kEmpty, 4, 4, 4, 1, false},
      {"0x2, odd x, tile on column x + 1", 0x2, kEmpty, kEmpty, 3, 4, 4, 1, false},
      {"0x2, odd x, tile on column x", 0x2, kEmpty, kEmpty, 5, 4, 4, 1, true},
      {"0x4 full-tile, right", 0x4, kEmpty, kEmpty, 5, 4, 6, 2, false},
      {"0x4 full-tile, left", 0x4, kEmpty, kEmpty, 4, 4, 4, 2, true},
      {"wall, no direction", 0xF, kEmpty, kEmpty, 4, 4, 0, 1, false},
      {"wall, diagonal", 0xF, kEmpty, kEmpty, 3, 3, 3, 1, false},
      {"one-way bit, diagonal", 0x1, kEmpty, kEmpty, 4, 4, 3, 1, true},
      {"upper-left quarter, even row", 0x28, kEmpty, kEmpty, 4, 3, 0, 1, false},
      {"upper-left quarter, odd row", 0x28, kEmpty, kEmpty, 4, 4, 0, 1, true},
      {"upper-left quarter, full tile", 0x28, kEmpty, kEmpty, 4, 4, 0, 2, false},
      {"lower-right quarter, odd column odd row", 0x21, kEmpty, kEmpty, 4, 4, 2, 1, false},
      {"lower-right quarter, other cells", 0x21, kEmpty, kEmpty, 3, 3, 2, 1, true},
      {"empty top layers over a wall", 0xF, kEmpty, kEmpty, 4, 4, 2, 1, false},
      {"plain top tile over a wall", 0xF, kEmpty, 0x0, 4, 4, 2, 1, true},
      {"0x200 top tile over a wall", 0xF, kEmpty, 0x200, 4, 4, 2, 1, false},
      {"0x200 over an empty middle over a wall", 0xF, kEmpty, 0x210, 4, 4, 8, 1, false},
      {"0x200 over 0x200 over open floor", 0x0, 0x200, 0x200, 4, 4, 2, 1, true},
      {"middle tile without 0x200 hides the wall", 0xF, 0x10, kEmpty, 4, 4, 2, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Map(10, 8);
    const int32_t flags[3] = {c.layer0, c.layer1, c.layer2};
    for (int layer = 0; layer < 3; ++layer)
      if (flags[layer] != kEmpty) Tile(layer, 2, 2, flags[layer]);
    EXPECT_EQ(GameMap.IsPassable(c.x, c.y, c.d, c.s, false), c.passes);
  }
}

TEST_F(Passability, FlagIndicesOutsideTheListsRefuseAndReadNothing) {
  GameMap.SetTile(0, 2, 2, 500);  // index 532, beyond the 64 flag words
  GameMap.SetTile(0, 3, 2, -7);   // a negative tile id
  EXPECT_EQ(GameMap.GetTileFlagIndex(4, 4, 0), 532);
  EXPECT_EQ(GameMap.GetTileFlagIndex(6, 4, 0), -1);
  EXPECT_EQ(GameMap.GetTileFlagIndex(-1, 4, 0), GameMap.GetTileFlagIndex(19, 4, 0));  // wrapped
  for (int32_t x : {4, 6}) {
    SCOPED_TRACE(x);
    EXPECT_FALSE(GameMap.IsPassable(x, 3, 2, 1, false));
    EXPECT_FALSE(GameMap.IsCellWalkable(x, 4));
    EXPECT_FALSE(GameMap.IsCounterCell(x + 1, 3));
    EXPECT_EQ(GameMap.GetTerrainTagAt(x, 3), 0);
  }
  // Bush reads the last entry beyond the list, nothing for a negative index.
  GameMap.flagWords.back() = TILE_BUSH;
  EXPECT_TRUE(GameMap.IsBushCell(4, 3));
  EXPECT_FALSE(GameMap.IsBushCell(6, 3));
}

TEST_F(Passability, AutotileAndEmptyIndices) {
  const struct {
    int32_t tile, index;
  } cases[] = {{0, 32}, {99999, 100031}, {100000, 0}, {199999, 0}, {200000, 1}, {3212345, 31}};
  for (const auto& c : cases) {
    GameMap.SetTile(1, 0, 0, c.tile);
    EXPECT_EQ(GameMap.GetTileFlagIndex(1, 1, 1), c.index) << c.tile;
  }
}

TEST_F(Passability, CellQueries) {
  Tile(2, 2, 2, TILE_BUSH | TILE_COUNTER, 7);
  Tile(0, 3, 2, TILE_BUSH, 9);
  // Bush: both feet cells of the lower row.
  EXPECT_TRUE(GameMap.IsBushCell(4, 3));
  EXPECT_FALSE(GameMap.IsBushCell(5, 3));  // one foot on tile 3, whose top layer is empty
  // Terrain tag: the first layer with a tag under either foot gives the larger.
  EXPECT_EQ(GameMap.GetTerrainTagAt(4, 3), 7);
  EXPECT_EQ(GameMap.GetTerrainTagAt(5, 3), 7);
  EXPECT_EQ(GameMap.GetTerrainTagAt(6, 3), 9);
  EXPECT_EQ(GameMap.GetTerrainTagAt(0, 0), 0);
  // Counter: any of the six cells around, all inside the map.
  EXPECT_TRUE(GameMap.IsCounterCell(3, 3));
  EXPECT_FALSE(GameMap.IsCounterCell(1, 1));
  SetByte(GIB_FullTileSteps, 1);
  EXPECT_FALSE(GameMap.IsCounterCell(3, 3));
  EXPECT_TRUE(GameMap.IsCounterCell(4, 4));
  // Nothing while no map is set up.
  GameMap.mapId = -1;
  EXPECT_FALSE(GameMap.IsBushCell(4, 3));
  EXPECT_FALSE(GameMap.IsCounterCell(4, 4));
  EXPECT_EQ(GameMap.GetTerrainTagAt(4, 3), 0);
}

TEST_F(Passability, CellWalkable) {
  Tile(0, 1, 1, TILE_WALL);
  Tile(0, 2, 1, TILE_WALL);
  Tile(2, 2, 1, TILE_ABOVE_CHARACTERS);  // looked through to the wall
  Tile(0, 3, 1, TILE_WALL);
  Tile(1, 3, 1, 0);                      // a plain tile over the wall decides
  Tile(0, 4, 1, TILE_QUARTERS | TILE_BLOCK_UP);
  const struct {
    int32_t x, y;
    bool walkable;
  } cases[] = {{0, 0, true}, {2, 2, false}, {4, 2, false}, {6, 3, true}, {8, 2, false},
               {9, 2, true}, {8, 3, true},  {-1, 0, false}, {20, 0, false}, {0, 16, false}};
  for (const auto& c : cases) EXPECT_EQ(GameMap.IsCellWalkable(c.x, c.y), c.walkable) << c.x << "," << c.y;
  GameMap.loopX = 1;
  EXPECT_TRUE(GameMap.IsCellWalkable(-1, 0));
}

TEST_F(Passability, ValidCellsAndTwoRowCharacters) {
  EXPECT_TRUE(GameMap.IsValidCell(0, 0, false));
  EXPECT_TRUE(GameMap.IsValidCell(18, 14, false));
  EXPECT_FALSE(GameMap.IsValidCell(19, 0, false));
  EXPECT_FALSE(GameMap.IsValidCell(0, 15, false));
  EXPECT_FALSE(GameMap.IsValidCell(0, -1, false));
  EXPECT_TRUE(GameMap.IsValidCell(0, -1, true));
  EXPECT_FALSE(GameMap.IsValidCell(0, -2, true));
  GameMap.loopX = GameMap.loopY = 1;
  EXPECT_TRUE(GameMap.IsValidCell(-50, 99, false));
}

TEST_F(Passability, EventsAndThePlayerInTheWay) {
  Game_Character walker;
  walker.id = 1;
  walker.SetGraphic("w.png");
  Place(walker, 4, 4);
  Place(GamePlayer, 15, 12);
  const struct {
    const char* what;
    int32_t ex, ey;
    bool through, graphic, twoRow;
    bool blocksDown;
  } cases[] = {
      {"solid event diagonally below", 5, 5, false, true, false, true},
      {"two half tiles aside", 6, 5, false, true, false, false},
      {"beside, same row", 5, 4, false, true, false, false},
      {"right below", 4, 5, false, true, false, true},
      {"through", 4, 5, true, true, false, false},
      {"no graphic still blocks an event", 4, 5, false, false, false, true},
      {"two-row event a row lower", 4, 6, false, true, true, true},
      {"one-row event a row lower", 4, 6, false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.events.clear();
    Game_Event& e = Event(2, c.ex, c.ey);
    e.through = c.through;
    e.twoRowCollision = c.twoRow;
    if (!c.graphic) e.SetGraphic("");
    EXPECT_EQ(!walker.CanStep(4, 4, 2), c.blocksDown);
    EXPECT_EQ(IsCellFreeOfEvents(c.ex, c.ey), c.through || !c.graphic);
  }
  // The character itself never blocks its own step.
  GameMap.events.clear();
  Event(1, 4, 5);
  EXPECT_TRUE(walker.CanStep(4, 4, 2));
}

TEST_F(Passability, GraphiclessEventsAndThePlayerWalkThroughEachOther) {
  Game_Event& ghost = Event(3, 4, 5);
  ghost.SetGraphic("");
  Place(GamePlayer, 4, 4);
  EXPECT_TRUE(GamePlayer.CanStep(4, 4, 2));  // the player passes the ghost
  Game_Event walker = ghost;
  Place(walker, 4, 3);
  walker.id = 9;
  EXPECT_TRUE(walker.CanStep(4, 3, 2));      // and the ghost passes the player
  walker.SetGraphic("w.png");
  EXPECT_FALSE(walker.CanStep(4, 3, 2));     // a visible event does not
  GamePlayer.through = 1;
  EXPECT_TRUE(walker.CanStep(4, 3, 2));
  EXPECT_TRUE(ghost.IsSteppable());
  ghost.SetGraphic("g.png");
  EXPECT_FALSE(ghost.IsSteppable());
  ghost.through = 1;
  Tile(0, 2, 3, TILE_WALL);                  // under the event: refused by the tile
  EXPECT_FALSE(ghost.IsSteppable());
}

TEST_F(Passability, LoopingMapWrapsTheTargetCell) {
  GameMap.loopX = 1;
  Game_Character c;
  Place(c, 19, 4);
  Tile(0, 0, 2, TILE_WALL);
  EXPECT_FALSE(c.CanStep(19, 4, 6));  // column 0 of the next lap is a wall
  Map(10, 8);
  GameMap.loopX = 1;
  EXPECT_TRUE(c.StepRight(true));
  EXPECT_EQ(c.x, 20);  // the cell moves on; the map update wraps it
  // An event at column 0 blocks a step whose target wraps onto it.
  Event(2, 0, 4);
  Place(c, 19, 4);
  EXPECT_FALSE(c.CanStep(19, 4, 6));
}

TEST_F(Passability, TwoRowCharactersTestTheRowAbove) {
  Game_Character c;
  c.twoRowCollision = 1;
  Place(c, 4, 3);
  // A one-way block under the upper row only: the half-tile character's upper
  // row leaves tile row 1 downward at even y - 1 + 1.
  Tile(0, 2, 1, TILE_BLOCK_DOWN);
  EXPECT_TRUE(GameMap.IsPassable(4, 3, 2, 1, true));
  EXPECT_FALSE(c.CanStep(4, 3, 2));
  c.twoRowCollision = 0;
  EXPECT_TRUE(c.CanStep(4, 3, 2));
  // At the top edge: y = 0 with two rows tests y = -1, which is valid.
  Map(10, 8);
  c.twoRowCollision = 1;
  Place(c, 4, 0);
  EXPECT_TRUE(c.CanStep(4, 0, 2));
  EXPECT_FALSE(c.CanStep(4, 0, 8));
}

}  // namespace
}  // namespace map_test
