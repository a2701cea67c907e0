// Map events built from their records: page choice in both refresh modes,
// triggers and start requests, timed erase, the parallel runner and the
// common-event runners the map owns.
#include "mapworld/map_fixture.h"

#include "gamedata/common_event.h"
#include "interpreter/command_table.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/world_hooks.h"

namespace map_test {
namespace {

// target += value
Data_EventCommand Add(int32_t target, int32_t value) { return Cmd(121, {target, value, 0, 1 << 8}); }
Data_EventCommand End() { return Cmd(CMD_END_OF_LIST, {}); }

// A page that holds while V[left] = right (no condition when left is 0).
Data_EventPage Page(int32_t left = 0, int32_t right = 0, uint8_t trigger = 0, std::vector<Data_EventCommand> cmds = {}) {
  Data_EventPage p;
  if (left) {
    p.condition.flags[0] = 0x21;  // in use, equal
    p.condition.left[0] = left;
    p.condition.right[0] = right;
  }
  p.condition.trigger = trigger;
  p.commands.clear();
  for (auto& c : cmds) p.commands.push_back(c);
  p.commands.push_back(End());
  p.direction = 4;
  return p;
}

Data_MapEvent Record(int32_t id, int32_t x, int32_t y, std::vector<Data_EventPage> pages) {
  Data_MapEvent r;
  r.id = id;
  r.x = x;
  r.y = y;
  r.pages.assign(pages.begin(), pages.end());
  r.pageCount = static_cast<int32_t>(r.pages.size());
  return r;
}

class MapEvents : public MapWorldTest {
 protected:
  Game_Event& Build(const Data_MapEvent& r) {
    GameMap.events.emplace_back(1, r);
    return GameMap.events.back();
  }
  static void SetVar(int i, int32_t v) { GameVariables.SetNumber(V + i, v); }
  static int32_t Var(int i) { return GameVariables.GetNumber(V + i); }
};

TEST_F(MapEvents, PageChoiceByConditionsEraseAndRefreshMode) {
  const struct {
    const char* what;
    int32_t v0, v1;
    bool erase;
    int mode;
    int32_t current, applied;
  } cases[] = {
      {"only the plain page", 0, 0, false, 0, 0, 0},
      {"the last page that holds wins", 1, 1, false, 0, 2, 2},
      {"pages 0 and 2 hold, 1 not", 0, 1, false, 0, 2, 2},
      {"page 1", 1, 0, false, 0, 1, 1},
      {"erased: none", 1, 1, true, 0, -1, -1},
      {"appearance only keeps the page", 1, 1, false, 1, 0, 2},
  };
  for (const auto& c : cases) {
    GameMap.events.clear();
    SetVar(0, 0);
    SetVar(1, 0);
    Game_Event& e = Build(Record(0, 3, 3, {Page(), Page(V + 0, 1), Page(V + 1, 1)}));
    ASSERT_EQ(e.currentPage, 0) << c.what;
    SetVar(0, c.v0);
    SetVar(1, c.v1);
    e.erased = c.erase;
    e.Refresh(c.mode);
    EXPECT_EQ(e.currentPage, c.current) << c.what;
    EXPECT_EQ(e.appliedPage, c.applied) << c.what;
  }
}

TEST_F(MapEvents, NoPageThatHoldsClearsTheEventAndABringsItBack) {
  Data_EventPage p = Page(V + 0, 1, 1, {Add(V + 5, 1)});
  p.graphicFile = "chara.png";
  p.movement.MutableRoute().options = 0;  // not through
  Game_Event& e = Build(Record(0, 2, 2, {p}));
  EXPECT_EQ(e.currentPage, -1);
  EXPECT_TRUE(e.through);
  EXPECT_TRUE(e.commands.empty());
  EXPECT_EQ(e.startRequest, 0);
  SetVar(0, 1);
  e.Refresh(0);
  EXPECT_EQ(e.currentPage, 0);
  EXPECT_EQ(e.GraphicName(), "chara.png");
  EXPECT_FALSE(e.through);
  EXPECT_EQ(e.startRequest, 1);  // trigger 1 asks at once
  // A refresh to the same page does nothing.
  e.startRequest = 0;
  e.Refresh(0);
  EXPECT_EQ(e.startRequest, 0);
}

TEST_F(MapEvents, AnEventWithoutPagesFollowsNoPageAndIsNotShifted) {
  Data_MapEvent r = Record(4, 3, 5, {});
  Game_Event& e = Build(r);
  EXPECT_EQ(e.currentPage, -1);
  EXPECT_EQ(e.x, 6);
  EXPECT_EQ(e.y, 10);
  // With a page shifted half a tile up and left.
  Data_EventPage p = Page();
  p.movement.MutableRoute().options = 0xC0;
  Game_Event& s = Build(Record(5, 3, 5, {p}));
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.y, 9);
  EXPECT_EQ(s.fineY, 9 * kT * 2);
}

TEST_F(MapEvents, AnAutomaticPageWithoutCommandsNeverAsks) {
  Game_Event& e = Build(Record(0, 1, 1, {Page(0, 0, 1)}));
  EXPECT_EQ(e.startRequest, 0);
  EventCommandList commands;
  EXPECT_EQ(GameMap.TakeStartingEvent(commands), -1);
}

TEST_F(MapEvents, TouchByTheEventByCellContactRangeAndTwoRows) {
  const struct {
    int32_t px, py;
    bool playerTwoRow;
    uint8_t across, down;
    bool busy;
    bool starts;
  } cases[] = {
      {10, 10, false, 0, 0, false, true},  {11, 10, false, 0, 0, false, true},
      {9, 10, false, 0, 0, false, true},   {12, 10, false, 0, 0, false, false},
      {8, 10, false, 0, 0, false, false},  {10, 11, false, 0, 0, false, false},
      {10, 9, false, 0, 0, false, false},  {10, 9, true, 0, 0, false, true},
      {10, 11, true, 0, 0, false, true},   {12, 10, false, 1, 0, false, true},
      {10, 12, false, 0, 2, false, true},  {10, 10, false, 0, 0, true, false},
  };
  EventCommandList busyScript;
  busyScript.push_back(Cmd(CMD_WAIT, {100}));
  busyScript.push_back(End());
  for (const auto& c : cases) {
    GameMap.events.clear();
    Place(GamePlayer, c.px, c.py);
    GamePlayer.twoRowCollision = c.playerTwoRow;
    MainInterpreter().Start(true);
    if (c.busy) MainInterpreter().Setup(&busyScript, -1, -1);
    Data_EventPage p = Page(0, 0, 4, {Add(V + 0, 1)});
    p.settings = {0, c.across, c.down};
    Game_Event& e = Build(Record(0, 5, 5, {p}));
    e.startRequest = 0;
    e.CheckTriggersAfterRefresh();
    EXPECT_EQ(e.startRequest != 0, c.starts)
        << c.px << "," << c.py << " two-row " << c.playerTwoRow << " range " << int(c.across) << "/" << int(c.down)
        << " busy " << c.busy;
  }
}

TEST_F(MapEvents, TheMainInterpreterTakesTheStartRequestAndTheEventTurns) {
  Place(GamePlayer, 4, 6);
  Game_Event& e = Build(Record(3, 2, 2, {Page(0, 0, 0, {Add(V + 0, 1)})}));
  e.RequestStart();
  EventCommandList commands;
  EXPECT_EQ(GameMap.TakeStartingEvent(commands), 3);
  EXPECT_EQ(e.startRequest, 0);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].Code(), 121);
  EXPECT_EQ(GameMap.TakeStartingEvent(commands), -1);
}

