// A page's move route is only checked while the map loads and its commands
// are built when first used; an event's pages lie in the memory of the file
// it was read from. The check must accept exactly what the route reader
// reads whole, and every copy, move or assignment of an event must leave it
// pages it can read after that file is gone (the sanitizer build checks the
// memory).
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
#include "gamedata/event_command.h"
#include "gamedata/map_file.h"
#include "gamedata/map_file_store.h"
#include "gamedata/record_reader.h"
#include "map_writer.h"

namespace {

using nlohmann::json;

std::vector<uint8_t> RouteBytes(const gamebuild::MoveRouteDescription& route) {
  gamebuild::ByteWriter w;
  gamebuild::WriteMoveRoute(w, route);
  w.U8(0x55);  // what follows a route in a file
  return w.bytes;
}

struct RouteVerdict {
  bool whole;
  size_t pos;
  bool failed;
  Data_MoveRoute route;
};

// Over the first `size` bytes; the bytes after them stay readable, as in a
// file, so that a read past the end does not go unnoticed by luck.
RouteVerdict ReadStored(const std::vector<uint8_t>& bytes, size_t size) {
  RecordReader r(bytes.data(), size);
  const MapFileStoreRef store(new MapFileStore(r));
  PageMoveRoute route;
  const bool whole = route.Read(r, store);
  RouteVerdict v{whole, r.pos, r.failed, Data_MoveRoute()};
  if (whole) {
    EXPECT_TRUE(route.Build());
    v.route = route;
  }
  return v;
}

RouteVerdict ReadNow(const std::vector<uint8_t>& bytes, size_t size) {
  RecordReader r(bytes.data(), size);
  Data_MoveRoute route;
  const bool whole = route.Read(r);
  return {whole, r.pos, r.failed, route};
}

void ExpectSameRoute(const Data_MoveRoute& a, const Data_MoveRoute& b) {
  EXPECT_EQ(a.moveType, b.moveType);
  EXPECT_EQ(a.animationSpeed, b.animationSpeed);
  EXPECT_EQ(a.moveSpeed, b.moveSpeed);
  EXPECT_EQ(a.frequency, b.frequency);
  EXPECT_EQ(a.options, b.options);
  EXPECT_EQ(a.routeFlags, b.routeFlags);
  ASSERT_EQ(a.commands.size(), b.commands.size());
  for (size_t i = 0; i < a.commands.size(); ++i) {
    EXPECT_EQ(a.commands[i].code, b.commands[i].code) << i;
    EXPECT_EQ(a.commands[i].args, b.commands[i].args) << i;
    EXPECT_EQ(a.commands[i].text, b.commands[i].text) << i;
  }
}

// Every byte of a route replaced by values that matter to a count or a
// length, near the end of the data and far from it (where the check takes
// longer steps), and every cut: the check and the reader agree on whether the
// route is whole, on the reader's state and, when whole, on where it ends and
// what it holds.
TEST(StoredMoveRoutes, TheCheckAcceptsExactlyWhatTheReaderReads) {
  gamebuild::MoveRouteDescription spec;
  spec.moveType = 3;
  spec.options = 0x41;
  spec.commands = {{1, {}, ""}, {44, {3, -1}, "walk.wav"}, {0, {7}, {}}, {12, {}, "t"}};
  const std::vector<uint8_t> good = RouteBytes(spec);
  ASSERT_TRUE(ReadNow(good, good.size()).whole);
  struct Case {
    std::vector<uint8_t> bytes;
    size_t size;
  };
  std::vector<Case> cases;
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t v : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFF}) {
      std::vector<uint8_t> b = good;
      b[at] = v;
      cases.push_back({b, good.size()});
      b.resize(good.size() + 4000, 0x01);
      cases.push_back({std::move(b), good.size() + 4000});
    }
    cases.push_back({good, at});
  }
  // Over the command limit with room for every command: refused by both
  // without failing the reader.
  gamebuild::MoveRouteDescription longest;
  longest.commands.assign(MOVE_ROUTE_COMMAND_LIMIT + 1, {1, {}, {}});
  const std::vector<uint8_t> tooLong = RouteBytes(longest);
  cases.push_back({tooLong, tooLong.size()});

  size_t accepted = 0, refused = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [b, size] = cases[i];
    const RouteVerdict stored = ReadStored(b, size), now = ReadNow(b, size);
    ASSERT_EQ(stored.whole, now.whole) << "case " << i;
    ASSERT_EQ(stored.failed, now.failed) << "case " << i;
    if (!stored.whole) {
      ++refused;
      continue;
    }
    ++accepted;
    EXPECT_EQ(stored.pos, now.pos) << "case " << i;
    ExpectSameRoute(stored.route, now.route);
  }
  EXPECT_GT(accepted, 30u);
  EXPECT_GT(refused, 30u);
  EXPECT_FALSE(ReadStored(tooLong, tooLong.size()).failed);
}

