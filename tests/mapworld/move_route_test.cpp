// Move routes: the run's three command groups, repeat and skip flags, waits,
// forced routes over the page's route (also nested), argument resolution and
// the self-variable refusals.
#include "map_fixture.h"

#include <initializer_list>

namespace map_test {
namespace {

using MoveRoutes = MapWorldTest;

// Bits of routeFlags: with the first a finished route starts over, with the second a step that
// cannot be made is passed over.
constexpr uint8_t kRepeat = 1, kSkip = 2;

// Codes used often below: 1 steps left; 9, 10 and 11 face left, right and up (directions 4, 6 and
// 8); 47 waits the given number of frames; 28 sets and 55 adds to a variable.
Data_MoveCommand Move(uint8_t code, std::initializer_list<int32_t> args = {}) {
  Data_MoveCommand c;
  c.code = code;
  c.args = args;
  return c;
}

Data_MoveRoute Route(std::initializer_list<Data_MoveCommand> commands, uint8_t flags) {
  Data_MoveRoute r;
  r.routeFlags = flags;
  for (const auto& c : commands) r.commands.push_back(c);
  return r;
}

TEST_F(MoveRoutes, RepeatingRouteRunsFaceAndStepInSeparateRuns) {
  // Frequency (goes on), face left (ends the run), step left (ends the run).
  Game_Character ch;
  ch.id = 1;
  Place(ch, 10, 4);
  // Starting a forced route also makes its first run at once. That run sets the frequency, goes on
  // to the facing command and stops there, so the index is already 2 while the character has not
  // moved.
  ch.StartForcedMoveRoute(Route({Move(30, {4}), Move(9), Move(1)}, kRepeat));
  EXPECT_EQ(ch.frequency, 4);
  EXPECT_EQ(ch.direction, 4);
  EXPECT_EQ(ch.routeIndex, 2);
  EXPECT_EQ(ch.x, 10);
  ch.RunMoveRoute();  // the step
  EXPECT_EQ(ch.x, 9);
  EXPECT_EQ(ch.routeIndex, 3);
  ch.RunMoveRoute();  // still sliding: nothing
  EXPECT_EQ(ch.routeIndex, 3);
  // Ends the slide by putting the fine position on its target; until then a further run leaves the
  // route alone.
  Stop(ch);
  // The index is 3, the end of the route. A repeating route spends this run on going back to 0 and
  // carries out no command in it.
  ch.RunMoveRoute();  // only back to the start
  EXPECT_EQ(ch.routeIndex, 0);
  EXPECT_EQ(ch.x, 9);
  // Turned away by hand, so that facing left afterwards proves that the second pass really ran.
  ch.direction = 2;
  ch.RunMoveRoute();
  EXPECT_EQ(ch.direction, 4);
  EXPECT_EQ(ch.routeIndex, 2);
  EXPECT_TRUE(ch.IsForcedRouteRunning());
}

TEST_F(MoveRoutes, ForcedRouteRestoresThePageRouteAtItsIndex) {
  Game_Character ch;
  ch.id = 1;
  Place(ch, 4, 4);
  ch.currentRoute = Route({Move(8), Move(9), Move(10)}, kRepeat);
  ch.routeIndex = 2;
  // The only forced command runs at once, but the forced route is not over yet: its index stands
  // at 1, the end, and the page's route comes back only with the next run.
  ch.StartForcedMoveRoute(Route({Move(11)}, 0));
  EXPECT_EQ(ch.direction, 8);
  EXPECT_EQ(ch.routeIndex, 1);
  // A value other than 0, to show that the return to the page's route also restarts the count of
  // standing frames.
  ch.stopCount = 50;
  ch.RunMoveRoute();
  EXPECT_FALSE(ch.IsForcedRouteRunning());
  EXPECT_EQ(ch.currentRoute.commands.size(), 3u);
  EXPECT_EQ(ch.routeIndex, 2);
  EXPECT_TRUE(ch.savedRoute.commands.empty());
  EXPECT_EQ(ch.stopCount, 0);
}

TEST_F(MoveRoutes, NestedForcedRoutesKeepThePageRouteEvenWhenItIsEmpty) {
  const struct {
    const char* what;
    size_t pageCommands;
  } cases[] = {{"page route with commands", 2}, {"empty page route", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game_Character ch;
    ch.id = 1;
    Place(ch, 4, 4);
    Data_MoveRoute page;
    for (size_t i = 0; i < c.pageCommands; ++i) page.commands.push_back(Move(8));
    ch.currentRoute = page;
    // The page's route stands at its end, so once it is back it has no command left that could
    // turn the character.
    ch.routeIndex = static_cast<int32_t>(c.pageCommands);
    ch.StartForcedMoveRoute(Route({Move(47, {5}), Move(9)}, 0));  // waits: stays forced
    ASSERT_TRUE(ch.IsForcedRouteRunning());
    ch.StartForcedMoveRoute(Route({Move(10)}, 0));  // the second replaces the first
    EXPECT_EQ(ch.direction, 6);
    // The saved route still has the page's number of commands. Had the second start saved the
    // route then running, this would be 2 in both cases, which the empty page route brings to
    // light.
    EXPECT_EQ(ch.savedRoute.commands.size(), c.pageCommands);
    ch.RunMoveRoute();
    EXPECT_FALSE(ch.IsForcedRouteRunning());
    EXPECT_EQ(ch.currentRoute.commands.size(), c.pageCommands);
    EXPECT_EQ(ch.routeIndex, static_cast<int32_t>(c.pageCommands));
    // The first forced route never became the page's route.
    ch.RunMoveRoute();
    EXPECT_FALSE(ch.IsForcedRouteRunning());
    EXPECT_EQ(ch.direction, 6);
  }
}

TEST_F(MoveRoutes, BlockedStepsStallOrAreSkipped) {
  const struct {
    uint8_t flags;
    bool running;
    int16_t direction;
  } cases[] = {{0, true, 4}, {kSkip, false, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    Game_Character ch;
    ch.id = 1;
    Place(ch, 0, 4);  // at the left edge
    ch.StartForcedMoveRoute(Route({Move(1), Move(11)}, c.flags));
    for (int i = 0; i < 5; ++i) ch.Update();
    EXPECT_EQ(ch.IsForcedRouteRunning(), c.running);
    if (c.running) { EXPECT_EQ(ch.routeIndex, 0); }
    EXPECT_EQ(ch.direction, c.direction);
    EXPECT_EQ(ch.x, 0);
  }
}

TEST_F(MoveRoutes, WaitHoldsTheRouteForItsFrames) {
  Game_Character ch;
  ch.id = 1;
  Place(ch, 4, 4);
  ch.StartForcedMoveRoute(Route({Move(47, {30}), Move(11), Move(9)}, 0));
  EXPECT_EQ(ch.waitCount, 30);
  // The wait was taken up when the route started, so these 30 updates only count it down. Update
  // 31 turns up, 32 turns left, as each turn ends its run, and 33 finds the end of the route.
  for (int i = 0; i < 30; ++i) ch.Update();
  EXPECT_EQ(ch.direction, 2);
  ch.Update();
  EXPECT_EQ(ch.direction, 8);
  ch.Update();
  EXPECT_EQ(ch.direction, 4);
  ch.Update();
  EXPECT_FALSE(ch.IsForcedRouteRunning());
}

TEST_F(MoveRoutes, SettingCommandsRunOnInTheSameFrame) {
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(8, 3);  // chip graphics: item 0 a file name
  // Row 2 is the one that normal variable 1 names below: the graphic command looks its argument up
  // in the variable, gets 2 and takes the file name from here.
  SystemDatabase.SetString(8, 2, 0, "walkerT.png");
  GameInfo.shorts[GIS_BehaviourVersion] = 306;
  Game_Character ch;
  ch.id = 1;
  Place(ch, 4, 4);
  GameVariables.SetNumber(VARID_NORMAL_BASE + 1, 2);
  // All 16 commands run within the start call. The opacity of 300 is held to 255, the code 200 is
  // passed over without stopping the route, and the turn, which would end a run, is put last so
  // that nothing is cut off behind it.
  ch.StartForcedMoveRoute(Route({Move(29, {5}), Move(31, {VARID_NORMAL_BASE + 1}), Move(32), Move(35), Move(36),
                                 Move(38), Move(40), Move(44, {VARID_NORMAL_BASE + 1}), Move(45, {300}),
                                 Move(49), Move(57), Move(58, {12}), Move(42), Move(200), Move(37), Move(8)},
                                0));
  EXPECT_EQ(ch.moveSpeed, 5);
  EXPECT_EQ(ch.animationSpeed, static_cast<int16_t>(VARID_NORMAL_BASE + 1));  // taken as it stands
  EXPECT_EQ(ch.steppingAnimation, 1);
  EXPECT_EQ(ch.walkingAnimation, 0);
  EXPECT_EQ(ch.through, 1);
  EXPECT_EQ(ch.alwaysOnTop, 1);
  EXPECT_EQ(ch.GraphicName(), "walkerT.png");
  EXPECT_EQ(ch.chipKind, 1);
  EXPECT_EQ(ch.opacity, 255);
  EXPECT_EQ(ch.stepSize, 2);
  EXPECT_EQ(ch.restPattern, 4);
  EXPECT_EQ(ch.pattern, 4);
  EXPECT_EQ(ch.altitude, 12);
  EXPECT_EQ(ch.directionFix, 0);
  EXPECT_EQ(ch.direction, 2);
  EXPECT_EQ(ch.routeIndex, 16);
}

TEST_F(MoveRoutes, RoutesSetAndAddVariablesWithWrapping) {
  constexpr int32_t v0 = VARID_NORMAL_BASE, v1 = VARID_NORMAL_BASE + 1;
  GameVariables.SetNumber(v1, 7);
  GameVariables.SetNumber(v0, INT32_MAX);
  Game_Character ch;
  ch.id = 1;
  Place(ch, 4, 4);
  // The 1 is a plain number, while v1 is a reference and gives 7. So v0 wraps from the largest
  // int32 to the smallest, and the variable after v1 is set to 7 and then raised to 14.
  ch.StartForcedMoveRoute(Route({Move(55, {v0, 1}), Move(28, {v1 + 1, v1}), Move(55, {v1 + 1, v1})}, 0));
  EXPECT_EQ(GameVariables.GetNumber(v0), INT32_MIN);
  EXPECT_EQ(GameVariables.GetNumber(v1 + 1), 14);
  // Writing variables from a route also asks the map for a refresh.
  EXPECT_EQ(GameMap.refreshRequest, 1);
}

TEST_F(MoveRoutes, ThisEventRangesResolveToTheEventAndAreRefusedForThePlayer) {
  const int32_t self3 = VARID_THIS_EVENT_SELF + 3;
  const int32_t commonSelf = VARID_THIS_COMMON_SELF + 1;
  const std::string playerRefusal = TranslateText("[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。");
  const std::string commonRefusal = TranslateText("[動作指定]ではコモンセルフ変数を利用できません。");
  // Event 3 with self variable 3 lands at offset 33, ten places for each event. The last row uses
  // the same range as the source of the value instead of the target.
  const struct {
    const char* what;
    int32_t id;
    int32_t target, value;
    const std::string* error;
    int32_t storedAt;  // where the value lands, 0: nowhere
  } cases[] = {
      {"event's own self variable", 3, self3, 9, nullptr, VARID_MAP_SELF_BASE + 33},
      {"self variable on the player", CHARACTER_ID_PLAYER, self3, 9, &playerRefusal, 0},
      {"self variable on a follower", -4, self3, 9, &playerRefusal, 0},
      {"common self on an event", 3, commonSelf, 9, &commonRefusal, 0},
      {"self variable as the value", 3, VARID_NORMAL_BASE + 5, self3, nullptr, VARID_NORMAL_BASE + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameErrorContext.lastErrorText.clear();
    // Holds 9 beforehand only in the row that reads it. Elsewhere it starts at 0, so a 9 found
    // there later must have been written by the route.
    GameVariables.SetNumber(VARID_MAP_SELF_BASE + 33, c.target == VARID_NORMAL_BASE + 5 ? 9 : 0);
    GameVariables.SetNumber(VARID_NORMAL_BASE + 5, 0);
    Game_Character ch;
    ch.id = c.id;
    Place(ch, 4, 4);
    ch.StartForcedMoveRoute(Route({Move(28, {c.target, c.value})}, 0));
    // A position of 0 means the report begins with the refusal, not merely that it contains it.
    if (c.error)
      EXPECT_EQ(LastError().find(*c.error), 0u) << LastError();
    else
      EXPECT_TRUE(LastError().empty()) << LastError();
    if (c.storedAt) { EXPECT_EQ(GameVariables.GetNumber(c.storedAt), 9); }
  }
}

TEST_F(MoveRoutes, RunsWaitWhileMovingUnlessTheScreenSaysOtherwise) {
  Game_Character ch;
  ch.id = 1;
  Place(ch, 10, 4);
  // The first step is made by the start itself. The character is then sliding, so the second step
  // is held back until the screen setting allows runs during movement.
  ch.StartForcedMoveRoute(Route({Move(1), Move(1)}, 0));
  EXPECT_EQ(ch.x, 9);
  ch.RunMoveRoute();
  EXPECT_EQ(ch.x, 9);
  GameScreen.routesRunWhileMoving = 1;
  ch.RunMoveRoute();
  EXPECT_EQ(ch.x, 8);
}

TEST_F(MoveRoutes, RandomMovesWaitForMoreThanTwentyTimesTheFrequencySquared) {
  for (const int16_t frequency : {1, 3}) {
    GameMap.events.clear();
    Game_Event e;
    e.id = 0;
    e.moveType = 2;
    e.frequency = frequency;
    Place(e, 10, 8);
    GameMap.events.push_back(e);
    Game_Event& walker = GameMap.events.back();
    // A step or a rest both put the stop count back to 0.
    int acted = 0;
    for (int frame = 1; frame <= 400 && !acted; ++frame) {
      walker.Update();
      if (walker.stopCount == 0) acted = frame;
    }
    // The count has to exceed 20 × frequency², so the first action falls one frame later: frame 21
    // for frequency 1 and frame 181 for frequency 3, both well within the 400 frames tried.
    EXPECT_EQ(acted, 20 * frequency * frequency + 1) << "frequency " << frequency;
  }
}

// A forced route that waits leaves an event standing: its random or
// approaching moves still start once it has stood long enough.
TEST_F(MoveRoutes, RandomAndApproachMovesGoOnWhileAForcedRouteWaits) {
  // A larger map than the fixture's, so the event at row 12 has open floor around it and stands 8
  // half-tile cells from the player in the same column.
  Map(20, 20);
  Place(GamePlayer, 10, 4);
  for (const int16_t moveType : {2, 3}) {
    GameMap.events.clear();
    Game_Event e;
    e.id = 0;
    e.moveType = moveType;
    e.frequency = 1;
    Place(e, 10, 12);
    GameMap.events.push_back(e);
    Game_Event& walker = GameMap.events.back();
    // The wait of 1000 frames outlasts the 100 frames tried, so the route is still in force when
    // the event acts by itself at frame 21.
    walker.StartForcedMoveRoute(Route({Move(47, {1000})}, 0));
    int acted = 0;
    for (int frame = 1; frame <= 100 && !acted; ++frame) {
      walker.Update();
      if (walker.stopCount == 0) acted = frame;
    }
    EXPECT_EQ(acted, 21) << "move type " << moveType;
    EXPECT_TRUE(walker.IsForcedRouteRunning()) << "move type " << moveType;
  }
}

TEST_F(MoveRoutes, AnIndexBeyondTheRouteDoesNothing) {
  Game_Character ch;
  ch.id = 1;
  Place(ch, 4, 4);
  ch.currentRoute = Route({Move(11)}, kRepeat);
  // Set by hand, as no start call is made here. The index 5 lies past the route's single command,
  // and even the repeat flag does not bring it back to 0, unlike an index that stands exactly at
  // the end.
  ch.routeActive = 1;
  ch.routeIndex = 5;
  ch.RunMoveRoute();
  EXPECT_EQ(ch.routeIndex, 5);
  EXPECT_EQ(ch.direction, 2);
}

}  // namespace
}  // namespace map_test
