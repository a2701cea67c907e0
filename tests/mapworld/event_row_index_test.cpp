// The map's event index: after any sequence of moves, teleports, wraps,
// loads and changes of the event list, a step test and the occupancy query
// see exactly the events that stand where they look, a lookup by id finds
// the first event in list order with that id, and the moves a frame makes
// keep the index without rebuilding it.
#include "mapworld/map_fixture.h"

#include <algorithm>
#include <random>
#include <set>

#include "gamedata/save_data_buffer.h"
#include "mapworld/map_math.h"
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

// ---- lookups by id and the occupancy query ----

// What a search of the list from the front finds.
const Game_Event* FirstInListWithId(int32_t id) {
  for (const Game_Event& e : GameMap.events)
    if (e.id == id) return &e;
  return nullptr;
}

// The occupancy rule asked of every event in the list.
bool NoEventOccupies(int32_t cx, int32_t cy) {
  const int64_t n = 2LL * GameMap.GetWidth();
  for (const Game_Event& e : GameMap.events) {
    if (e.through || !e.ShowsGraphic()) continue;
    bool column = e.x == cx || e.x == cx - 1LL;
    if (GameMap.loopX && n > 0)
      column = column || WrapIndex(e.x, n) == WrapIndex(cx, n) || WrapIndex(e.x, n) == WrapIndex(cx - 1LL, n);
    if (column && (e.y == cy || (e.twoRowCollision && e.y == cy - 1LL))) return false;
  }
  return true;
}

// Every lookup by ids -3..13 and the occupancy of every cell in and around
// the 20 x 16 cell map answer what the list answers; every event's
// character id is its own.
void ExpectLookupsMatchTheList() {
  for (int32_t id = -3; id <= 13; ++id) {
    EXPECT_EQ(GameMap.EventById(id), FirstInListWithId(id)) << "id " << id;
    EXPECT_EQ(GameMap.FindEvent(id), FirstInListWithId(id)) << "id " << id;
  }
  for (int32_t cy = -3; cy <= 18; ++cy)
    for (int32_t cx = -3; cx <= 22; ++cx)
      ASSERT_EQ(IsCellFreeOfEvents(cx, cy), NoEventOccupies(cx, cy)) << "cell " << cx << ", " << cy;
  for (const Game_Event& e : GameMap.events) ASSERT_EQ(GameMap.CharacterIdOf(&e), e.id);
}

TEST_F(EventRowIndexTest, LookupsByIdAndOccupancyFollowEveryChangeOfTheList) {
  Map(10, 8);  // 20 x 16 cells
  std::mt19937 random(11);
  // Ids repeat and come in no order; some events are through, some show
  // nothing, some have two-row collision.
  for (int32_t i = 0; i < 30; ++i) {
    Game_Event& e = Event(Below(random, 12), Below(random, 20), Below(random, 16));
    e.through = Below(random, 5) == 0;
    if (Below(random, 5) == 0) e.SetGraphic("");
    e.twoRowCollision = Below(random, 3) == 0;
  }
  Place(GamePlayer, 10, 8);
  const std::vector<uint8_t> saved = SaveSectionBytes(GameMap);
  Game_Character outsider;
  outsider.id = 3;
  using Random = std::mt19937;
  const struct {
    const char* what;
    void (*run)(Random& r);
  } changes[] = {
      {"step", [](Random& r) { AnyEvent(r).StepInDirection(kRowIndexDirections[Below(r, 8)], false); }},
      {"teleport", [](Random& r) { AnyEvent(r).MoveTo(Below(r, 22) - 1, Below(r, 18) - 1, 1); }},
      {"script sets y", [](Random& r) { AnyEvent(r).WriteInfoField(3, Below(r, 16)); }},
      {"jump", [](Random& r) { AnyEvent(r).Jump(Below(r, 5) - 2, Below(r, 5) - 2); }},
      {"plain id write", [](Random& r) { AnyEvent(r).id = Below(r, 12); }},
      {"id copied from another event", [](Random& r) { AnyEvent(r).id = AnyEvent(r).id; }},
      {"plain row write", [](Random& r) { AnyEvent(r).y = Below(r, 16); }},
      {"graphic, through and two rows change",
       [](Random& r) {
         Game_Event& e = AnyEvent(r);
         e.SetGraphic(Below(r, 2) ? "" : "chara.png");
         e.through = Below(r, 2) == 0;
         e.twoRowCollision = Below(r, 2) == 0;
       }},
      {"event erased from the list",
       [](Random& r) {
         if (GameMap.events.size() > 2) GameMap.events.erase(GameMap.events.begin() + AnySlot(r));
       }},
      {"event copied into the middle of the list",
       [](Random& r) {
         const Game_Event copy = AnyEvent(r);
         GameMap.events.insert(GameMap.events.begin() + AnySlot(r), copy);
       }},
      {"two events swap places", [](Random& r) { std::swap(AnyEvent(r), AnyEvent(r)); }},
      {"list sorted by id",
       [](Random&) {
         std::stable_sort(GameMap.events.begin(), GameMap.events.end(),
                          [](const Game_Event& a, const Game_Event& b) { return a.id < b.id; });
       }},
      {"list swapped for one with other ids",
       [](Random& r) {
         std::vector<Game_Event> other = GameMap.events;
         for (Game_Event& e : other) e.id = Below(r, 12);
         GameMap.events.swap(other);
       }},
      {"horizontal loop switched", [](Random&) { GameMap.loopX = !GameMap.loopX; }},
  };
  for (int round = 0; round < 400; ++round) {
    if (round % 25 == 24) {
      SCOPED_TRACE("save loaded");
      SaveDataBuffer b;
      b.BeginRead(saved.data(), static_cast<int32_t>(saved.size()), true, SAVE_DATA_VERSION);
      ASSERT_TRUE(GameMap.ReadSave(b, false));
    } else {
      const auto& change = changes[random() % std::size(changes)];
      SCOPED_TRACE(change.what);
      change.run(random);
    }
    ExpectLookupsMatchTheList();
    EXPECT_EQ(GameMap.CharacterIdOf(&outsider), -1000);
    if (HasFailure()) return;
  }
}

