// A map's command lists are only checked while the map loads and built when
// first used. The check must accept exactly what the command reader reads
// whole (a damaged map fails its load as before, an accepted list always
// builds), and the stored bytes must outlive the map for every copy or move
// of its events and pages (the sanitizer build checks the memory).
#include <gtest/gtest.h>

#include "map_folder_test.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db_writer.h"
#include "gamebuild.h"
#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/event_command.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/record_reader.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"
#include "support/temp_folder.h"

namespace {

using gamebuild::CommandDescription;
using nlohmann::json;

// One command of every shape the readers tell apart: plain (the short way and
// beyond the inline arguments), without arguments, a message, several
// strings, an empty string, and routes with and without move commands.
std::vector<CommandDescription> EveryShape() {
  std::vector<CommandDescription> list;
  list.push_back({{121, 2000000, 1, 0}, 1, {}, {}});
  list.push_back({{122, 1, 2, 3, 4, 5, 6, 7, 8}, 0, {}, {}});
  list.push_back({{}, 2, {}, {}});
  list.push_back({{101, 0}, 0, {"いらっしゃい"}, {}});
  list.push_back({{102, 2}, 1, {"はい", "no", ""}, {}});
  gamebuild::MoveRouteDescription route;
  route.commands = {{1, {}, ""}, {44, {3, -1}, "walk.wav"}, {0, {}, {}}};
  list.push_back({{209, 0}, 0, {}, route});
  list.push_back({{210, 0}, 0, {"x"}, gamebuild::MoveRouteDescription()});
  return list;
}

std::vector<uint8_t> ListBytes(const std::vector<CommandDescription>& list, bool utf8) {
  gamebuild::ByteWriter w;
  w.utf8 = utf8;
  gamebuild::WriteCommandList(w, list, true);
  w.U8(0x55);  // what follows a list in a file
  return w.bytes;
}

struct Verdict {
  bool whole;
  size_t pos;
  bool failed;
};

// A reader over the first `size` bytes: the bytes after them stay readable, as
// in a file, so that a read past the end does not go unnoticed by luck.
Verdict Skim(const std::vector<uint8_t>& bytes, size_t size) {
  RecordReader r(bytes.data(), size);
  int32_t count;
  const bool whole = SkimCommandList(r, count);
  return {whole, r.pos, r.failed};
}

Verdict ReadEagerly(const std::vector<uint8_t>& bytes, size_t size) {
  RecordReader r(bytes.data(), size);
  std::vector<Data_EventCommand> list;
  const bool whole = ReadCommandList(r, list);
  return {whole, r.pos, r.failed};
}

// Every byte of the list replaced by values that matter to a count, a length
// or a flag, and every cut, with each shape of command in turn at the end of
// the list (where a misjudged end shows): the check and the reader agree on
// whether the list is whole and, when it is, where it ends; an accepted list
// builds whole.
TEST(StoredCommandLists, TheCheckAcceptsExactlyWhatTheReaderReads) {
  struct Case {
    std::vector<uint8_t> bytes;
    size_t size;
  };
  std::vector<Case> cases;
  const std::vector<CommandDescription> every = EveryShape();
  for (size_t turn = 1; turn <= every.size(); ++turn) {
    // The shapes turned left by `turn`: built as a copy (std::rotate's swaps
    // of the optional move route set off a false warning in GCC 12).
    std::vector<CommandDescription> shapes(every.begin() + static_cast<std::ptrdiff_t>(turn), every.end());
    shapes.insert(shapes.end(), every.begin(), every.begin() + static_cast<std::ptrdiff_t>(turn));
    const std::vector<uint8_t> good = ListBytes(shapes, true);
    ASSERT_TRUE(ReadEagerly(good, good.size()).whole);
    for (size_t at = 0; at < good.size(); ++at) {
      for (uint8_t v : {0x00, 0x01, 0x02, 0x06, 0x07, 0x7F, 0x80, 0xFF}) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        cases.push_back({std::move(b), good.size()});
      }
      cases.push_back({good, at});
    }
  }
  size_t accepted = 0, refused = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [b, size] = cases[i];
    const Verdict skim = Skim(b, size), eager = ReadEagerly(b, size);
    ASSERT_EQ(skim.whole, eager.whole) << "case " << i;
    ASSERT_EQ(skim.failed, eager.failed) << "case " << i;
    if (!skim.whole) {
      ++refused;
      continue;
    }
    ++accepted;
    ASSERT_EQ(skim.pos, eager.pos) << "case " << i;
    RecordReader r(b.data(), size, 4);
    EventCommandList built;
    const int32_t count = static_cast<int32_t>(RecordReader::LoadU32(b.data()));
    ASSERT_TRUE(ReadCommandsOfList(r, count, built)) << "case " << i;
    EXPECT_EQ(r.pos, skim.pos) << "case " << i;
    EXPECT_EQ(built.back().Code(), CMD_END_OF_LIST);
  }
  // Both kinds were met many times.
  EXPECT_GT(accepted, 100u);
  EXPECT_GT(refused, 100u);
}

class StoredListsInMaps : public MapFolderTest {
 protected:

  // Events 1 and 2, each with a page of every shape of command and a route,
  // in the code page or UTF-8.
  bool Load(Data_MapFile& map, bool utf8, const std::string& name = "m.mps") {
    json commands = json::array({{121, {2000000, 1, 0}},
                                 {101, {0}, {{"strings", {"いらっしゃい"}}}},
                                 {102, {2}, {{"strings", {"はい", "no"}}}}});
    json page = {{"route", {{"move_type", 2}, {"commands", {{44, {3}, "t"}, {1, json::array(), ""}}}}},
                 {"commands", commands}};
    json d = {{"format", "map"}, {"version", "f"}, {"width", 2}, {"height", 2},
              {"envelope", {{"form", "scrambled"}, {"seeds", {7, 0, 3}}, {"utf8", utf8}}},
              {"events", {{{"id", 1}, {"name", "宿屋"}, {"pages", {page, page}}}, {{"id", 2}, {"name", "b"}, {"pages", {page}}}}}};
    WriteMapFile(name, gamebuild::BuildMapFile(d));
    return map.Load(name);
  }
  static void ExpectPage(const Data_EventPage& page) {
    ASSERT_EQ(page.commands.size(), 4u);
    EXPECT_EQ(page.commands[0].Code(), 121);
    EXPECT_EQ(page.commands[1].Strings().ToVector(), (std::vector<std::string>{"いらっしゃい"}));
    EXPECT_EQ(page.commands[2].Strings().ToVector(), (std::vector<std::string>{"はい", "no"}));
    EXPECT_EQ(page.commands[3].Code(), CMD_END_OF_LIST);
    ASSERT_EQ(page.movement.Route().commands.size(), 2u);
    EXPECT_EQ(page.movement.Route().commands[0].text, "t");
  }
  static void ExpectEvent(const Data_MapEvent& e) {
    EXPECT_EQ(e.name, "宿屋");
    ASSERT_EQ(e.pages.size(), 2u);
    for (const Data_EventPage& p : e.pages) ExpectPage(p);
  }
};

// Events and pages taken out of a map in every way, none of them built or
// decoded before the map is read over and freed.
TEST_F(StoredListsInMaps, EventsAndPagesOutliveTheirMap) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf8" : "code page");
    auto map = std::make_unique<Data_MapFile>();
    ASSERT_TRUE(Load(*map, utf8));
    const Data_MapEvent copied = map->events[0];
    const Data_EventPage page = map->events[0].pages[1];
    const PageCommandList list = map->events[0].pages[0].commands;
    // The whole list of events taken: the events themselves move with it.
    std::vector<Data_MapEvent> taken = std::move(map->events);
    ASSERT_TRUE(Load(*map, !utf8, "other.mps"));
    map.reset();
    ExpectEvent(copied);
    ExpectPage(page);
    EXPECT_TRUE(list.IsStored());
    EXPECT_EQ(list[1].Strings()[0], "いらっしゃい");
    ASSERT_EQ(taken.size(), 2u);
    ExpectEvent(taken[0]);
  }
}

// A list is built once, where it is read; copying it into another list builds
// straight there and leaves the page's list waiting; a list written to is the
// page's own and copies carry the change.
TEST_F(StoredListsInMaps, ListsAreBuiltOnceAndCopiesFollowWrites) {
  Data_MapFile map;
  ASSERT_TRUE(Load(map, false));
  Data_EventPage& page = map.events[0].pages[0];

  EventCommandList out(5);
  page.commands.CopyTo(out);
  EXPECT_TRUE(page.commands.IsStored());
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].Strings()[0], "いらっしゃい");
  page.commands.CopyTo(out);  // over a list already filled
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2].Strings()[1], "no");

  const Data_EventCommand* first = &page.commands[0];
  EXPECT_FALSE(page.commands.IsStored());
  EXPECT_TRUE(page.commands.Build());
  EXPECT_EQ(&page.commands[0], first);

  page.commands[0].args[1] = 7;
  EventCommandList afterWrite;
  page.commands.CopyTo(afterWrite);
  EXPECT_EQ(afterWrite[0].args[1], 7);
  const Data_EventPage copy = page;
  EXPECT_EQ(copy.commands[0].args[1], 7);
  // The other page of the event still reads as stored.
  EXPECT_EQ(map.events[0].pages[1].commands[0].args[1], 2000000);
}

// A damaged command anywhere in a page fails the load with the damaged-map
// message, keeping the events before it.
TEST_F(StoredListsInMaps, ADamagedListFailsTheLoad) {
  const json message = json::array({json::array({101, {0}, {{"strings", {"a"}}}})});
  json good = {{"id", 1}, {"pages", json::array({{{"commands", message}}})}};
  json bad = {{"id", 2}, {"pages", json::array({{{"commands", message}, {"command_count", 40}}})}};
  json d = {{"format", "map"}, {"events", {good, bad}}};
  WriteMapFile("d.mps", gamebuild::BuildMapFile(d));
  Data_MapFile map;
  EXPECT_FALSE(map.Load("d.mps"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("d.mps"), std::string::npos);
  ASSERT_EQ(map.events.size(), 1u);
  EXPECT_EQ(map.events[0].pages[0].commands[0].Strings()[0], "a");
}

}  // namespace