TEST_F(MapEvents, TimedEraseFadesThenErasesWithOpacityKeptInRange) {
  Game_Event& e = Build(Record(0, 1, 1, {Page()}));
  e.opacity = 200;
  e.StartErase(4);
  const int16_t expected[] = {150, 100, 50, 0};
  for (int16_t o : expected) {
    GameMap.Update();
    EXPECT_EQ(GameMap.events[0].opacity, o);
  }
  GameMap.Update();
  EXPECT_EQ(GameMap.events[0].erased, 1);
  EXPECT_EQ(GameMap.events[0].currentPage, -1);
  EXPECT_EQ(GameMap.events[0].opacity, 0);  // below 0 remaining: never negative

  // A duration of 0 erases at the next update; huge values do not overflow.
  Game_Event& z = Build(Record(1, 2, 2, {Page()}));
  z.StartErase(0);
  GameMap.Update();
  EXPECT_EQ(GameMap.events[1].erased, 1);
  Game_Event& h = Build(Record(2, 3, 3, {Page()}));
  h.opacity = 255;
  h.StartErase(INT32_MAX);
  h.eraseOpacity = INT32_MAX;
  GameMap.Update();
  EXPECT_EQ(GameMap.events[2].opacity, 255);
}

TEST_F(MapEvents, AParallelPageRestartsItsScriptEachFrameOnItsOwnCopy) {
  Build(Record(0, 1, 1, {Page(0, 0, 2, {Add(V + 0, 1)})}));
  ASSERT_EQ(GameMap.events[0].parallelRunners.size(), 1u);
  GameMap.Update();
  GameMap.Update();
  EXPECT_EQ(Var(0), 2);
  // The list grows (as a save with more events makes it) and moves the runner.
  for (int i = 1; i < 40; ++i) Build(Record(i, 1, 1, {Page()}));
  GameMap.Update();
  EXPECT_EQ(Var(0), 3);
}