TEST_F(EventRowIndexTest, TheFirstEventInListOrderAnswersForAnId) {
  for (int32_t id : {5, 2, 9, 2}) Event(id, 2 * id, 4);
  const std::vector<Game_Event>& list = GameMap.events;
  EXPECT_EQ(GameMap.FindEvent(2), &list[1]);
  EXPECT_EQ(GameMap.FindEvent(3), nullptr);
  GameMap.events[1].StepDown(false);  // a move changes nothing
  EXPECT_EQ(GameMap.FindEvent(2), &list[1]);
  GameMap.events[1].id = 7;  // the later one now answers, and the first for 7
  EXPECT_EQ(GameMap.FindEvent(2), &list[3]);
  EXPECT_EQ(GameMap.FindEvent(7), &list[1]);
  GameMap.events[0].id = 2;
  EXPECT_EQ(GameMap.FindEvent(2), &list[0]);
  EXPECT_EQ(GameMap.FindEvent(5), nullptr);
  GameMap.events.erase(GameMap.events.begin());
  EXPECT_EQ(GameMap.FindEvent(2), &list[2]);
  EXPECT_EQ(GameMap.FindEvent(7), &list[0]);
  EXPECT_EQ(GameMap.FindEvent(9), &list[1]);
}

TEST_F(EventRowIndexTest, ALoadBringsTheSavedIdsIntoTheSameList) {
  // Rows and the list's storage and length stay as they were: only the ids change.
  for (int32_t id : {4, 1, 3}) Event(id, 2 * id, 6);
  const std::vector<uint8_t> bytes = SaveSectionBytes(GameMap);
  for (Game_Event& e : GameMap.events) e.id = e.id + 10;
  ASSERT_EQ(GameMap.FindEvent(14), &GameMap.events[0]);
  ASSERT_EQ(GameMap.FindEvent(4), nullptr);
  const Game_Event* storage = GameMap.events.data();
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  ASSERT_TRUE(GameMap.ReadSave(b, false));
  ASSERT_EQ(GameMap.events.data(), storage);
  EXPECT_EQ(GameMap.FindEvent(4), &GameMap.events[0]);
  EXPECT_EQ(GameMap.FindEvent(1), &GameMap.events[1]);
  EXPECT_EQ(GameMap.FindEvent(3), &GameMap.events[2]);
  EXPECT_EQ(GameMap.FindEvent(14), nullptr);
}

TEST_F(EventRowIndexTest, OccupancyFollowsMovesTeleportsAndTheLoop) {
  Map(10, 8);  // 20 x 16 cells
  Game_Event& e = Event(1, 6, 6);
  e.twoRowCollision = 1;
  const struct {
    const char* what;
    void (*move)(Game_Event& e);
    int32_t cx, cy;
    bool free;
  } cases[] = {
      {"where it stands", [](Game_Event&) {}, 6, 6, false},
      {"the column to its right", [](Game_Event&) {}, 7, 6, false},
      {"two rows: the row below", [](Game_Event&) {}, 6, 7, false},
      {"stepped down: its old row", [](Game_Event& ev) { ev.StepDown(false); }, 6, 6, true},
      {"stepped down: the row below its new one", [](Game_Event& ev) { ev.StepDown(false); }, 6, 8, false},
      {"teleported: where it was", [](Game_Event& ev) { ev.MoveTo(15, 3, 1); }, 6, 6, true},
      {"teleported: where it is", [](Game_Event& ev) { ev.MoveTo(15, 3, 1); }, 16, 4, false},
      {"placed by a script", [](Game_Event& ev) { ev.WriteInfoField(3, 12); }, 6, 12, false},
      {"at the right edge of a looping map, seen from column 0",
       [](Game_Event& ev) {
         GameMap.loopX = 1;
         ev.MoveTo(19, 6, 1);
       },
       0, 6, false},
      {"the same without the loop",
       [](Game_Event& ev) {
         GameMap.loopX = 0;
         ev.MoveTo(19, 6, 1);
       },
       0, 6, true},
      {"rows do not wrap", [](Game_Event& ev) { GameMap.loopY = 1; ev.MoveTo(6, 15, 1); }, 6, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e.MoveTo(6, 6, 1);
    GameMap.loopX = GameMap.loopY = 0;
    IsCellFreeOfEvents(0, 0);  // the index built before the move
    c.move(e);
    EXPECT_EQ(IsCellFreeOfEvents(c.cx, c.cy), c.free);
    EXPECT_EQ(NoEventOccupies(c.cx, c.cy), c.free) << "the rule itself";
  }
}

}  // namespace
}  // namespace map_test
