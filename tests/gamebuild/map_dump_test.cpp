// vesk-gamebuild end to end on map files: a built map dumped with
// "--kind map" gives back its description, and building the dump again gives
// the same file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"

namespace {

using nlohmann::json;

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal gives -1, which no check here accepts.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every key of a route is given, since the comparison with the dump is exact and a key left out
// here would make it fail.
json Route(int moveType, json commands) {
  return {{"move_type", moveType}, {"animation_speed", 3}, {"move_speed", 4}, {"frequency", 2},
          {"options", 0x13},       {"flags", 3},           {"commands", std::move(commands)}};
}

// The trigger also becomes the route's move type, so pages with different triggers carry different
// routes too. The second route command has a negative argument, -2, to take a signed value through
// the file.
json Page(const std::string& file, int trigger, json conditions, json commands) {
  return {{"graphic", 12},
          {"graphic_file", file},
          {"direction", 6},
          {"pattern", 0},
          {"opacity", 200},
          {"blend", 2},
          {"trigger", trigger},
          {"conditions", std::move(conditions)},
          {"route", Route(trigger, json::array({json::array({1, json::array(), ""}), json::array({44, {3, -2}, "x"})}))},
          {"commands", std::move(commands)},
          {"settings", {1, 2, 3, 4}}};
}

// Descriptions in the form the dump prints (every key given, events in id order).
std::vector<json> Descriptions() {
  // One command has strings, one an indent and one a route. The explicit json::array calls matter:
  // nlohmann::json turns a braced list of pairs that start with strings into an object.
  json commands = json::array({
      json::array({101, {0}, {{"strings", {"こんにちは"}}}}),
      json::array({111, {1, 2000000, 10, 16}, {{"indent", 1}}}),
      json::array({201, {0, 5}, {{"route", Route(0, json::array({json::array({2, {7}, "t"})}))}}}),
  });
  json conditions = json::array({json{{"left", 1100001}, {"comparison", 2}, {"right", 3}},
                                 json{{"flags", 0x60}, {"left", 2000000}, {"right", 1100000}}});
  // Three wide and two high, so each layer listed in full has two rows of three tiles. The middle
  // layer is the bare number 100000, which must come back from the dump in that form, and the
  // third includes a -1.
  json scrambled = {
      {"format", "map"},
      {"version", "e"},
      {"envelope", {{"form", "scrambled"}, {"seeds", {7, 8, 9}}, {"utf8", false}}},
      {"name", "洞窟 B1"},
      {"tileset", 2},
      {"width", 3},
      {"height", 2},
      {"layers", json::array({json::array({json::array({1, 2, 3}), json::array({4, 5, 6})}), 100000,
                              json::array({json::array({200012, 100000, -1}), json::array({7, 8, 9})})})},
      {"events", json::array({
                     {{"id", -1}, {"name", "先"}, {"x", 0}, {"y", 1},
                      {"pages", json::array({Page("a.png", 1, conditions, commands)})}},
                     {{"id", 3}, {"name", "b"}, {"x", 2}, {"y", 0},
                      {"pages", json::array({Page("", 0, json::array(), json::array()),
                                             Page("c.png", 3, json::array(), commands)})}},
                 })},
  };
  // The opposite extreme: no layers, no events, a plain envelope and UTF-8 text.
  json plain = {
      {"format", "map"},
      {"version", "f"},
      {"envelope", {{"form", "plain"}, {"seeds", {0, 0, 0}}, {"utf8", true}}},
      {"name", "Field"},
      {"tileset", 0},
      {"width", 40},
      {"height", 30},
      {"layers", "none"},
      {"events", json::array()},
  };
  return {scrambled, plain};
}

TEST(MapDump, DumpOfABuiltMapGivesBackItsDescription) {
  TempFolder dir;
  const std::string exe = VESK_GAMEBUILD_EXE;
  int n = 0;
  for (const json& map : Descriptions()) {
    SCOPED_TRACE(map["name"].get<std::string>());
    const std::string name = "m" + std::to_string(n++) + ".map";
    json entry = map;
    entry["path"] = name;
    // The stream is a temporary that is destroyed, and so flushed and closed, at the end of this
    // statement, before the tool reads the file.
    std::ofstream(dir / "d.json") << json{{"defaults", false}, {"files", {entry}}}.dump();
    ASSERT_EQ(RunShell(exe + " build " + dir / "d.json " + dir / "out"), 0);
    ASSERT_EQ(RunShell(exe + " dump --kind map " + dir / "out/" + name + " > " + dir / "dump.json"), 0);
    json dump = json::parse(ReadFileText(dir / "dump.json"));
    EXPECT_EQ(dump["loaded"], true);
    // A plain envelope has no checksum to test.
    EXPECT_EQ(dump["checksum"], map["envelope"]["form"] == "plain" ? "none" : "ok");
    // These two keys report on the reading and are no part of a description, so they go before the
    // exact comparison and the rebuild.
    dump.erase("loaded");
    dump.erase("checksum");
    EXPECT_EQ(dump, map) << dump.dump(1);

    // The dump is itself a description of the same file.
    dump["path"] = name;
    std::ofstream(dir / "again.json") << json{{"defaults", false}, {"files", {dump}}}.dump();
    ASSERT_EQ(RunShell(exe + " build " + dir / "again.json " + dir / "again"), 0);
    EXPECT_EQ(FileBytes(dir / "again/" + name), FileBytes(dir / "out/" + name));
  }
}

TEST(MapDump, DamagedMapDumpsAsNotLoaded) {
  TempFolder dir;
  const std::string exe = VESK_GAMEBUILD_EXE;
  // The event count claims 5 events while none are listed.
  json entry = {{"path", "bad.map"}, {"format", "map"}, {"envelope", {{"seeds", {1, 2, 3}}}}, {"event_count", 5}};
  std::ofstream(dir / "d.json") << json{{"defaults", false}, {"files", {entry}}}.dump();
  ASSERT_EQ(RunShell(exe + " build " + dir / "d.json " + dir / "out"), 0);
  // A map that does not load still dumps with exit code 0; the loaded key tells of the failure.
  ASSERT_EQ(RunShell(exe + " dump --kind map " + dir / "out/bad.map > " + dir / "dump.json"), 0);
  const json dump = json::parse(ReadFileText(dir / "dump.json"));
  EXPECT_EQ(dump["loaded"], false);
  // The width is dumped all the same: 20 is what it is when the description gives none.
  EXPECT_EQ(dump["width"], 20);
  // The dump never moves a damaged file aside.
  EXPECT_FALSE(FileBytes(dir / "out/bad.map").empty());
}

}  // namespace
