// The player: steps by the keys under the permissions, the action key in
// front and across a counter, touch triggers on arrival, and followers that
// repeat the steps after gathering.
#include "mapworld/map_fixture.h"

#include <vector>

#include "shellstate/game_input.h"

namespace map_test {
namespace {

class Player : public MapWorldTest {
 protected:
  void SetUp() override {
    MapWorldTest::SetUp();
    Map(20, 20);
    Place(GamePlayer, 10, 10);
    GamePlayer.stepSize = 1;
  }
  static void Keys(int d8, int d4, bool down = true, bool left = true, bool right = true, bool up = true) {
    GameInput.direction8 = d8;
    GameInput.direction4 = d4;
    // What the player's own control may use (the input command sets these).
    GameInput.playerDownEnabled = down;
    GameInput.playerLeftEnabled = left;
    GameInput.playerRightEnabled = right;
    GameInput.playerUpEnabled = up;
  }
  // A map event with trigger `trigger` at (x, y) holding one command; solid and shown when `solid`.
  Game_Event& Trigger(int32_t id, int32_t x, int32_t y, int trigger, bool solid) {
    Data_MapEvent r;
    r.id = id;
    r.pages[0].condition.trigger = static_cast<uint8_t>(trigger);
    r.pages[0].movement.MutableRoute().options = solid ? 0 : 8;
    if (solid) r.pages[0].graphicFile = "chara.png";
    r.pages[0].commands.clear();
    r.pages[0].commands.push_back(Cmd(121, {VARID_NORMAL_BASE, 1, 0, 0}));
    r.pages[0].commands.push_back(Cmd(CMD_END_OF_LIST, {}));
    GameMap.events.emplace_back(1, r);
    Game_Event& e = GameMap.events.back();
    Place(e, x, y);
    e.startRequest = 0;
    return e;
  }
  static void WalkUntilStill() {
    for (int i = 0; i < 100 && GamePlayer.IsMoving(); ++i) GamePlayer.Update(false, true);
  }
};

TEST_F(Player, KeysStepByDirectionPermissionsAndDirectionCount) {
  const struct {
    int moveDirections, d8, d4;
    bool down, left, right, up;
    int32_t dx, dy;
  } cases[] = {
      {8, 2, 2, true, true, true, true, 0, 1},    {8, 4, 4, true, true, true, true, -1, 0},
      {8, 9, 8, true, true, true, true, 1, -1},   {8, 1, 2, true, true, true, true, -1, 1},
      {8, 1, 2, true, false, true, true, 0, 1},   // diagonal with only down: a step down
      {8, 1, 2, false, true, true, true, -1, 0},  // only left: a step left
      {8, 3, 2, false, true, false, true, 0, 0},  // neither part permitted
      {8, 6, 6, true, true, false, true, 0, 0},   {8, 5, 0, true, true, true, true, 0, 0},
      {4, 9, 8, true, true, true, true, 0, -1},   // four directions take the four-way code
      {4, 9, 8, true, true, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    SetByte(GIB_MoveDirections, c.moveDirections);
    Place(GamePlayer, 10, 10);
    Keys(c.d8, c.d4, c.down, c.left, c.right, c.up);
    GamePlayer.Update(true, false);
    EXPECT_EQ(GamePlayer.x - 10, c.dx) << c.moveDirections << " dirs, key " << c.d8 << "/" << c.d4;
    EXPECT_EQ(GamePlayer.y - 10, c.dy) << c.moveDirections << " dirs, key " << c.d8 << "/" << c.d4;
  }
}

TEST_F(Player, ATouchEventStartsOnArrivalNotWhileSliding) {
  Game_Event& e = Trigger(0, 10, 11, 3, false);
  Keys(2, 2);
  GamePlayer.Update(true, true);
  Keys(0, 0);
  EXPECT_EQ(GamePlayer.y, 11);
  EXPECT_EQ(GameMap.events[0].startRequest, 0);  // still sliding
  int frames = 0;
  while (GamePlayer.IsMoving() && frames < 100) {
    GamePlayer.Update(true, true);
    ++frames;
  }
  EXPECT_EQ(GameMap.events[0].startRequest, 1);
  GameMap.events[0].startRequest = 0;
  GamePlayer.Update(true, true);  // standing still: kind 3 does not start again
  EXPECT_EQ(GameMap.events[0].startRequest, 0);
  (void)e;
}

TEST_F(Player, ActionKeyInFrontAndAcrossACounter) {
  const struct {
    const char* what;
    int32_t ex, ey;
    bool counter;
    bool starts;
  } cases[] = {
      {"in front", 10, 8, false, true},
      {"two beyond, no counter", 10, 6, false, false},
      {"two beyond a counter", 10, 6, true, true},
      {"beside", 12, 10, false, false},
  };
  for (const auto& c : cases) {
    Map(20, 20);
    GameMap.events.clear();
    Place(GamePlayer, 10, 10);
    GamePlayer.direction = 8;
    if (c.counter) Tile(0, 5, 4, TILE_COUNTER);  // the cell in front (10, 8) lies in tile (5, 4)
    Trigger(0, c.ex, c.ey, 0, true);
    GamePlayer.stepSize = 2;
    GamePlayer.CheckTriggersInFront(1);
    EXPECT_EQ(GameMap.events[0].startRequest != 0, c.starts) << c.what;
  }
}

TEST_F(Player, FacingUpWithTwoRowsTheActionKeyLooksTwoHalfTilesUp) {
  // The player at (10, 10) faces up; the event stands two rows up.
  const struct {
    bool twoRow;
    int32_t stepSize;
    bool starts;
  } cases[] = {
      {true, 1, true},    // two half tiles up whatever the step size
      {true, 2, true},
      {false, 1, false},  // one half tile up: row 9, the event is not on it
      {false, 2, true},
  };
  for (const auto& c : cases) {
    GameMap.events.clear();
    Place(GamePlayer, 10, 10);
    GamePlayer.direction = 8;
    GamePlayer.twoRowCollision = c.twoRow;
    GamePlayer.stepSize = c.stepSize;
    Trigger(0, 10, 8, 0, true);
    EXPECT_EQ(GamePlayer.CheckTriggersInFront(1), c.starts) << "two rows " << c.twoRow << ", step " << c.stepSize;
  }
}

TEST_F(Player, CrossingTheEdgeOfALoopingMapKeepsTheView) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "camera locked" : "camera following");
    Map(10, 8);
    GameMap.loopX = 1;
    GameScreen.scrollLocked = locked;
    Place(GamePlayer, 18, 4);
    GameMap.CenterScrollOn(18, 4);
    const int32_t screenX = GamePlayer.GetScreenX(true);
    std::vector<int32_t> cells;
    for (int frame = 0; frame < 24; ++frame) {
      Keys(6, 6);
      GamePlayer.Update(true, true);
      if (cells.empty() || cells.back() != GamePlayer.x) cells.push_back(GamePlayer.x);
      if (!locked) {
        EXPECT_EQ(GamePlayer.GetScreenX(true), screenX) << "frame " << frame;
      }
      // The cell is wrapped once the slide has reached it, never while it slides.
      if (!GamePlayer.IsMoving()) {
        EXPECT_GE(GamePlayer.x, 0);
        EXPECT_LT(GamePlayer.x, 20);
      }
    }
    // Cell 20 is 0 again: reached, it wraps, and the next step goes on to 1.
    EXPECT_EQ(cells, (std::vector<int32_t>{19, 20, 0, 1, 2, 3, 4}));
  }
  GameScreen.scrollLocked = 0;
}

