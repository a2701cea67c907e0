// Map set-up from builder games and the transfer command, in this process
// and through vesk-game run headless.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/set_variable.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;
using script::Command;
using script::SetVariable;
using script::kVariable0;

// A map file entry of `name` with events that each set kVariable0[var] = 1 when the
// player stands on them (trigger 4, no graphic).
json MapFile(const std::string& path, const std::string& name, std::vector<std::array<int32_t, 3>> markers = {},
             int tileset = 0) {
  // An explicit array keeps a map without markers at an empty list; a default json value would be
  // null.
  json events = json::array();
  int id = 0;
  for (const auto& [x, y, var] : markers)
    events.push_back({{"id", id++},
                      {"name", "marker" + std::to_string(var)},
                      {"x", x},
                      {"y", y},
                      {"pages", json::array({{{"trigger", 4}, {"commands", json::array({SetVariable(kVariable0 + var, 1)})}}})}});
  return {{"path", path}, {"format", "map"}, {"name", name}, {"tileset", tileset}, {"events", events}};
}

// Without an options word the coordinates are whole tiles, so x 4 puts the player at half tile 8.
json Transfer(int32_t who, int32_t x, int32_t y, int32_t map) { return Command(130, {who, x, y, map}); }
// kVariable0[target] = the current map id (set-variable plus, game state kind 0).
json StoreMapId(int32_t target) { return Command(CMD_SET_VARIABLE_PLUS, {target, 3 << SETVARPLUS_GROUP_SHIFT, 0}); }

// Builds a game whose start script runs on map 0 with the player at tile (2, 3). A map's id is its
// position in map_rows, so the second row is map 1. That row names Map001.mps, and a transfer
// there succeeds if secondMap is stored under that path.
json TwoMapGame(std::vector<json> script, json secondMap, int32_t secondLoop = 0) {
  json game = script::Game({script::AutoStartOnce(std::move(script))});
  game["map_rows"] = json::array({{{"name", "Start"}, {"file", "MapData/Map000.mps"}},
                                  {{"name", "Second"}, {"file", "MapData/Map001.mps"}, {"loop", secondLoop}}});
  game["start"] = {{"map", 0}, {"x", 2}, {"y", 3}};
  // Appending leaves the earlier entries in place; the reload test finds the common events at
  // index 1.
  game["files"].push_back(std::move(secondMap));
  return game;
}

TEST(MapTransfer, ADoorReachesMapTwoAtTheRightCell) {
  TempFolder game;
  // The wait gives the pending transfer frames to be carried out before the map id is stored
  // again. The event fields answer in half tiles: 10 is twice tile 5 and 12 is twice tile 6.
  BuildGameFolder(TwoMapGame({StoreMapId(kVariable0 + 10), Transfer(-1, 5, 6, 1), script::Wait(3), StoreMapId(kVariable0 + 11),
                              SetVariable(kVariable0 + 12, 9180000), SetVariable(kVariable0 + 13, 9180001),
                              SetVariable(kVariable0 + 14, 9100002), SetVariable(kVariable0 + 15, 9100013)},
                             MapFile("Data/MapData/Map001.mps", "Second", {{5, 6, 0}, {6, 6, 1}, {5, 7, 2}})),
                  game.path());
  const GameRunResult r = RunGameBinary(game.path(), 20);
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  // Map 0 first, map 1 after; only the marker under the player ran. The
  // player's tile and the events' half-tile cells read through the
  // information fields.
  const std::map<int64_t, std::string> expected = {{kVariable0 + 0, "1"},   {kVariable0 + 11, "1"}, {kVariable0 + 12, "5"}, {kVariable0 + 13, "6"},
                                                   {kVariable0 + 14, "10"}, {kVariable0 + 15, "12"}, {kVariable0 + 99, "1"}};
  // The whole dump is compared, so a marker that ran without the player on it would fail here.
  // Variable 10 received map id 0 and does not appear among the expected entries.
  EXPECT_EQ(r.variables, expected) << r.process.output;
}