// A reader that has already failed, or stands past its end, reads no command
// in either way, and both leave it alike.
TEST(StoredMoveRoutes, AReaderThatCannotReadAgreesToo) {
  const std::vector<uint8_t> bytes(2000, 0x01);
  struct Case {
    bool failed;
    size_t pos;
    int32_t count;
  };
  const Case cases[] = {{true, 0, 0}, {true, 0, 2}, {false, 2001, 0}, {false, 2001, 1}, {false, 1999, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failed << " " << c.pos << " " << c.count);
    RecordReader skim(bytes.data(), bytes.size(), c.pos), read(bytes.data(), bytes.size(), c.pos);
    skim.failed = read.failed = c.failed;
    CellVector<Data_MoveCommand> commands;
    EXPECT_EQ(SkimMoveCommands(skim, c.count), ReadMoveCommands(read, c.count, commands, nullptr));
    EXPECT_EQ(skim.failed, read.failed);
    EXPECT_EQ(skim.pos, read.pos);
  }
}

class StoredRoutesInMaps : public MapFolderTest {
 protected:
  // Event 1 with two pages and event 2 with one, each page with a route of
  // two commands.
  bool Load(Data_MapFile& map, const std::string& name, int32_t firstId = 1) {
    json page = {{"route", {{"move_type", 2}, {"commands", {{44, {3}, "t"}, {1, json::array(), ""}}}}}};
    json d = {{"format", "map"}, {"width", 2}, {"height", 2},
              {"envelope", {{"form", "scrambled"}, {"seeds", {7, 0, 3}}}},
              {"events", {{{"id", firstId}, {"name", "宿屋"}, {"pages", {page, page}}},
                          {{"id", firstId + 1}, {"name", "b"}, {"pages", {page}}}}}};
    WriteMapFile(name, gamebuild::BuildMapFile(d));
    return map.Load(name);
  }
  static void ExpectRoute(const Data_MoveRoute& route) {
    EXPECT_EQ(route.moveType, 2);
    ASSERT_EQ(route.commands.size(), 2u);
    EXPECT_EQ(route.commands[0].code, 44);
    EXPECT_EQ(route.commands[0].args, (std::vector<int32_t>{3}));
    EXPECT_EQ(route.commands[0].text, "t");
    EXPECT_EQ(route.commands[1].code, 1);
  }
  static void ExpectEvent(const Data_MapEvent& e, int32_t id, size_t pages) {
    EXPECT_EQ(e.id, id);
    ASSERT_EQ(e.pages.size(), pages);
    for (const Data_EventPage& p : e.pages) ExpectRoute(p.movement);
  }
};

// A route waits until first read, is built once where it is read, a copy of
// a waiting route shares its bytes, and a route written to is the page's own.
TEST_F(StoredRoutesInMaps, RoutesWaitUntilFirstUse) {
  Data_MapFile map;
  ASSERT_TRUE(Load(map, "m.mps"));
  Data_EventPage& page = map.events[0].pages[0];
  EXPECT_TRUE(page.movement.IsStored());
  const Data_EventPage copy = page;
  EXPECT_TRUE(copy.movement.IsStored());

  const Data_MoveCommand* first = &page.movement.Route().commands[0];
  EXPECT_FALSE(page.movement.IsStored());
  ExpectRoute(page.movement);
  EXPECT_EQ(&page.movement.Route().commands[0], first);
  EXPECT_TRUE(copy.movement.IsStored());

  page.movement.MutableRoute().commands[0].code = 45;
  const Data_EventPage written = page;
  EXPECT_EQ(written.movement.Route().commands[0].code, 45);
  // The other pages and the copy still read as stored.
  EXPECT_EQ(map.events[0].pages[1].movement.Route().commands[0].code, 44);
  EXPECT_EQ(copy.movement.Route().commands[0].code, 44);
}

