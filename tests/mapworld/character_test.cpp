// Characters: chip kinds, layered chips, placing, and the screen positions
// the sprites draw at on plain and looping maps.
#include "map_fixture.h"

namespace map_test {
namespace {

using Characters = MapWorldTest;

// T or TX right before the extension gives kind 1 or 2, and $ there gives -1. The letters must be
// capitals, while the extension may be .png or .PNG. The $ form also counts in the middle of a
// name and wins over T on either side of it, as the two names with a doubled extension show.
TEST_F(Characters, ChipKindComesFromTheFileName) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {
      {"hero.png", 0},          {"heroT.png", 1},         {"heroT.PNG", 1},    {"heroTX.png", 2},
      {"heroTX.PNG", 2},        {"hero$.png", -1},        {"T.png$.png", -1},  {"heroTx.png", 0},
      {"herot.png", 0},         {"hero$.PNG", -1},        {"a$.pngT.png", -1},  {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game_Character ch;
    ch.SetGraphic(c.name);
    EXPECT_EQ(ch.chipKind, c.kind);
    EXPECT_EQ(ch.GraphicName(), c.name);
  }
}

TEST_F(Characters, LayeredChipSlotsAreClampedAndTrailingEmptiesDropped) {
  Game_Character c;
  // Slots count from 1 to 5. Slot 9 becomes 5, and the four slots before it are filled with empty
  // names.
  c.SetLayeredChip("a.png", 9);
  EXPECT_EQ(c.layeredChips, (std::vector<std::string>{"", "", "", "", "a.png"}));
  EXPECT_EQ(c.layeredChipsChanged, 1);
  c.SetLayeredChip("b.png", 2);
  // Clearing slot 5 leaves slots 3 to 5 empty, so the list shrinks to two entries; the empty slot
  // 1 stays because a filled one follows it.
  c.SetLayeredChip("", 5);
  EXPECT_EQ(c.layeredChips, (std::vector<std::string>{"", "b.png"}));
  c.SetLayeredChip("c.png", -4);
  // Clearing a slot past the end must not make the list longer.
  c.SetLayeredChip("", 3);
  EXPECT_EQ(c.layeredChips, (std::vector<std::string>{"c.png", "b.png"}));
}

TEST_F(Characters, ConstructionTakesTheBasicDataSettings) {
  const struct {
    int patterns, fullTiles, twoRow, directions;
    int16_t rest;
    int32_t step;
    uint8_t twoRowFlag, eight;
  } cases[] = {
      {3, 0, 0, 8, 1, 1, 0, 1},
      {5, 1, 1, 4, 2, 2, 1, 0},
      {4, 2, 2, 8, 1, 1, 0, 1},  // other pattern counts keep the defaults
  };
  for (const auto& c : cases) {
    SetByte(GIB_ChipPatterns, c.patterns);
    SetByte(GIB_FullTileSteps, c.fullTiles);
    SetByte(GIB_TwoRowCollision, c.twoRow);
    SetByte(GIB_CharaDirections, c.directions);
    // The constructor reads the setting bytes, so they have to be set before this line. Five
    // patterns give rest pattern 2, while 3 and 4 give 1. A step of two cells and the two-row
    // collision need the byte to be 1; the value 2 leaves both at their defaults.
    Game_Character ch;
    EXPECT_EQ(ch.restPattern, c.rest);
    EXPECT_EQ(ch.basePattern, c.rest);
    EXPECT_EQ(ch.pattern, c.rest);
    EXPECT_EQ(ch.stepSize, c.step);
    EXPECT_EQ(ch.twoRowCollision, c.twoRowFlag);
    EXPECT_EQ(ch.eightDirectionChip, c.eight);
  }
  // The followers' ids and their walking through everything go into every
  // save: the comparison of a fresh game's save with the builder's defaults
  // holds them.
  Game_Player player;
  EXPECT_EQ(player.isPlayer, 1);
  EXPECT_EQ(player.slideAlongWalls, 1);
  ASSERT_EQ(player.followers.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(player.followers[static_cast<size_t>(i)].isFollower, 1);
}

// Unit 0 takes whole tiles and doubles them into cells, unit 1 takes cells as they are. Each axis
// is limited separately, and only past the right or bottom edge: x = 25 in half tiles becomes (10
// - 1) * 2 = 18, while y = 3 stays.
TEST_F(Characters, MoveToPlacesOnTheHalfTileGridAndClampsOutsideTheMap) {
  // The map is 10 × 8 tiles: cells 0..19 × 0..15.
  const struct {
    int32_t x, y, unit;
    int32_t cellX, cellY;
    bool reported;
  } cases[] = {
      {3, 4, 0, 6, 8, false},
      {0, 0, 0, 0, 0, false},
      {9, 7, 0, 18, 14, false},
      {10, 0, 0, 18, 0, true},     // tile W: the last tile
      {3, 8, 0, 6, 14, true},
      {19, 15, 1, 19, 15, false},  // half tiles inside the map stay odd
      {25, 3, 1, 18, 3, true},     // half tiles beyond: the last tile's cell
      {5, 40, 1, 5, 14, true},
      {-3, 2, 0, -6, 4, false},    // negative cells stay negative
      {-21, -1, 1, -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " unit " << c.unit);
    // Cleared for each case, or the error from an earlier one would count as reported here.
    GameErrorContext.lastErrorText.clear();
    Game_Character ch;
    ch.id = 4;
    // Set to nonzero values first, so that the checks below prove MoveTo resets them.
    ch.pixelOffsetX = 3;
    ch.savedFacing = 6;
    ch.MoveTo(c.x, c.y, c.unit);
    EXPECT_EQ(ch.x, c.cellX);
    EXPECT_EQ(ch.y, c.cellY);
    EXPECT_EQ(ch.fineX, c.cellX * kT * 2);
    EXPECT_EQ(ch.fineY, c.cellY * kT * 2);
    EXPECT_EQ(ch.pixelOffsetX, 0);
    EXPECT_EQ(ch.savedFacing, 0);
    EXPECT_EQ(!LastError().empty(), c.reported);
    if (c.reported) {
      char line[256];
      // The message names the position that was asked for, not the cell the character ended up in.
      std::snprintf(line, sizeof line,
                    TranslateText("エラー：キャラクター%dをマップ外[X%d Y%d](Map%d)に場所移動させようとしました"), 4,
                    c.x, c.y, 1);
      EXPECT_EQ(LastError().find(line), 0u) << LastError();
    }
  }
}

TEST_F(Characters, ScreenXRoundsUpAndWrapsOnAHorizontallyLoopingMap) {
  // A 30-tile map: one lap is 480 pixels, the screen 320; beyond 400 a
  // character is drawn one lap to the left.
  Map(30, 8);
  const struct {
    bool loop, wrap;
    int32_t fineX, scrollX, shake;
    int32_t screenX;
  } cases[] = {
      {false, false, 0, 0, 0, 8},
      {false, false, 3, 0, 0, 9},      // 0.75 pixel rounds up
      {false, false, -3, 0, 0, 8},     // -0.75 rounds up to 0
      {false, false, -40, 0, 0, -2},
      {false, false, 400, 80, 5, 93},
      {true, true, -400, 0, 0, 388},
      {true, false, -400, 0, 0, -92},
      {true, false, 1680, 0, 0, -52},  // 428 lies beyond 400
      {true, true, -4 * 480 * 1000 - 400, 0, 0, 388},
      {true, true, 1600, 0, 0, 408 - 480},
  };
  // The result is the fine position less the scroll, divided by four and rounded up, plus half a
  // tile and the shake: (400 - 80) / 4 + 8 + 5 = 93. With wrap, a far negative position is brought
  // into one lap: -100 + 480 + 8 = 388. Without it -92 stays, but the shift to the left beyond 400
  // still applies.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fineX << (c.loop ? " loop" : "") << (c.wrap ? " wrap" : ""));
    GameMap.loopX = c.loop;
    GameMap.displayX = c.scrollX;
    Game_Character ch;
    ch.fineX = c.fineX;
    ch.shakeOffsetX = c.shake;
    EXPECT_EQ(ch.GetScreenX(c.wrap), c.screenX);
  }
}

TEST_F(Characters, ScreenYAndSortYOnAVerticallyLoopingMap) {
  // A 20-tile-high map: one lap is 320 pixels.
  Map(10, 20);
  const struct {
    bool loop, wrap;
    int32_t fineY, scrollY, altitude;
    int32_t screenY, sortY;
  } cases[] = {
      {false, false, 0, 0, 0, 16, 16},
      {false, false, 40, 0, 6, 16 + 10 - 6, 26},
      {true, true, 4 * 330, 0, 0, 26, 26},
      {true, true, -4 * 50, 0, 0, 286, 286},
      {true, false, -4 * 50, 0, 0, 286, 286},
      {true, true, -64, 0, 0, 320, 320},  // 0 is not above the bound: one lap down
      {true, true, -4 * 320 * 500 - 200, 0, 0, 286, 286},
  };
  // The base is a full tile here: 330 + 16 = 346 lies past the 320-pixel lap and becomes 26.
  // Unlike the horizontal case, a negative row moves down one lap even without wrap: -50 + 16 +
  // 320 = 286.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fineY << (c.loop ? " loop" : ""));
    GameMap.loopY = c.loop;
    GameMap.displayY = c.scrollY;
    Game_Character ch;
    ch.fineY = c.fineY;
    ch.altitude = c.altitude;
    EXPECT_EQ(ch.GetScreenY(c.wrap), c.screenY);
    // Altitude raises the drawing but not the sort position, so a character at altitude 6 is drawn
    // at 20 and still sorted at 26.
    EXPECT_EQ(ch.GetSortY(), c.sortY);
  }
}

// The lift is (d * d - peak * peak) * 3 / 10, with d the distance of the count from the peak, and
// negative is up. Count 12 gives (16 - 64) * 3 / 10 = -14; at 0 and 16 the terms cancel and the
// character is on the ground.
TEST_F(Characters, JumpLiftsTheDrawingMostAtTheMiddle) {
  Game_Character ch;
  ch.jumpPeak = 8;
  const struct {
    int32_t count, lift;
  } cases[] = {{16, 0}, {12, (16 - 64) * 3 / 10}, {8, -64 * 3 / 10}, {0, 0}};
  for (const auto& c : cases) {
    ch.jumpCount = c.count;
    EXPECT_EQ(ch.GetScreenY(false), c.lift + kT) << c.count;
  }
}

TEST_F(Characters, OpacityFadeStartsFromTheCurrentValue) {
  Game_Character ch;
  ch.StartOpacityFade(200, 10);
  EXPECT_EQ(ch.fadeStart, 0);
  for (int i = 0; i < 5; ++i) ch.Update();
  EXPECT_EQ(ch.fadeRemaining, 5);
  // Five of ten frames have passed, so the value stands at 200 * 5 / 10 = 100. Starting the new
  // fade anywhere else would make the opacity jump.
  ch.StartOpacityFade(0, 4);  // halfway from 0 to 200
  EXPECT_EQ(ch.fadeStart, 100);
  EXPECT_EQ(ch.fadeTarget, 0);
  EXPECT_EQ(ch.fadeDuration, 4);
}

// The player stands below the event, so it turns from 8 to 2 and keeps 8 in savedFacing.
TEST_F(Characters, TurningToThePlayerAndBack) {
  Game_Character ev;
  ev.id = 1;
  Place(ev, 4, 4);
  Place(GamePlayer, 4, 8);
  ev.direction = 8;
  ev.TurnToPlayerForEvent();
  EXPECT_EQ(ev.direction, 2);
  EXPECT_TRUE(ev.IsTurnedToPlayer());
  ev.direction = 6;
  // If this second call saved the direction again, 6 would replace the stored 8 and the event
  // would be restored to the wrong side.
  ev.TurnToPlayerForEvent();  // once per start
  EXPECT_EQ(ev.savedFacing, 8);
  ev.RestoreDirectionAfterEvent();
  EXPECT_EQ(ev.direction, 8);
  EXPECT_FALSE(ev.IsTurnedToPlayer());
}

}  // namespace
}  // namespace map_test