TEST_F(MapEvents, RunnersBelongToTheMapAndFollowTheirCondition) {
  CommonEventList = Data_CommonEventList();
  Data_CommonEvent parallel;
  parallel.trigger = 0x22;  // kind 2 while V[1] = 1
  parallel.conditionVariable = V + 1;
  parallel.conditionValue = 1;
  parallel.commands.clear();
  parallel.commands.push_back(Add(V + 0, 1));
  parallel.commands.push_back(Cmd(CMD_WAIT, {5}));
  parallel.commands.push_back(End());
  CommonEventList.events.push_back(parallel);
  BuildCommonEventRunners(GameMap.runners);
  const size_t count = GameMap.runners.size();
  ASSERT_GE(count, 1u);
  Game_CommonEventRunner& r = GameMap.runners.back();
  EXPECT_TRUE(r.interpreter.empty());
  SetVar(1, 1);
  GameMap.refreshRequest = 1;
  GameMap.Update();
  GameMap.UpdateRunners();
  EXPECT_EQ(Var(0), 1);
  // The condition turns false mid-wait: the next refresh drops it at once.
  SetVar(1, 0);
  GameMap.UpdateRunners();
  ASSERT_FALSE(GameMap.runners.back().interpreter.empty());
  GameMap.refreshRequest = 1;
  GameMap.Update();
  EXPECT_TRUE(GameMap.runners.back().interpreter.empty());
  // A second build keeps the list (it survives map changes).
  BuildCommonEventRunners(GameMap.runners);
  EXPECT_EQ(GameMap.runners.size(), count);
}

// The move-route command: a map event first takes the appearance of the page
// that holds now (its page stays); system variable 50 runs the route's next
// step in the same frame.
TEST_F(MapEvents, MoveRouteCommandRefreshesTheAppearanceAndMayStepAtOnce) {
  const struct {
    int32_t who;
    int32_t routesRunWhileMoving;
    const char* graphic;  // the event's afterwards
    int32_t dx;           // of the character the route moves
  } cases[] = {
      {0, 0, "second.png", 0},
      {0, 1, "second.png", -1},
      {-2, 0, "first.png", 0},  // the player: no event is refreshed
      {-2, 1, "first.png", -1},
  };
  for (const auto& c : cases) {
    GameMap.events.clear();
    SetVar(1, 0);
    Data_EventPage first = Page(), second = Page(V + 1, 1);
    first.graphicFile = "first.png";
    second.graphicFile = "second.png";
    Build(Record(0, 4, 4, {first, second}));
    Place(GamePlayer, 12, 12);
    SetVar(1, 1);  // the second page holds from now on, not refreshed yet
    GameScreen.routesRunWhileMoving = c.routesRunWhileMoving;

    Data_EventCommand command = Cmd(CMD_MOVE_ROUTE, {c.who});
    Data_MoveRoute route;
    for (uint8_t code : {9, 1}) {  // face left (ends the first run), step left
      Data_MoveCommand m;
      m.code = code;
      route.commands.push_back(m);
    }
    command.MutableMoveRoute() = {route};
    Game_Interpreter& in = MainInterpreter();
    in.mapEventId = -1;
    in.currentCommand = &command;
    LookupCommand(CMD_MOVE_ROUTE).handler(in);

    const Game_Event& e = GameMap.events[0];
    const Game_Character& moved = c.who == -2 ? static_cast<const Game_Character&>(GamePlayer) : e;
    const int32_t startX = c.who == -2 ? 12 : 8;
    const std::string what = "who " + std::to_string(c.who) + " sv50 " + std::to_string(c.routesRunWhileMoving);
    EXPECT_EQ(e.GraphicName(), c.graphic) << what;
    EXPECT_EQ(e.currentPage, 0) << what;
    EXPECT_EQ(moved.direction, 4) << what;
    EXPECT_EQ(moved.x, startX + c.dx * moved.stepSize) << what;
  }
}