TEST_F(Player, FollowersRepeatStepsAfterGatheringWithTheSpacing) {
  GameScreen.followersShown = 1;
  GameScreen.followerSpacing = 2;
  GamePlayer.GatherFollowers();
  ASSERT_EQ(GamePlayer.stepHistory.size(), 100u);
  for (const Game_Character& f : GamePlayer.followers) {
    EXPECT_EQ(f.x, 10);
    EXPECT_EQ(f.y, 10);
  }
  // Four steps right: follower 0 waits two, follower 1 four.
  for (int i = 0; i < 4; ++i) {
    Keys(6, 6);
    GamePlayer.Update(true, true);
    Keys(0, 0);
    WalkUntilStill();
  }
  EXPECT_EQ(GamePlayer.x, 14);
  EXPECT_EQ(GamePlayer.followers[0].x, 12);
  EXPECT_EQ(GamePlayer.followers[1].x, 10);
  EXPECT_EQ(GamePlayer.stepHistory.size(), 100u);  // the history keeps its length
  // A shadow list shorter than the followers and an empty history are safe.
  GameScreen.followerShadows.clear();
  GamePlayer.stepHistory.clear();
  GamePlayer.stepped = 1;
  GamePlayer.UpdateFollowers();
  EXPECT_EQ(GamePlayer.followers[4].contactRange[0], static_cast<uint8_t>(GameScreen.heroShadow & 0xFF));
}

TEST_F(Player, PartyLookupsFollowTheFollowerList) {
  EXPECT_EQ(GamePlayer.PartyMember(0), &GamePlayer);
  EXPECT_EQ(GamePlayer.PartyMember(5), &GamePlayer.followers[4]);
  GamePlayer.followers.resize(2);  // as a save may leave it
  EXPECT_EQ(GamePlayer.PartyMember(3), nullptr);
  EXPECT_EQ(GamePlayer.PartyMember(-1), nullptr);
  GamePlayer.UpdateFollowers();
}

}  // namespace
}  // namespace map_test

namespace map_test {
namespace {

TEST_F(Player, InformationFieldsReadAndWriteWithLimits) {
  const struct {
    int field;
    int32_t write;
    int32_t readBack;
  } cases[] = {
      {0, 7, 7},   {1, -3, -3}, {2, 9, 9},  {3, 11, 11}, {4, 40, 40}, {5, 300, 300 & 0xFF},
      {6, 9, 8},   // no eight-direction chip: odd directions from 7 on become 8
      {6, 3, 2},   {6, 0, 2},   // clamped to 1, odd: 2
      {0, INT32_MAX, INT32_MAX / (2 * kT) / 2},  // the cell keeps its fine position inside int32
  };
  GamePlayer.eightDirectionChip = 0;
  for (const auto& c : cases) {
    GamePlayer.WriteInfoField(c.field, c.write);
    int32_t v = 0;
    ASSERT_TRUE(GamePlayer.ReadInfoField(c.field, v));
    EXPECT_EQ(v, c.readBack) << "field " << c.field << " = " << c.write;
  }
  EXPECT_EQ(GameScreen.heroShadow, 300);
  GamePlayer.WriteInfoField(2, INT32_MIN);
  EXPECT_EQ(GamePlayer.x, -(INT32_MAX / (2 * kT)));
}

}  // namespace
}  // namespace map_test
