// The variable-plus command's questions about the map world: character
// fields, map positions, the map's game-state values and the test-play
// warning for positions outside the map; and the tile-number conversion.
#include "mapworld/map_fixture.h"

#include "commands/set_variable.h"
#include "gamedata/startup_values.h"
#include "mapworld/tile_numbers.h"
#include "shellstate/game_input.h"

namespace map_test {
namespace {

constexpr int32_t kTarget = VARID_NORMAL_BASE + 10;
constexpr int32_t kCharacter = 1 << 12, kPosition = 2 << 12, kState = 3 << 12;
constexpr int32_t kHalf = SETVARPLUS_HALF_TILES;
constexpr int32_t kAdd = 1 << 8;

class VariablePlus : public MapWorldTest {
 protected:
  void SetUp() override {
    MapWorldTest::SetUp();
    GameInfo.shorts[GIS_BehaviourVersion] = 319;
    GameInfo.utf8 = 1;
  }
  int32_t Ask(int32_t options, int32_t a, int32_t b = 0) {
    command_ = Data_EventCommand();
    command_.args = {124, kTarget, options, a, b};
    Game_Interpreter& in = MainInterpreter();
    in.currentCommand = &command_;
    GameVariables.SetNumber(kTarget, 12345);
    ExecSetVariablePlus(in);
    return GameVariables.GetNumber(kTarget);
  }
  int32_t Field(int32_t character, int32_t field) { return Ask(kCharacter, character, field); }
  int32_t Position(int32_t kind, int32_t x, int32_t y, bool half = false) {
    return Ask(kPosition | (kind << SETVARPLUS_POSITION_SHIFT) | (half ? kHalf : 0), x, y);
  }
  // Kind 1 (the event standing there) at (x, y), given through variables so
  // that any value reaches the query.
  int32_t EventAt(int32_t x, int32_t y, bool half) {
    constexpr int32_t kX = VARID_NORMAL_BASE + 20, kY = VARID_NORMAL_BASE + 21;
    GameVariables.SetNumber(kX, x);
    GameVariables.SetNumber(kY, y);
    return Position(1, kX, kY, half);
  }
  Game_Event& PagedEvent(int32_t id, int32_t x, int32_t y) {
    Game_Event& e = Event(id, x, y);
    e.currentPage = 0;
    return e;
  }
  Data_EventCommand command_;
};

TEST_F(VariablePlus, CharacterFieldsWrapOnTheMapAndAnswerByKind) {
  Map(20, 15);
  GameMap.loopX = 1;
  Place(GamePlayer, 6, 9);
  GamePlayer.movedYBefore = 1;
  const struct {
    int32_t x;
    int32_t field;
    int32_t expected;
  } cases[] = {
      {-2, 0, 19},  // the halving truncates toward zero before the wrap
      {-1, 0, 0},
      {-1, 2, 39},
      {41, 2, 1},
      {7, 1, 2},  // y stays at 5 below
      {7, 3, 5},
      {7, 10, 4},
      {7, 12, 1},   // page 0
      {7, 13, 3},   // its trigger
      {7, 14, 2},   // contact ranges across and down
      {7, 15, 5},
      {7, 18, 0},   // sprite fields without a sprite
      {7, 22, 0},
      {7, 23, 0},   // beyond the table
  };
  for (const auto& c : cases) {
    GameMap.events.clear();
    Game_Event& e = PagedEvent(4, c.x, 5);
    e.trigger = 3;
    e.contactRange = {9, 2, 5};
    EXPECT_EQ(Field(4, c.field), c.expected) << "x " << c.x << " field " << c.field;
  }
  EXPECT_EQ(Field(-2, 0), 3);
  EXPECT_EQ(Field(-2, 10), CHARACTER_ID_PLAYER);
  EXPECT_EQ(Field(-2, 12), 0);  // the player has no page
  EXPECT_EQ(Field(-2, 17), 1);  // it moved two frames ago
  GamePlayer.contactRange.clear();
  EXPECT_EQ(Field(-2, 8), -1);
  EXPECT_EQ(Field(99, 0), -1);  // no such event

  // A character that does not exist gives -1: += takes one away.
  command_ = Data_EventCommand();
  command_.args = {124, kTarget, kCharacter | kAdd, 99, 0};
  MainInterpreter().currentCommand = &command_;
  GameVariables.SetNumber(kTarget, 10);
  ExecSetVariablePlus(MainInterpreter());
  EXPECT_EQ(GameVariables.GetNumber(kTarget), 9);
}

TEST_F(VariablePlus, EventWithoutPageAndAnimationCells) {
  Game_Event& e = Event(2, 4, 4);  // no page
  e.trigger = 1;
  EXPECT_EQ(Field(2, 12), 0);
  EXPECT_EQ(Field(2, 13), -1);
  GameInfo.shorts[GIS_BehaviourVersion] = 229;
  EXPECT_EQ(Field(2, 13), 1);
  EXPECT_EQ(Field(2, 14), 0);
  EXPECT_EQ(Field(2, 16), 0);

  SetByte(GIB_ChipPatterns, 5);
  const struct {
    int16_t chipKind;
    bool moving;
    int32_t expected;
  } cells[] = {{-1, true, 0}, {0, true, 2}, {1, false, 0}, {1, true, 3}, {2, false, 2}, {2, true, 7}, {3, true, 0}};
  for (const auto& c : cells) {
    GameMap.events[0].currentPage = 0;
    GameMap.events[0].pattern = 2;
    GameMap.events[0].chipKind = c.chipKind;
    GameMap.events[0].movingLastFrame = c.moving;
    EXPECT_EQ(Field(2, 16), c.expected) << "kind " << c.chipKind << " moving " << c.moving;
  }
  // Moving: on the way between cells, or a pixel move across lately.
  Game_Event& m = GameMap.events[0];
  m.movingLastFrame = 0;
  EXPECT_EQ(Field(2, 17), 0);
  m.movedXBefore = 3;
  EXPECT_EQ(Field(2, 17), 1);
  m.movedXBefore = 0;
  m.fineX += 4;
  EXPECT_EQ(Field(2, 17), 1);
  m.currentPage = -1;
  EXPECT_EQ(Field(2, 17), 0);  // without a page, never
}

TEST_F(VariablePlus, OnScreenTakesTheWrappedPosition) {
  Map(40, 30);  // 640 × 480 pixels under a 320 × 240 screen
  const struct {
    int32_t x, y;
    int32_t expected;
  } cases[] = {{0, 0, 1}, {38, 28, 1}, {50, 0, 0}, {0, 40, 0}, {-1, 0, 1}, {-6, 0, 0}};
  for (const auto& c : cases) {
    GameMap.events.clear();
    Event(1, c.x, c.y);
    EXPECT_EQ(Field(1, 11), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(VariablePlus, PositionKindsOverTilesAndHalfTiles) {
  Map(10, 8);
  Tile(0, 3, 3, TILE_WALL);
  Tile(1, 4, 4, TILE_ABOVE_CHARACTERS | TILE_COUNTER, 7);
  Tile(2, 5, 5, TILE_BUSH);
  Tile(0, 6, 6, 0x100);
  GameMap.SetTile(2, 7, 7, 100);  // an index beyond the flag list
  Event(8, 5, 7);
  Event(10, 4, 6);
  Event(9, 2, 2).eraseDuration = 20;
  const int32_t idOf44 = GameMap.GetTileFlagIndex(8, 8, 1);
  const struct {
    int32_t kind, x, y;
    bool half;
    int32_t expected;
  } cases[] = {
      {0, 4, 4, false, 7}, {0, 4, 3, false, 0}, {0, 8, 8, true, 7}, {0, 8, 7, true, 0},
      {1, 2, 3, false, 8},  // the event at half tile (5, 7)
      {1, 5, 7, true, 8},   {1, 2, 3, true, -1},
      {1, 1, 1, false, -1},  // being erased
      {2, 3, 3, false, 1},  {2, 3, 2, false, 0}, {2, 6, 6, true, 1}, {2, 6, 5, true, 0},
      {3, 2, 3, false, 1},  // a solid event at half tile (4, 6) on a floor
      {3, 3, 2, false, 0},
      {4, 4, 4, false, idOf44}, {4, 1, 1, false, 32},  // layer 0 holds tile 0
      {5, 4, 4, false, 32},  {6, 4, 4, false, idOf44}, {7, 4, 4, false, 0},
      {9, 4, 4, false, 7},   {8, 4, 4, false, 0},     {9, 9, 9, true, 7},
      {11, 4, 4, false, -1}, {16, 4, 4, false, -1},
      {18, 4, 4, false, 1 | 16}, {19, 5, 5, false, 8}, {17, 6, 6, false, 2}, {19, 7, 7, false, -1},
      {20, 4, 4, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Position(c.kind, c.x, c.y, c.half), c.expected)
        << "kind " << c.kind << " at " << c.x << "," << c.y << (c.half ? " half" : "");
  GameMap.events[1].through = 1;
  EXPECT_EQ(Position(3, 2, 3), 0);
}

// Kind 1 answers the first event in list order on the cell, whatever the ids,
// the order of rows in the list or how the events got where they stand.
TEST_F(VariablePlus, EventOnCellIsTheFirstInListOrder) {
  Event(30, 5, 7);  // tile (2, 3), its lower row, listed first
  Event(20, 4, 6);  // tile (2, 3), its upper row
  Event(10, 4, 6);  // the same cell as 20, later in the list
  Event(50, -1, -1);  // tile (0, 0): cells divide toward zero
  Event(60, 1, 1);
  Event(70, -3, -4);  // tile (-1, -2)
  Event(20, 8, 2);  // id 20 again, on tile (4, 1)
  Event(80, 9, 3);
  Event(90, 12, 12).eraseDuration = 5;  // being erased: never answers
  Event(91, 13, 13);
  const struct {
    int32_t x, y;
    bool half;
    int32_t expected;
  } before[] = {
      {2, 3, false, 30}, {4, 6, true, 20}, {5, 7, true, 30}, {0, 0, false, 50}, {-1, -1, true, 50},
      {1, 1, true, 60},  {-1, -2, false, 70}, {-3, -4, true, 70}, {-1, -1, false, -1}, {4, 1, false, 20},
      {6, 6, false, 91}, {12, 12, true, -1}, {0, 1, false, -1},
  };
  for (const auto& c : before)
    EXPECT_EQ(EventAt(c.x, c.y, c.half), c.expected) << c.x << "," << c.y << (c.half ? " half" : "");

  GameMap.events[0].SetCell(0, 0);  // 30 leaves tile (2, 3) for tile (0, 0), ahead of 50 in the list
  EXPECT_EQ(EventAt(0, 0, false), 30);
  EXPECT_EQ(EventAt(2, 3, false), 20);
  GameMap.events[1].y = 20;  // a plain write of the row
  EXPECT_EQ(EventAt(4, 6, true), 10);
  EXPECT_EQ(EventAt(2, 10, false), 20);
  for (int32_t i = 0; i < 64; ++i) Event(100 + i, 40, 40);  // the list's storage moves
  EXPECT_EQ(EventAt(20, 20, false), 100);
  const Game_Event last = GameMap.events.back();
  GameMap.events.insert(GameMap.events.begin(), last);  // every position shifts
  GameMap.events.front().SetCell(4, 6);
  EXPECT_EQ(EventAt(4, 6, true), 163);
  EXPECT_EQ(EventAt(0, 0, false), 30);
  GameMap.events.erase(GameMap.events.begin());
  EXPECT_EQ(EventAt(4, 6, true), 10);
  EXPECT_EQ(EventAt(20, 20, false), 100);
}

// Against a search of the whole list, with repeated cells and ids, negative
// cells and events erased, while the events walk about between the queries.
TEST_F(VariablePlus, EventOnCellAgreesWithTheListWhileEventsMove) {
  uint32_t seed = 7;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % n);
  };
  for (int i = 0; i < 40; ++i) Event(next(12), next(14) - 4, next(14) - 4).eraseDuration = next(4) == 0 ? 3 : -1;
  auto firstOn = [](int32_t x, int32_t y, bool half) {
    for (const Game_Event& e : GameMap.events)
      if (e.eraseDuration == -1 && (half ? e.x == x && e.y == y : e.x / 2 == x && e.y / 2 == y)) return int32_t{e.id};
    return -1;
  };
  for (int round = 0; round < 4; ++round) {
    for (bool half : {false, true})
      for (int32_t y = -5; y <= 10; ++y)
        for (int32_t x = -5; x <= 10; ++x)
          ASSERT_EQ(EventAt(x, y, half), firstOn(x, y, half))
              << "round " << round << " at " << x << "," << y << (half ? " half" : "");
    for (Game_Event& e : GameMap.events) e.SetCell(next(14) - 4, next(14) - 4);
  }
}

TEST_F(VariablePlus, TerrainTagOfHalfTilesFollowsTheBehaviourVersion) {
  Tile(1, 4, 4, 0, 7);
  // Half-tile (8, 7) lies in tile row 3; the map's own tag test looks at the feet in row 4.
  for (const auto& [version, expected] : std::vector<std::pair<int, int32_t>>{{202, 0}, {203, 7}, {317, 7}, {318, 0}}) {
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(version);
    EXPECT_EQ(Position(0, 8, 7, true), expected) << version;
  }
}

TEST_F(VariablePlus, TwoRowCollisionTestsTheRowAbove) {
  SetByte(GIB_TwoRowCollision, 1);
  EXPECT_EQ(Position(2, 2, 0), 0);  // the row above the map is allowed with two rows
  Tile(0, 2, 0, TILE_WALL);
  EXPECT_EQ(Position(2, 2, 0), 1);
}

TEST_F(VariablePlus, OlderDataNumbersTilesFromSixteen) {
  GameInfo.utf8 = 0;
  Tile(0, 4, 4, 0);  // tile id 1: index 33
  EXPECT_EQ(Position(5, 4, 4), 17);
  EXPECT_EQ(Position(4, 0, 0), 16);  // tile 0: index 32
}

TEST_F(VariablePlus, RemapTileNumber) {
  const struct {
    int version, utf8;
    int32_t n, direction, expected;
  } cases[] = {
      {229, 1, 20, 1, 36}, {229, 1, 36, -1, 20}, {229, 1, 20, -1, -1}, {229, 1, 15, 1, 15},
      {229, 1, 31, -1, -1}, {229, 1, 15, -1, 15}, {229, 1, 20, 0, 20},  {319, 0, 20, 1, 36},
      {319, 1, 20, 1, 20},  {230, 1, 36, -1, 36}, {229, 1, INT32_MAX, 1, INT32_MAX},
  };
  for (const auto& c : cases) {
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(c.version);
    GameInfo.utf8 = c.utf8;
    EXPECT_EQ(RemapTileNumber(c.n, c.direction), c.expected) << c.version << " " << c.n << " " << c.direction;
  }
}

TEST_F(VariablePlus, MapStateKinds) {
  Map(12, 9);
  GameMap.tilesetNumber = 3;
  Event(7, 2, 2);  // covers pixels 16..31 across
  Event(3, 2, 2);
  Event(5, 6, 2).twoRowCollision = 1;
  EXPECT_EQ(Ask(kState, 15), 12);
  EXPECT_EQ(Ask(kState, 16), 9);
  EXPECT_EQ(Ask(kState, 25), 3);
  EXPECT_EQ(Ask(kState, 26), 3);
  const struct {
    int32_t mouseX, mouseY, displayX;
    int32_t expected;
  } mice[] = {
      {20, 26, 0, 3},    // the lowest id of the two under it
      {20, 20, 0, -1},   // the upper half of a one-row event is not it
      {52, 20, 0, 5},    // a two-row event's is
      {10, 26, 0, -1},
      {4, 26, 64, 3},    // scrolled 16 pixels
      {212, 26, 0, 3},   // around the map's width of 192 pixels
  };
  for (const auto& m : mice) {
    GameInput.mouseX = m.mouseX;
    GameInput.mouseY = m.mouseY;
    GameMap.displayX = m.displayX;
    EXPECT_EQ(Ask(kState, 13), m.expected) << m.mouseX << "," << m.mouseY;
  }
}

TEST_F(VariablePlus, PositionOutsideTheMapWarnsOnceInTestPlay) {
  TestPlayMode = 1;
  EXPECT_EQ(Position(2, 3, 3), 0);
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(Position(2, 10, 3), 1);  // the query still answers
  EXPECT_NE(LastError().find("10"), std::string::npos);
  GameErrorContext.lastErrorText.clear();
  Position(2, -1, 3);
  EXPECT_EQ(LastError(), "");  // once per run

  ResetProgramState();
  SetUp();
  TestPlayMode = 1;
  GameInfo.shorts[GIS_BehaviourVersion] = 229;
  Position(2, 19, 3, true);  // within the half-tile limits
  Position(2, 20, 3, true);  // an older game: no report, but the warning is used up
  GameInfo.shorts[GIS_BehaviourVersion] = 319;
  Position(2, 20, 3, true);
  EXPECT_EQ(LastError(), "");

  ResetProgramState();
  SetUp();
  TestPlayMode = 1;
  TestPlayDebugFlags = 1;  // the switch file is there
  Position(2, 99, 3);
  EXPECT_EQ(LastError(), "");
  TestPlayMode = 0;
  TestPlayDebugFlags = 0;
  Position(2, 99, 3);
  EXPECT_EQ(LastError(), "");
}

// A script may ask for any position (through variables): far ones answer as
// the map functions answer outside (a looping map takes them by whole laps)
// and never overflow.
TEST_F(VariablePlus, FarPositionsAnswerAsOutsideTheMap) {
  constexpr int32_t kX = VARID_NORMAL_BASE + 20, kY = VARID_NORMAL_BASE + 21;
  auto at = [&](int32_t kind, int32_t x, int32_t y, bool half) {
    GameVariables.SetNumber(kX, x);
    GameVariables.SetNumber(kY, y);
    return Position(kind, kX, kY, half);
  };
  Tile(0, 1, 2, TILE_WALL, 3);
  const int32_t far[] = {INT32_MIN, INT32_MIN + 1, -(1 << 30) - 3, (1 << 30) + 5, INT32_MAX - 1, INT32_MAX};
  for (bool loops : {false, true}) {
    GameMap.loopX = GameMap.loopY = loops ? 1 : 0;
    for (int32_t v : far)
      for (bool half : {false, true})
        for (int32_t kind = 0; kind <= 20; ++kind) {
          SCOPED_TRACE(testing::Message() << "loops " << loops << " at " << v << (half ? " half" : "") << " kind " << kind);
          const int32_t a = at(kind, v, 3, half), b = at(kind, 3, v, half);
          if (kind == 1) {
            EXPECT_EQ(a, -1);
          } else if (!loops && (kind == 2 || kind == 3)) {
            EXPECT_EQ(a, 1);
            EXPECT_EQ(b, 1);
          }
        }
  }
  // On a looping map 10 tiles across, tile 1 + 10 × 2^26 (its cell beyond
  // 2^30) is tile 1 again: the wall and its tag at tile (1, 2).
  GameMap.loopX = GameMap.loopY = 1;
  EXPECT_EQ(at(2, 1 + 10 * (1 << 26), 2, false), 1);
  EXPECT_EQ(at(8, 1 + 10 * (1 << 26), 2, false), 3);
  EXPECT_EQ(at(8, 2 + 10 * (1 << 26), 2, false), 0);
}

}  // namespace
}  // namespace map_test
