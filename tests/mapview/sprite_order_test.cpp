// The depth order: which list and bucket each character goes into and where
// the rows of level tiles fall between them.
#include <algorithm>
#include <vector>

#include "mapview_fixture.h"
#include "mapworld/sprite_order.h"
#include "mapworld/tile_map.h"

namespace mapview_test {
namespace {

class SpriteOrderTest : public MapViewTest {
 protected:
  // Every draw item of one frame, the end included.
  std::vector<int32_t> Walk(int32_t startPixel = 0) {
    order.Build();
    std::vector<int32_t> items;
    for (int guard = 0; guard < 100000; ++guard) {
      items.push_back(order.Next(startPixel));
      if (items.back() == SPRITE_ITEM_END) break;
    }
    return items;
  }
  // The party items, followers 5..1 then the player.
  static std::vector<int32_t> PartyItems() { return {-15, -14, -13, -12, -11, -10}; }
  static std::vector<int32_t> Join(std::vector<std::vector<int32_t>> parts) {
    std::vector<int32_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  Game_SpriteOrder order;
};

// A map 4 rows high on a 15-row screen: 5 x 8 + 16 buckets, one tile row
// after every eighth bucket of the solid list, from row -2 (none) up.
const std::vector<int32_t> kTileRows = {-1003, -1004, -1005, -1006};

struct PartyCase {
  const char* name;
  uint8_t through, onTop;
  int32_t partyY;  // half-tile row of the party
  std::vector<int32_t> expected;
};

TEST_F(SpriteOrderTest, ListsBucketsAndLevelTileRows) {
  const std::vector<PartyCase> cases = {
      // Through events first, then the solid list with the level rows, then
      // the always-on-top list.
      {"solid party", 0, 0, 4,
       Join({{1, -998, 3, -1000, 0, -1001}, PartyItems(), {-1002}, kTileRows, {2, -1}})},
      {"through party goes with the through events", 1, 0, 4,
       Join({{1}, PartyItems(), {-998, 3, -1000, 0, -1001, -1002}, kTileRows, {2, -1}})},
      {"always-on-top party", 0, 1, 4,
       Join({{1, -998, 3, -1000, 0, -1001, -1002}, kTileRows, {2}, PartyItems(), {-1}})},
      {"on top in the same bucket: before the events", 0, 1, 0,
       Join({{1, -998, 3, -1000, 0, -1001, -1002}, kTileRows, PartyItems(), {2, -1}})},
  };
  Map(20, 4);
  Event(4, 2);             // 0: solid, ground line 64 (bucket 16)
  Event(6, 2, "through");  // 1
  Event(8, 0, "top");      // 2: ground line 32 (bucket 8)
  Event(2, 0);             // 3: solid on row 0
  for (const PartyCase& c : cases) {
    SCOPED_TRACE(c.name);
    GamePlayer.through = c.through;
    GamePlayer.alwaysOnTop = c.onTop;
    Party(10, c.partyY);
    EXPECT_EQ(Walk(), c.expected);
  }
}

TEST_F(SpriteOrderTest, BucketsOfTheMap) {
  struct Case {
    int32_t t, mapRows;
    int32_t bucketHeight, perTile, buckets;
  };
  const std::vector<Case> cases = {
      {16, 40, 2, 8, 41 * 8},       // taller than the 30-row screen
      {16, 30, 2, 8, 31 * 8 + 16},  // no taller: 2B more
      {32, 15, 4, 8, 16 * 8 + 16},
      {40, 100, 5, 8, 101 * 8},
      {48, 9, 4, 12, 10 * 12 + 24},
      {32, 0, 4, 8, 8 + 16},  // a map without rows still has its buckets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    ChipSize = c.t;
    Map(10, c.mapRows);
    order.Build();
    EXPECT_EQ(order.bucketHeight, c.bucketHeight);
    EXPECT_EQ(order.BucketsPerTile(), c.perTile);
    EXPECT_EQ(order.MapBuckets(), c.buckets);
  }
}

TEST_F(SpriteOrderTest, CharactersAboveTheScreenTop) {
  // Scrolled down 36 pixels: a character on row 0 has its ground line at -4,
  // one bucket above the screen.
  Map(20, 20);
  GameMap.displayY = 36 * 4;
  Event(2, 0);
  Party(2, 0);
  const std::vector<int32_t> items = Walk(36);
  EXPECT_EQ(std::count(items.begin(), items.end(), 0), 0) << "the event is not drawn";
  EXPECT_EQ(std::count(items.begin(), items.end(), -10), 1) << "the player counts as bucket 0";
  EXPECT_EQ(std::count(items.begin(), items.end(), -15), 1) << "so do the followers";
  // One row lower the event is drawn.
  GameMap.events[0].y = 1;
  Game_Character& e = GameMap.events[0];
  e.fineY = e.TargetFineY();
  const std::vector<int32_t> lower = Walk(36);
  EXPECT_EQ(std::count(lower.begin(), lower.end(), 0), 1);
}

TEST_F(SpriteOrderTest, FirstLevelRowFollowsBucketEight) {
  Map(20, 20);
  Event(2, 0);  // ground line 32: bucket 8
  Party(2, 6);
  const std::vector<int32_t> items = Walk();
  const auto event = std::find(items.begin(), items.end(), 0);
  ASSERT_NE(event, items.end());
  EXPECT_EQ(*(event + 1), -1000) << "row 0 right after the bucket holding ground lines 32 to 35";
}

TEST_F(SpriteOrderTest, LoopingMapWrapsTheRowsAboveIntoTheMap) {
  Map(20, 20);
  GameMap.loopY = 1;
  const std::vector<int32_t> items = Walk();
  // The bucket before row 0 stands for the map's last row, not for none.
  EXPECT_EQ(std::count(items.begin(), items.end(), -998), 0);
  const auto firstRow = std::find_if(items.begin(), items.end(), [](int32_t d) { return d <= -20; });
  ASSERT_NE(firstRow, items.end());
  EXPECT_EQ(*firstRow, -1019);
}

TEST_F(SpriteOrderTest, FarZoomAndHugeMapsStayBounded) {
  struct Case {
    const char* name;
    int32_t zoom, firstRow, mapRows, tileMode;
  };
  const std::vector<Case> cases = {
      {"zoomed far out", 1, -1000000, 20, 0},
      {"a huge map", 100, -1, 1 << 30, 0},
      {"image-list mode at zoom 0", 0, -5, 20, 1},
      {"negative zoom", -100, -1, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map(4, 4);
    GameMap.height = c.mapRows;  // the size alone; no layer is read
    GameMap.zoom = c.zoom;
    GameScreen.zoomExpansion = 1;
    GameScreen.tileDrawMode = c.tileMode;
    GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_ROW] = c.firstRow;
    Event(0, 0);
    Party(0, 0);
    const std::vector<int32_t> items = Walk();
    EXPECT_EQ(items.back(), SPRITE_ITEM_END);
    EXPECT_LE(order.used, order.WalkLimit());
    EXPECT_LE(GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_ROW], -1);
  }
}

}  // namespace
}  // namespace mapview_test