// An event whose file is otherwise gone (its map freed, the events taken
// first) copied, moved and assigned over in every way, then the events it was
// given freed too.
TEST_F(StoredRoutesInMaps, EventsKeepTheirPagesThroughAssignments) {
  auto takeEvents = [this](const std::string& name, int32_t firstId) {
    auto map = std::make_unique<Data_MapFile>();
    EXPECT_TRUE(Load(*map, name, firstId));
    return std::move(map->events);
  };
  enum class Way { Copy, Move, CopyFewer, MoveFewer, Self };
  for (Way way : {Way::Copy, Way::Move, Way::CopyFewer, Way::MoveFewer, Way::Self}) {
    SCOPED_TRACE(static_cast<int>(way));
    std::vector<Data_MapEvent> target = takeEvents("a.mps", 1);
    std::vector<Data_MapEvent> source = takeEvents("b.mps", 11);
    // The event that alone holds its file once its neighbour is gone.
    target.pop_back();
    const size_t from = way == Way::CopyFewer || way == Way::MoveFewer ? 1 : 0;
    const int32_t id = way == Way::Self ? 1 : 11 + static_cast<int32_t>(from);
    const size_t pages = way == Way::Self || from == 0 ? 2 : 1;
    switch (way) {
      case Way::Copy:
      case Way::CopyFewer: target[0] = source[from]; break;
      case Way::Move:
      case Way::MoveFewer: target[0] = std::move(source[from]); break;
      case Way::Self: {
        Data_MapEvent& self = target[0];
        target[0] = self;
        target[0] = std::move(self);
        break;
      }
    }
    source.clear();
    ExpectEvent(target[0], id, pages);
    const Data_MapEvent copied = target[0];
    Data_MapEvent moved = std::move(target[0]);
    target.clear();
    ExpectEvent(copied, id, pages);
    ExpectEvent(moved, id, pages);
  }
}

// An event read again from other bytes, when it and its page alone held the
// file it was first read from: its pages leave that file's memory first.
TEST_F(StoredRoutesInMaps, AnEventReadAgainLetsGoOfItsFormerFile) {
  std::vector<Data_MapEvent> taken;
  {
    Data_MapFile map;
    ASSERT_TRUE(Load(map, "a.mps"));
    taken = std::move(map.events);
  }
  taken.erase(taken.begin());  // event 2, of one page
  json d = {{"format", "map"}, {"envelope", {{"form", "plain"}, {"utf8", true}}},
            {"events", {{{"id", 5}, {"pages", {{{"route", {{"commands", {{1, json::array(), ""}}}}}}}}}}}};
  const std::vector<uint8_t> bytes = gamebuild::BuildMapFile(d);
  RecordReader r(bytes.data(), bytes.size(), 20, true);
  Data_MapInfo info;
  ASSERT_TRUE(r.Skip(5) && info.Read(r) && r.Need(4));
  ASSERT_EQ(static_cast<int32_t>(RecordReader::LoadU32(r.data + r.pos)), MAP_NO_TILE_BLOCK);
  r.pos += 4;
  const MapFileStoreRef store(new MapFileStore(r));
  ASSERT_TRUE(taken[0].Read(r, store));
  EXPECT_EQ(taken[0].id, 5);
  ASSERT_EQ(taken[0].pages.size(), 1u);
  const Data_MoveRoute& route = taken[0].pages[0].movement;
  ASSERT_EQ(route.commands.size(), 1u);
  EXPECT_EQ(route.commands[0].code, 1);
}

// A damaged route fails the load with the damaged-map message, keeping the
// events before it.
TEST_F(StoredRoutesInMaps, ADamagedRouteFailsTheLoad) {
  json good = {{"id", 1}, {"pages", json::array({{{"route", {{"commands", {{44, {3}, "t"}}}}}}})}};
  json d = {{"format", "map"}, {"envelope", {{"form", "plain"}}}, {"events", {good, {{"id", 2}, {"pages", json::array({json::object()})}}}}};
  std::vector<uint8_t> bytes = gamebuild::BuildMapFile(d);
  // The second event's route is the last one in the file: its command count
  // (four bytes after its six settings bytes) made far larger than the file.
  const std::vector<uint8_t> settings = {3, 3, 3, 0, 3, 2, 0, 0, 0, 0};
  const auto at = std::find_end(bytes.begin(), bytes.end(), settings.begin(), settings.end());
  ASSERT_NE(at, bytes.end());
  at[9] = 0x01;  // 16,777,216 commands
  WriteMapFile("d.mps", bytes);
  Data_MapFile map;
  EXPECT_FALSE(map.Load("d.mps"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("d.mps"), std::string::npos);
  ASSERT_EQ(map.events.size(), 1u);
  EXPECT_EQ(map.events[0].pages[0].movement.Route().commands[0].text, "t");
}

}  // namespace