// What an interpreter's character argument names, as the map world finds it
// and as the interpreter core then knows it by ID: this map event, the player,
// the followers there are, map events by id; anything else is nobody.
TEST_F(MapEvents, CharacterArgumentsReachThisEventThePartyAndMapEvents) {
  Build(Record(3, 4, 4, {Page()}));
  GamePlayer.followers.resize(2);
  const Game_Character* event3 = &GameMap.events[0];
  const Game_Character* player = &GamePlayer;
  const struct {
    int32_t mapEventId;  // of the asking interpreter
    int32_t argument;
    const Game_Character* found;
    int32_t id;  // the character ID the core is told (unchanged: 99)
  } cases[] = {
      {-1, -1, nullptr, 99},
      {3, -1, event3, 3},
      {-1, 3, event3, 3},
      {-1, 4, nullptr, 99},
      {-1, -2, player, CHARACTER_ID_PLAYER},
      {-1, -3, &GamePlayer.followers[0], CHARACTER_ID_FIRST_FOLLOWER},
      {-1, -4, &GamePlayer.followers[1], CHARACTER_ID_FIRST_FOLLOWER - 1},
      {-1, -5, nullptr, 99},
      {-1, -8, nullptr, 99},
  };
  Game_Interpreter& in = MainInterpreter();
  for (const auto& c : cases) {
    in.mapEventId = c.mapEventId;
    const CharacterRef named = in.CharacterArgument(c.argument);
    EXPECT_EQ(FindCharacter(named), c.found) << c.mapEventId << " " << c.argument;
    int32_t id = 99;
    EXPECT_EQ(InstalledInterpreterWorldHooks.characterId(named, id), c.found != nullptr) << c.argument;
    EXPECT_EQ(id, c.id) << c.mapEventId << " " << c.argument;
  }
}

// Scripts waiting for the routes: the answer follows every route that starts
// or ends, wherever it stands in the list, and a list that shrinks below the
// event found last is no trouble.
TEST_F(MapEvents, AnyForcedRouteRunningFollowsEveryRouteInTheList) {
  for (int32_t id = 1; id <= 5; ++id) Build(Record(id, id, 1, {Page()}));
  auto run = [](size_t i, bool on) { GameMap.events[i].routeActive = on ? 1 : 0; };
  const struct {
    const char* what;
    size_t event;
    bool on;
    bool running;
  } steps[] = {
      {"none at first", 0, false, false},  {"the fourth starts", 3, true, true}, {"the first starts", 0, true, true},
      {"the fourth ends", 3, false, true}, {"the first ends", 0, false, false}, {"the last starts", 4, true, true},
  };
  for (const auto& s : steps) {
    run(s.event, s.on);
    EXPECT_EQ(GameMap.AnyForcedRouteRunning(), s.running) << s.what;
  }
  GameMap.events.resize(2);
  EXPECT_FALSE(GameMap.AnyForcedRouteRunning()) << "the event found last has left the list";
  run(1, true);
  EXPECT_TRUE(GameMap.AnyForcedRouteRunning());
}

}  // namespace
}  // namespace map_test
