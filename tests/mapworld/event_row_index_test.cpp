// The map's event row index: after any sequence of moves, teleports, wraps,
// loads and changes of the event list, a step test sees exactly the events
// that stand where it looks, and the moves a frame makes keep the index
// without rebuilding it.
#include "mapworld/map_fixture.h"

#include <random>
#include <set>

#include "gamedata/save_data_buffer.h"
#include "support/save_section_bytes.h"

namespace map_test {
namespace {

using EventRowIndexTest = MapWorldTest;

constexpr int32_t kRowIndexDirections[8] = {1, 2, 3, 4, 6, 7, 8, 9};

// A number from 0 to n - 1.
int32_t Below(std::mt19937& random, int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); }
size_t AnySlot(std::mt19937& random) { return random() % GameMap.events.size(); }
Game_Event& AnyEvent(std::mt19937& random) { return GameMap.events[AnySlot(random)]; }

// Every event is filed under its own row and under no other, looking at
// every row from `lo` to `hi` (a span holding every row an event stood in).
void ExpectRowsMatchTheList(int32_t lo, int32_t hi) {
  std::set<uint32_t> filed;
  for (int32_t row = lo; row <= hi; ++row)
    for (uint32_t slot : GameMap.EventsInRow(row)) {
      ASSERT_LT(slot, GameMap.events.size()) << "row " << row;
      EXPECT_EQ(int32_t{GameMap.events[slot].y}, row) << "event at " << slot;
      EXPECT_TRUE(filed.insert(slot).second) << "event at " << slot << " filed twice";
    }
  EXPECT_EQ(filed.size(), GameMap.events.size());
}

void StepsUp(Game_Event& e, int steps) {
  for (int i = 0; i < steps; ++i) e.StepUp(false);
}

// Blocked from stepping toward d from where it stands.
bool BlockedToward(const Game_Character& c, int32_t d) { return !c.CanStep(c.x, c.y, d); }

TEST_F(EventRowIndexTest, RandomMovesTeleportsAndListChangesKeepEveryEventInItsRow) {
  Map(10, 8);  // 20 x 16 cells
  GameMap.loopX = GameMap.loopY = 1;
  std::mt19937 random(7);
  for (int32_t i = 0; i < 40; ++i) Event(i, Below(random, 20), Below(random, 16));
  Place(GamePlayer, 10, 8);
  GameMap.EventsInRow(0);  // built once from the list
  // Moves of a frame, each through the one position write: never a rebuild.
  using Random = std::mt19937;
  const struct {
    const char* what;
    void (*run)(Game_Event& e, Random& r);
  } tracked[] = {
      {"step", [](Game_Event& e, Random& r) { e.StepInDirection(kRowIndexDirections[Below(r, 8)], false); }},
      {"jump", [](Game_Event& e, Random& r) { e.Jump(Below(r, 5) - 2, Below(r, 5) - 2); }},
      {"teleport", [](Game_Event& e, Random& r) { e.MoveTo(Below(r, 20), Below(r, 16), 1); }},
      {"script sets y", [](Game_Event& e, Random& r) { e.WriteInfoField(3, Below(r, 16)); }},
      {"script sets tile y", [](Game_Event& e, Random& r) { e.WriteInfoField(1, Below(r, 8)); }},
      {"pixel move", [](Game_Event& e, Random& r) { e.MoveByPixels(Below(r, 41) - 20, Below(r, 41) - 20); }},
      {"frame (slide and wrap)", [](Game_Event& e, Random&) { e.Update(); }},
      {"player step",
       [](Game_Event&, Random& r) { GamePlayer.StepInDirection(kRowIndexDirections[Below(r, 8)], false); }},
  };
  // Changes no move announces: the index must notice them itself.
  const struct {
    const char* what;
    void (*run)(Random& r, std::vector<Game_Event>& spare);
  } untracked[] = {
      {"plain row write", [](Random& r, std::vector<Game_Event>&) { AnyEvent(r).y = Below(r, 16); }},
      {"event erased from the list",
       [](Random& r, std::vector<Game_Event>&) { GameMap.events.erase(GameMap.events.begin() + AnySlot(r)); }},
      {"event copied into the list",
       [](Random& r, std::vector<Game_Event>&) { GameMap.events.push_back(Game_Event(AnyEvent(r))); }},
      {"two events swap places in the list",
       [](Random& r, std::vector<Game_Event>&) { std::swap(AnyEvent(r), AnyEvent(r)); }},
      {"the list swapped for another",
       [](Random& r, std::vector<Game_Event>& spare) {
         spare = GameMap.events;
         for (Game_Event& e : spare) e.y = Below(r, 16);
         GameMap.EventsInRow(0);  // current for the list it replaces
         GameMap.events.swap(spare);  // touches no event; the old list lives on
       }},
  };
  std::vector<Game_Event> spare;
  for (int round = 0; round < 600; ++round) {
    if (round % 10 == 9) {
      const auto& change = untracked[random() % std::size(untracked)];
      SCOPED_TRACE(change.what);
      change.run(random, spare);
    } else {
      const auto& move = tracked[random() % std::size(tracked)];
      SCOPED_TRACE(move.what);
      const uint64_t stamp = UntrackedRowWrites;
      move.run(AnyEvent(random), random);
      EXPECT_EQ(UntrackedRowWrites, stamp) << "round " << round;
    }
    ExpectRowsMatchTheList(-4, 20);
    if (HasFailure()) return;
  }
}

TEST_F(EventRowIndexTest, AStepTestSeesEveryEventWhereItStandsNow) {
  Game_Character walker;
  walker.id = 50;
  walker.SetGraphic("w.png");
  Place(walker, 4, 4);
  const struct {
    const char* what;
    void (*move)(Game_Event& e);  // e starts at (4, 8), out of the walker's way
    bool blocksDown;
  } cases[] = {
      {"a plain write of its row", [](Game_Event& e) { e.y = 5; }, true},
      {"stepped up into the row below the walker", [](Game_Event& e) { StepsUp(e, 3); }, true},
      {"stepped up, then away again", [](Game_Event& e) { StepsUp(e, 3); e.StepDown(false); }, false},
      {"teleported next to the walker", [](Game_Event& e) { e.MoveTo(5, 5, 1); }, true},
      {"teleported by tile", [](Game_Event& e) { e.MoveTo(2, 2, 0); }, false},
      {"placed by a script", [](Game_Event& e) { e.WriteInfoField(3, 5); }, true},
      {"jumped into the way", [](Game_Event& e) { e.Jump(0, -3); }, true},
      {"pixels up a few cells", [](Game_Event& e) { e.MoveByPixels(0, -3 * kT / 2); }, true},
      {"page gone: through", [](Game_Event& e) { e.MoveTo(4, 5, 1); e.through = 1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.events.clear();
    Event(1, 0, 0);
    Event(2, 4, 8);
    GameMap.EventsInRow(0);  // built with the event out of the way
    c.move(GameMap.events[1]);
    EXPECT_EQ(BlockedToward(walker, 2), c.blocksDown);
  }
}

TEST_F(EventRowIndexTest, TwoEventsOnOneCellAndEventsLeavingTheList) {
  Game_Character walker;
  walker.id = 50;
  Place(walker, 4, 4);
  Event(1, 4, 5);
  Event(2, 4, 5);
  Event(3, 10, 10);
  EXPECT_TRUE(BlockedToward(walker, 2));
  GameMap.events[0].StepDown(false);
  EXPECT_TRUE(BlockedToward(walker, 2)) << "the second event still stands there";
  GameMap.events[1].StepRight(false);
  GameMap.events[1].StepRight(false);
  EXPECT_FALSE(BlockedToward(walker, 2));
  // An event erased from the list: the ones after it move up a place.
  GameMap.events[2].MoveTo(4, 5, 1);
  EXPECT_TRUE(BlockedToward(walker, 2));
  GameMap.events.erase(GameMap.events.begin());
  EXPECT_TRUE(BlockedToward(walker, 2));
  GameMap.events.pop_back();
  EXPECT_FALSE(BlockedToward(walker, 2));
  // An event made at run time, then the list moved to new storage.
  Event(4, 5, 5);
  EXPECT_TRUE(BlockedToward(walker, 2));
  GameMap.events.reserve(GameMap.events.capacity() * 4 + 8);
  GameMap.events[1].StepDown(false);
  EXPECT_FALSE(BlockedToward(walker, 2));
}

TEST_F(EventRowIndexTest, WrapsAtTheLoopingMapsEdgesRefileTheEvent) {
  Map(10, 8);  // 20 x 16 cells
  GameMap.loopX = GameMap.loopY = 1;
  Place(GamePlayer, 10, 8);
  Game_Character above, below;  // placed first: a plain write makes the index rebuild
  above.id = 50;
  below.id = 51;
  Place(above, 1, 1);
  Place(below, 19, 13);
  Event(1, 19, 15);
  Game_Event& e = GameMap.events[0];
  e.moveSpeed = 6;
  ASSERT_TRUE(e.StepDown(false));
  ASSERT_TRUE(e.StepRight(false));
  for (int frame = 0; frame < 40 && (e.y != 0 || e.x != 0); ++frame) e.Update();
  ASSERT_EQ(e.x, 0);
  ASSERT_EQ(int32_t{e.y}, 0);
  EXPECT_TRUE(BlockedToward(above, 8)) << "the wrapped event stands in row 0";
  EXPECT_FALSE(BlockedToward(below, 2)) << "and no longer in row 15";
  // The player wraps through the same write.
  Place(GamePlayer, 0, 0);
  const uint64_t stamp = UntrackedRowWrites;
  GamePlayer.StepUp(false);
  EXPECT_EQ(UntrackedRowWrites, stamp);
  ExpectRowsMatchTheList(-2, 18);
}

TEST_F(EventRowIndexTest, AMapRecordMovedInBringsItsEventsRowsAsTheyStandNow) {
  Game_Character walker, aside;  // placed first: a plain write makes every index rebuild
  walker.id = 50;
  aside.id = 51;
  Place(walker, 4, 4);
  Place(aside, 10, 4);
  Game_Map other = GameMap;  // the same floor
  other.events.emplace_back();
  other.events[0].id = 1;
  other.events[0].through = 0;
  other.events[0].SetGraphic("chara.png");
  other.EventsInRow(0);  // its own index, built before the event moves
  other.events[0].MoveTo(4, 5, 1);
  GameMap = std::move(other);
  EXPECT_TRUE(BlockedToward(walker, 2));
  EXPECT_FALSE(BlockedToward(aside, 2));
}

TEST_F(EventRowIndexTest, ALoadBringsTheSavedRows) {
  for (int32_t i = 0; i < 4; ++i) Event(i, 2 * i, 5);
  const std::vector<uint8_t> bytes = SaveSectionBytes(GameMap);
  Game_Character walker, aside;
  walker.id = 50;
  aside.id = 51;
  Place(walker, 4, 4);
  Place(aside, 12, 4);
  ASSERT_TRUE(BlockedToward(walker, 2));
  for (Game_Event& e : GameMap.events) e.MoveTo(e.x, 12, 1);
  ASSERT_FALSE(BlockedToward(walker, 2));
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  ASSERT_TRUE(GameMap.ReadSave(b, false));
  EXPECT_TRUE(BlockedToward(walker, 2));
  EXPECT_FALSE(BlockedToward(aside, 2));
  ExpectRowsMatchTheList(0, 16);
}

}  // namespace
}  // namespace map_test