TEST(MapTransfer, AMissingMapFileShowsItsMessageAndEndsTheGame) {
  TempFolder game;
  // The file is stored as Other.mps while row 1 asks for Map001.mps, so the transfer finds no map
  // to load.
  json description = TwoMapGame({SetVariable(kVariable0 + 1, 1), Transfer(-1, 1, 1, 1), script::Wait(3), SetVariable(kVariable0 + 2, 1)},
                                MapFile("Data/MapData/Other.mps", "Elsewhere"));
  BuildGameFolder(description, game.path());
  const GameRunResult r = RunGameBinary(game.path(), 50);
  ASSERT_TRUE(r.process.started);
  EXPECT_FALSE(r.process.timedOut);
  EXPECT_NE(r.process.output.find("Map001.mps"), std::string::npos) << r.process.output;
  EXPECT_NE(r.process.output.find("[message box]"), std::string::npos) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables.count(kVariable0 + 1), 1u);
  // Variable 1 was set before the transfer and variable 2 would be set after the wait. Its absence
  // shows that the script did not go on once loading had failed.
  EXPECT_EQ(r.variables.count(kVariable0 + 2), 0u);
}

TEST(MapTransfer, SetUpTakesTheRowsLoopPanoramaTilesetAndEvents) {
  json description = TwoMapGame({Transfer(-1, 4, 4, 1)},
                                MapFile("Data/MapData/Map001.mps", "Second", {{1, 1, 0}, {2, 2, 1}}, 5));
  description["map_rows"][1]["loop"] = 3;
  description["map_rows"][1]["panorama"] = -3;
  // The four lines are the file, the speed across, the speed down and the mode, checked one by one
  // below.
  description["map_rows"][1]["panorama_text"] = "Picture/sky.png\r\n3\r\n-2\r\n4";
  // This game runs inside the test process, so its globals can be read directly, where the tests
  // using RunGameBinary see just the output and the variable dump.
  HeadlessGame g(description);
  ASSERT_TRUE(g.Start());
  g.RunFrames(4);
  // The start script has come to its end, so the values below are those of a finished transfer.
  EXPECT_TRUE(GameMap.runners.empty());
  ASSERT_EQ(GameMap.mapId, 1);
  EXPECT_EQ(GamePlayer.x, 8);
  EXPECT_EQ(GamePlayer.y, 8);
  EXPECT_TRUE(GameMap.loopX && GameMap.loopY);
  EXPECT_EQ(GameScreen.panoramaFile, "Picture/sky.png");
  EXPECT_EQ(GameScreen.panoramaSpeedX, 3);
  EXPECT_EQ(GameScreen.panoramaSpeedY, -2);
  EXPECT_EQ(GameScreen.panoramaMode, 4);
  // The map view's panorama took the new name at the next drawn frame (the
  // file is missing here).
  EXPECT_EQ(GameSystem.mapView.panoramaChanged, 0);
  EXPECT_NE(GameErrorContext.lastErrorText.find("Picture/sky.png"), std::string::npos);
  // Tileset 5 is outside the one-tileset list: a fresh tileset.
  EXPECT_EQ(GameMap.flagWords, Data_TileSet().flags);
  ASSERT_EQ(GameMap.events.size(), 2u);
  EXPECT_EQ(GameMap.eventNames.at("marker1"), 1);
  EXPECT_EQ(GameMap.scrollSpeedX, 4);
}

TEST(MapTransfer, TheReloadRebuildsRunnersAndEventsAndKeepsTheScroll) {
  json parallel = {{"name", "counter"}, {"trigger", 0x03}, {"commands", json::array({Command(121, {kVariable0 + 7, 1, 0, 1 << 8})})}};
  json game = TwoMapGame({Transfer(-1, 4, 4, 1)}, MapFile("Data/MapData/Map001.mps", "Second", {{1, 1, 0}}));
  // The counter is a parallel common event that adds 1 per frame. It belongs to no map, so it goes
  // on running after the transfer.
  game["files"][1]["events"].push_back(parallel);  // the common events
  HeadlessGame g(game);
  ASSERT_TRUE(g.Start());
  g.RunFrames(5);
  ASSERT_EQ(GameMap.mapId, 1);
  ASSERT_EQ(GameMap.runners.size(), 1u);
  // Both values are changed by hand to tell apart what the reload rebuilds and what it keeps: the
  // event returns to half tile 2 (tile 1 doubled), while the scroll stays at 40.
  GameMap.displayX = 40;
  GameMap.events[0].x = 30;
  ReloadCommonEvents();
  EXPECT_EQ(GameMap.mapId, 1);
  EXPECT_EQ(GameMap.runners.size(), 1u);
  EXPECT_EQ(GameMap.events[0].x, 2);  // built again from the file
  EXPECT_EQ(GameMap.displayX, 40);
  // Taken after the reload, so the check below counts the rebuilt runner alone. Two frames must
  // add exactly 2; a second copy of the runner would add 4.
  const int32_t before = g.Number(kVariable0 + 7);
  g.RunFrames(2);
  EXPECT_EQ(g.Number(kVariable0 + 7), before + 2);
}

TEST(MapWalk, AWalkIntoAWallStopsBeforeItAndATouchEventRunsOnceUnderBothFrameOrders) {
  // Version 230 moves the player after the scripts in one call; 231 splits
  // movement and input around them.
  for (int version : {230, 231}) {
  // A wall (tile 1, flags 15) in column 8; touch markers at (7, 3) and beyond the wall at (9, 3).
  json rows = json::array();
  for (int y = 0; y < 15; ++y) {
    json row = json::array();
    for (int x = 0; x < 20; ++x) row.push_back(x == 8 ? 1 : 0);
    rows.push_back(row);
  }
  json start = MapFile("Data/MapData/Map000.mps", "Start", {{7, 3, 0}, {9, 3, 1}});
  for (json& e : start["events"]) {
    // The markers are turned from standing events into touch events that add 1 instead of storing
    // 1, so a touch that ran twice would show as 2.
    e["pages"][0]["trigger"] = 3;
    // The variable's number is taken from the last character of the name: "marker1" gives '1' -
    // '0' = 1. This holds for single-digit markers.
    e["pages"][0]["commands"] = json::array({Command(121, {kVariable0 + e["name"].get<std::string>().back() - '0', 1, 0, 1 << 8})});
  }
  start["layers"] = json::array({rows, 100000, 100000});
  json game = script::Game({}, version);
  game["start"] = {{"map", 0}, {"x", 2}, {"y", 3}};
  game["files"].push_back(start);
  // Flag entries for plain tiles start at index 32, so tile 1 has its flags at 33, and a list of
  // 64 entries covers it.
  game["files"].push_back({{"path", "Data/BasicData/TileSetData.dat"}, {"format", "tileset"},
                           {"tilesets", json::array({{{"name", "Walls"}, {"flags", {{"33", 15}}}, {"flag_count", 64}}})}});
  TempFolder folder;
  BuildGameFolder(game, folder.path());
  const auto input = folder.path() / "walk.input";
  {
    // The inner scope closes the stream, so the input is fully written before the game process
    // opens it.
    std::ofstream out(input);
    // Right stays down far longer than the five tiles from x 2 to x 7 need, so the player keeps
    // pushing at the wall beside the marker without setting it off again.
    out << "5 press Right\n300 release Right\n";
  }
  const GameRunResult r = RunGameBinary(folder.path(), 360, {{"VESK_INPUT", input.string()}});
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  // An entry for variable 1 would mean that the player got through the wall to the marker at (9,
  // 3).
  EXPECT_EQ(r.variables, (std::map<int64_t, std::string>{{kVariable0 + 0, "1"}})) << "version " << version << r.process.output;
  }
}

TEST(MapTransfer, AnApproachingEventTouchesThePlayer) {
  // A visible, solid event with move type 3 walking toward the player; its
  // touch (trigger 4) counts in kVariable0[5].
  json walker = {{"id", 0}, {"name", "watcher"}, {"x", 9}, {"y", 3},
                 {"pages", json::array({{{"graphic_file", "CharaChip/watcher.png"},
                                         {"trigger", 4},
                                         {"route", {{"move_type", 3}, {"frequency", 0}, {"move_speed", 6}, {"options", 0}}},
                                         {"commands", json::array({Command(121, {kVariable0 + 5, 1, 0, 1 << 8})})}}})}};
  json start = {{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"name", "Start"},
                {"events", json::array({walker})}};
  json game = script::Game({});
  game["start"] = {{"map", 0}, {"x", 2}, {"y", 3}};
  game["files"].push_back(start);
  TempFolder folder;
  BuildGameFolder(game, folder.path());
  const GameRunResult r = RunGameBinary(folder.path(), 600);
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  // Has to stop the test when the variable is missing, because at() below would throw.
  ASSERT_EQ(r.variables.count(kVariable0 + 5), 1u) << r.process.output;
  // The event may touch the player more than once in the run, so the count has a lower bound and
  // no exact value.
  EXPECT_GE(std::stoi(r.variables.at(kVariable0 + 5)), 1);
}

}  // namespace
