// Map files read from hand-assembled bytes and from builder-made files, and
// what a missing or damaged file leaves behind.
#include <gtest/gtest.h>

#include "map_folder_test.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "gamebuild.h"
#include "gamedata/data_file.h"
#include "gamedata/database.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "support/byte_builder.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Message boxes and exit requests reach a test as entries in `boxes` and `exitCodes`, so a load
// that would end the program can be checked afterwards. Both lists add up within a test, and a
// test that expects a second box has to clear the first.
class MapFileTest : public MapFolderTest {
 protected:
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) { WriteMapFile(name, bytes); }
  // Builds a map description into `name` and loads it into `map`.
  bool BuildAndLoad(const json& description, Data_MapFile& map, const std::string& name = "m.mps") {
    // The result is that of the load, and after a failure `map` still holds whatever the load left
    // there, which the damage tests go on to inspect.
    Write(name, gamebuild::BuildMapFile(description));
    return map.Load(name);
  }
  // The format text is translated first and the name filled in afterwards, because the lookup key
  // is the text that still contains %s.
  std::string DamagedText(const std::string& name) const {
    return FormatMessageText(
        TranslateText("エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。"), {name});
  }
  // The damaged-map message box alone was shown.
  void ExpectDamagedMessage(const std::string& name) {
    // The assertion leaves only this helper, not the calling test. It is needed before `boxes[0]`,
    // which must not be read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, DamagedText(name));
    EXPECT_EQ(boxes[0].caption, TranslateText("マップ移動エラー"));
    EXPECT_EQ(boxes[0].buttons, KIT_MB_OK);
    // Emptied so that a test looping over several cases can again expect exactly one box in the
    // next round.
    boxes.clear();
  }
};

// The tiles of a constructed map (20 x 15).
constexpr size_t kDefaultMapTiles = 300;

// Every layer holds width x height tiles of the info: what the map world
// relies on whatever the load did.
void ExpectLayersFitInfo(const Data_MapFile& map) {
  // Both sides are widened before the multiplication, so the product is not formed in the narrower
  // type of the fields.
  const size_t tiles = static_cast<size_t>(map.info.width) * static_cast<size_t>(map.info.height);
  for (const auto& layer : map.layers) EXPECT_EQ(layer.size(), tiles);
}

// Twenty bytes, all 0 except the tag at 10 to 14 and the text flag at 16. No checksum is worked
// out for these files, which is why the seeds must stay 0.
std::vector<uint8_t> PlainHeader(bool utf8 = true) {
  std::vector<uint8_t> h(20, 0);
  const char tag[] = "VESKM";
  // Copies the five letters without the closing zero of the literal; byte 15 is 0 from the fill
  // anyway.
  for (int i = 0; i < 5; ++i) h[10 + i] = static_cast<uint8_t>(tag[i]);
  h[16] = utf8 ? 'U' : 0;
  return h;
}

// A page record with every field set apart from its neighbours.
void AppendPage(Bytes& b, int32_t graphic, uint8_t trigger, std::vector<int32_t> commandCodes) {
  // The graphic number also makes the file name, so a page read in the wrong place shows in two
  // fields: 3 goes with "chara/3.png".
  b.u8(0xAA).i32(graphic).str("chara/" + std::to_string(graphic) + ".png");
  b.u8(8).u8(2).u8(128).u8(1);  // direction, pattern, opacity, blend
  b.u8(trigger);
  b.u8(0x21).u8(0x41).u8(0x20).u8(0x20);
  // All four left sides come first, then all four right sides. A reader that took them in pairs
  // would find 2000005 in `right[0]`, where the test expects 7.
  b.i32(1100001).i32(2000005).i32(0).i32(0);
  b.i32(7).i32(1100002).i32(0).i32(0);
  // The closing 2 is the number of move commands that follow.
  b.u8(4).u8(5).u8(6).u8(1).u8(0x11).u8(1).i32(2);  // animation, move speed, frequency, type, options, flags
  b.u8(1).u8(0).u8(1).u8(0);                       // move command 1, no arguments, empty text
  // The text length counts the closing zero: 2 for "t", and 1 for the empty text of the command
  // before.
  b.u8(44).u8(1).i32(3).u8(2).u8('t').u8(0);       // move command 44 (3) "t"
  b.i32(static_cast<int32_t>(commandCodes.size()));
  for (int32_t code : commandCodes) b.u8(1).i32(code).u8(0).u8(0).u8(0);
  // Four bytes, one more than a default page holds, so the array has to grow to take them.
  b.i32(4).u8(9).u8(8).u8(7).u8(6);  // settings
  b.u8(0xBB);
}

// Position and pages derive from the arguments: id 2 lies at x 3, y 4, and each graphic number
// gives its page the trigger g % 5. The page count stands before the skipped bytes, the pages
// themselves after them.
void AppendEvent(Bytes& b, int32_t id, const std::string& name, std::vector<int32_t> pageGraphics) {
  b.u8(0xCC).i32(-1).i32(id).str(name).i32(id + 1).i32(id + 2);
  b.i32(static_cast<int32_t>(pageGraphics.size()));
  b.i32(3).u8(1).u8(2).u8(3);  // bytes the runtime skips
  for (int32_t g : pageGraphics) AppendPage(b, g, static_cast<uint8_t>(g % 5), {101, 150, 0});
  b.u8(0xDD);
}

// Neighbouring fields mostly hold different values, so a field that is skipped, swapped or read
// with the wrong width shows up as a wrong number further on.
TEST_F(MapFileTest, HandAssembledFileFollowsTheFormatTables) {
  Bytes b;
  b.raw(PlainHeader());
  // After the unused number and the version byte come the name, tileset 4, width 2, height 3 and
  // the count of the four events appended below.
  b.i32(12345).u8('e').str("Hand").i32(4).i32(2).i32(3).i32(4);
  // 3 layers of 2 x 3 cells make 18 tiles, which follow the event count directly. Within a layer y
  // runs fastest, so the file goes column by column.
  for (int32_t i = 0; i < 18; ++i) b.i32(1000 + i);  // cell (l, x, y) is element (l * 2 + x) * 3 + y
  AppendEvent(b, 5, "five", {1});
  AppendEvent(b, 2, "first two", {2, 3});
  AppendEvent(b, 9, "nine", {});
  AppendEvent(b, 2, "second two", {4});
  b.u8(0xEE);
  Write("hand.mps", b.b);

  Data_MapFile map;
  ASSERT_TRUE(map.Load("hand.mps"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(map.info.name, "Hand");
  EXPECT_EQ(map.info.tilesetNumber, 4);
  EXPECT_EQ(map.info.width, 2);
  EXPECT_EQ(map.info.height, 3);
  EXPECT_EQ(map.info.eventCount, 4);
  // The last cell shows the order: layer 2, x 1, y 2 is element (2 * 2 + 1) * 3 + 2 = 17 and holds
  // 1017.
  for (int l = 0; l < 3; ++l)
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 3; ++y) EXPECT_EQ(map.Tile(l, x, y), 1000 + (l * 2 + x) * 3 + y) << l << x << y;

  // Held in id order, equal ids in file order.
  std::vector<std::string> names;
  for (const auto& e : map.events) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"first two", "second two", "five", "nine"}));
  // Two events share id 2, and the search must give the first of them. An id that no event has
  // gives -1, not the place where it would belong.
  EXPECT_EQ(map.FindEventIndex(2), 0);
  EXPECT_EQ(map.FindEventIndex(5), 2);
  EXPECT_EQ(map.FindEventIndex(9), 3);
  EXPECT_EQ(map.FindEventIndex(3), -1);
  EXPECT_EQ(map.FindEventIndex(-1), -1);

  const Data_MapEvent& two = map.events[0];
  EXPECT_EQ(two.id, 2);
  EXPECT_EQ(two.x, 3);
  EXPECT_EQ(two.y, 4);
  EXPECT_EQ(two.pageCount, 2);
  ASSERT_EQ(two.pages.size(), 2u);
  // The page written with graphic 3, hence trigger 3. Taking the second page also proves that the
  // first one was read to its exact end.
  const Data_EventPage& page = two.pages[1];
  EXPECT_EQ(page.graphicNumber, 3);
  EXPECT_EQ(page.graphicFile, "chara/3.png");
  EXPECT_EQ(page.direction, 8);
  EXPECT_EQ(page.pattern, 2);
  EXPECT_EQ(page.opacity, 128);
  EXPECT_EQ(page.blendMode, 1);
  EXPECT_EQ(page.condition.trigger, 3);
  EXPECT_EQ(std::vector<uint8_t>(page.condition.flags, page.condition.flags + 4),
            (std::vector<uint8_t>{0x21, 0x41, 0x20, 0x20}));
  EXPECT_EQ(page.condition.left[0], 1100001);
  EXPECT_EQ(page.condition.left[1], 2000005);
  EXPECT_EQ(page.condition.right[0], 7);
  EXPECT_EQ(page.condition.right[1], 1100002);
  const Data_MoveRoute& route = page.movement;
  EXPECT_EQ(route.animationSpeed, 4);
  EXPECT_EQ(route.moveSpeed, 5);
  EXPECT_EQ(route.frequency, 6);
  EXPECT_EQ(route.moveType, 1);
  EXPECT_EQ(route.options, 0x11);
  EXPECT_EQ(route.routeFlags, 1);
  ASSERT_EQ(route.commands.size(), 2u);
  EXPECT_EQ(route.commands[1].code, 44);
  EXPECT_EQ(route.commands[1].args, (std::vector<int32_t>{3}));
  EXPECT_EQ(route.commands[1].text, "t");
  EXPECT_EQ(page.commandCount, 3);
  ASSERT_EQ(page.commands.size(), 3u);
  EXPECT_EQ(page.commands[0].Code(), 101);
  EXPECT_EQ(page.commands[1].Code(), 150);
  EXPECT_EQ(page.commands[2].Code(), CMD_END_OF_LIST);
  EXPECT_EQ(std::vector<uint8_t>(page.settings.begin(), page.settings.end()), (std::vector<uint8_t>{9, 8, 7, 6}));

  // A page count of 0 keeps one default page, whose conditions always hold.
  const Data_MapEvent& nine = map.events[3];
  // `pageCount` keeps the number stored in the file, while `pages` holds at least one entry. The
  // two differ here, so the count is no bound for the vector.
  EXPECT_EQ(nine.pageCount, 0);
  ASSERT_EQ(nine.pages.size(), 1u);
  EXPECT_EQ(nine.pages[0].graphicNumber, -1);
  EXPECT_EQ(std::vector<uint8_t>(nine.pages[0].settings.begin(), nine.pages[0].settings.end()),
            (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_TRUE(nine.pages[0].condition.IsMet(9, [](int32_t) { return 1; }));
}

TEST_F(MapFileTest, NoTileBlockIsFourBytesAndLeavesEveryTileEmpty) {
  Bytes b;
  b.raw(PlainHeader());
  // The -1 takes the place of the tiles, which would need 3 x 2 x 3 numbers, or 72 bytes.
  b.i32(0).u8('f').str("Empty").i32(0).i32(3).i32(2).i32(1).i32(-1);
  AppendEvent(b, 1, "one", {1});
  b.u8(0);
  Write("empty.mps", b.b);
  Data_MapFile map;
  ASSERT_TRUE(map.Load("empty.mps"));
  ExpectLayersFitInfo(map);
  for (const auto& layer : map.layers)
    EXPECT_TRUE(std::all_of(layer.begin(), layer.end(), [](int32_t t) { return t == MAP_NO_TILE; }));
  // The event directly after the marker comes out right only if exactly four bytes were taken for
  // the missing block.
  ASSERT_EQ(map.events.size(), 1u);
  EXPECT_EQ(map.events[0].name, "one");
}

TEST_F(MapFileTest, ConstructedMapHasTheDefaults) {
  Data_MapFile map;
  EXPECT_EQ(map.info.name, TranslateText("なし"));
  EXPECT_EQ(map.info.width, 20);
  EXPECT_EQ(map.info.height, 15);
  ExpectLayersFitInfo(map);
  // 20 x 15 tiles make 300, so 299 is the last tile of the last layer.
  EXPECT_EQ(map.layers[2][299], MAP_NO_TILE);
  EXPECT_TRUE(map.events.empty());
  // A page is usable before anything is read into it: it already holds one command and three
  // settings bytes.
  Data_EventPage page;
  ASSERT_EQ(page.commands.size(), 1u);
  EXPECT_EQ(page.settings.size(), 3u);
  EXPECT_EQ(page.condition.flags[3], 0x20);
}

// ---- builder round trips ----

json SampleDescription(const std::string& version, const std::string& form, bool utf8, bool stored) {
  // The event with id 4 is listed before the one with id 1, so after a load the inn is `events[1]`
  // and "A" is `events[0]`. Plain files get seeds of 0, which leaves their checksum unchecked.
  json d = {{"format", "map"},
            {"version", version},
            {"envelope", {{"form", form}, {"seeds", form == "plain" ? json({0, 0, 0}) : json({9, 0, 250})}, {"utf8", utf8}}},
            {"name", "始まりの町"},
            {"tileset", 3},
            {"width", 3},
            {"height", 2},
            {"events",
             {{{"id", 4}, {"name", "宿屋"}, {"x", 2}, {"y", 1},
               {"pages",
                {{{"graphic_file", "町人.png"}, {"trigger", 2},
                  {"conditions", {{{"left", 1100000}, {"comparison", 1}, {"right", 3}}}},
                  {"route", {{"move_type", 2}, {"commands", {{1, json::array(), ""}}}}},
                  {"commands", {{101, {0}, {{"strings", {"いらっしゃい"}}}}}}}}}},
              {{"id", 1}, {"name", "A"}}}}};
  // A layer is given as rows of y or as one number that fills it, and "none" leaves out the whole
  // block. The rows run across the file's column order: 4 starts the second row, so it is `Tile(0,
  // 0, 1)`, element 1 in the file.
  d["layers"] = stored ? json({{{1, 2, 3}, {4, 5, 6}}, 100000, {{7, 100000, 9}, {200000, 11, -5}}}) : json("none");
  return d;
}

TEST_F(MapFileTest, BuilderRoundTripsOverVersionsFormsAndTileBlocks) {
  for (const char* version : {"e", "f"})
    for (const char* form : {"plain", "scrambled"})
      for (bool utf8 : {true, false})
        for (bool stored : {true, false}) {
          // Sixteen combinations run through the same checks; without the trace a failure would
          // not say which one it belongs to.
          SCOPED_TRACE(testing::Message() << version << " " << form << " utf8 " << utf8 << " stored " << stored);
          Data_MapFile map;
          ASSERT_TRUE(BuildAndLoad(SampleDescription(version, form, utf8, stored), map));
          EXPECT_TRUE(boxes.empty());
          EXPECT_TRUE(exitCodes.empty());
          EXPECT_EQ(map.info.name, "始まりの町");
          EXPECT_EQ(map.info.tilesetNumber, 3);
          ExpectLayersFitInfo(map);
          EXPECT_EQ(map.Tile(0, 2, 0), stored ? 3 : MAP_NO_TILE);
          EXPECT_EQ(map.Tile(0, 0, 1), stored ? 4 : MAP_NO_TILE);
          // The same value is expected either way: the 100000 that fills this layer when stored is
          // what an empty tile reads as.
          EXPECT_EQ(map.Tile(1, 1, 1), MAP_NO_TILE);
          EXPECT_EQ(map.Tile(2, 2, 1), stored ? -5 : MAP_NO_TILE);
          ASSERT_EQ(map.events.size(), 2u);
          EXPECT_EQ(map.events[0].name, "A");
          const Data_EventPage& page = map.events[1].pages[0];
          EXPECT_EQ(map.events[1].name, "宿屋");
          EXPECT_EQ(page.graphicFile, "町人.png");
          EXPECT_EQ(page.condition.trigger, 2);
          // The description gives only comparison 1; the flag byte is what the builder makes of
          // it.
          EXPECT_EQ(page.condition.flags[0], 0x11);
          EXPECT_EQ(page.condition.left[0], 1100000);
          EXPECT_EQ(page.movement.Route().moveType, 2);
          // The description lists one command, but the loaded list also carries the end-of-list
          // command that closes it.
          ASSERT_EQ(page.commands.size(), 2u);
          EXPECT_EQ(page.commands[0].Strings()[0], "いらっしゃい");
          EXPECT_EQ(page.commands[1].Code(), CMD_END_OF_LIST);
        }
}

// Layers larger than the reader's copy block, of a size that is not a whole
// number of blocks, behind a name that leaves them unaligned: every tile of
// every layer comes back where it was written.
TEST_F(MapFileTest, LargeLayersComeBackTileForTile) {
  gamebuild::MapDescription spec;
  // The name takes four bytes with its closing zero, so what follows the info starts at 20 + 4 + 1
  // + 4 + 4 + 16 = 49, which is no multiple of four.
  spec.name = "abc";
  spec.width = 45;
  spec.height = 50;
  // The layers are optional and hold nothing until this call; the dereferences below need them
  // present.
  spec.layers.emplace();
  const size_t tiles = 45 * 50;
  for (int l = 0; l < 3; ++l) {
    (*spec.layers)[l].resize(tiles);
    // No value occurs twice: layer 0 holds multiples of 7, layer 1 those plus 1, and layer 2
    // negative numbers. None is -1 either, so the first tile cannot pass for the marker of a
    // missing block.
    for (size_t i = 0; i < tiles; ++i) (*spec.layers)[l][i] = static_cast<int32_t>(i * 7 + l) * (l == 2 ? -1 : 1);
  }
  Write("large.mps", gamebuild::BuildMapFile(spec));
  Data_MapFile map;
  ASSERT_TRUE(map.Load("large.mps"));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(map.layers[l], (*spec.layers)[l]) << "layer " << l;
}

TEST_F(MapFileTest, FindEventIndexGivesWhatASearchFromTheFrontFinds) {
  // Ids stored out of order with repeats.
  const std::vector<int32_t> ids = {5, 2, 9, 2, -3, 9, 0, 5, 5, 100, -3, 7};
  // Each event is named after its place in the file, which lets the order among equal ids be
  // checked after sorting.
  json events = json::array();
  for (size_t i = 0; i < ids.size(); ++i) events.push_back({{"id", ids[i]}, {"name", std::to_string(i)}, {"pages", json::array()}});
  Data_MapFile map;
  ASSERT_TRUE(BuildAndLoad({{"format", "map"}, {"events", events}}, map));
  ASSERT_EQ(map.events.size(), ids.size());
  for (size_t i = 1; i < map.events.size(); ++i) {
    ASSERT_LE(map.events[i - 1].id, map.events[i].id);
    // Equal ids keep their file order.
    if (map.events[i - 1].id == map.events[i].id) {
      // Compared as numbers, since as text "10" would come before "4", the names of the two events
      // with id -3.
      EXPECT_LT(std::stoi(map.events[i - 1].name), std::stoi(map.events[i].name));
    }
  }
  // The range starts below the smallest id and ends above the largest, and takes in the gaps
  // between them.
  for (int32_t id = -5; id <= 101; ++id) {
    // The loop stops at the first match and so gives the lowest index. Sorted, the ids begin -3,
    // -3, 0, 2, 2, 5: id 2 gives 3, and id 3 gives -1.
    int32_t linear = -1;
    for (size_t i = 0; i < map.events.size() && linear < 0; ++i)
      if (map.events[i].id == id) linear = static_cast<int32_t>(i);
    EXPECT_EQ(map.FindEventIndex(id), linear) << id;
  }
}

TEST_F(MapFileTest, PageWithoutCommandsGetsOneEndOfListCommand) {
  // With `terminate` off the file stores no command at all, so the one found afterwards was
  // supplied on loading, and `commandCount` still says 0.
  json page = {{"commands", json::array()}, {"terminate", false}};
  Data_MapFile map;
  ASSERT_TRUE(BuildAndLoad({{"format", "map"}, {"events", {{{"id", 0}, {"pages", {page}}}}}}, map));
  const Data_EventPage& read = map.events[0].pages[0];
  EXPECT_EQ(read.commandCount, 0);
  ASSERT_EQ(read.commands.size(), 1u);
  EXPECT_EQ(read.commands[0].Code(), CMD_END_OF_LIST);
}

TEST_F(MapFileTest, LongNamesAreReadWhole) {
  const std::string longName(700, 'n');
  // The Japanese ending sits behind 600 letters, so it is lost or garbled if the text is cut or
  // converted only in part. The file is written with the UTF-8 flag off.
  const std::string longFile = std::string(600, 'f') + "日本語";
  json d = {{"format", "map"},
            {"name", longName},
            {"envelope", {{"utf8", false}}},
            {"events", {{{"id", 0}, {"name", longName + "e"}, {"pages", {{{"graphic_file", longFile}}}}}}}};
  Data_MapFile map;
  ASSERT_TRUE(BuildAndLoad(d, map));
  EXPECT_EQ(map.info.name, longName);
  EXPECT_EQ(map.events[0].name, longName + "e");
  EXPECT_EQ(map.events[0].pages[0].graphicFile, longFile);
}

TEST_F(MapFileTest, SettingsGrowToTheStoredLengthAndKeepThree) {
  // Stored bytes replace the front of three zero bytes, and a longer list extends them: {4} gives
  // {4, 0, 0}, while five bytes are kept as five.
  for (const auto& [stored, expected] : std::vector<std::pair<std::vector<int>, std::vector<uint8_t>>>{
           {{}, {0, 0, 0}}, {{4}, {4, 0, 0}}, {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}}) {
    Data_MapFile map;
    ASSERT_TRUE(BuildAndLoad({{"format", "map"}, {"events", {{{"pages", {{{"settings", stored}}}}}}}}, map));
    const auto& settings = map.events[0].pages[0].settings;
    EXPECT_EQ(std::vector<uint8_t>(settings.begin(), settings.end()), expected);
  }
}

// The commands of a loaded map lie in memory the map file holds: copies,
// moves and assignments must leave every map with commands it can read after
// the others are reloaded or gone (the sanitizer build checks the memory).
TEST_F(MapFileTest, CopiesAndMovesKeepTheirCommandsThroughReloads) {
  // A failed assertion in here returns from the lambda only, and the test goes on with its next
  // step.
  auto expectSample = [](const Data_MapFile& map) {
    ASSERT_EQ(map.events.size(), 2u);
    const Data_EventPage& page = map.events[1].pages[0];
    ASSERT_EQ(page.commands.size(), 2u);
    EXPECT_EQ(page.commands[0].Strings()[0], "いらっしゃい");
    EXPECT_EQ(page.movement.Route().commands.size(), 1u);
  };
  Write("a.mps", gamebuild::BuildMapFile(SampleDescription("f", "plain", true, true)));
  Write("b.mps", gamebuild::BuildMapFile(json{{"format", "map"}, {"events", {{{"id", 7}}}}}));
  Data_MapFile original;
  ASSERT_TRUE(original.Load("a.mps"));
  Data_MapFile copy(original);
  Data_MapFile assigned;
  assigned = original;
  // A single event taken out of its map must keep its commands readable too, even after the map
  // has been loaded anew.
  Data_MapEvent event = original.events[1];
  ASSERT_TRUE(original.Load("b.mps"));  // replaces what the copies were taken from
  expectSample(copy);
  expectSample(assigned);
  EXPECT_EQ(event.pages[0].commands[0].Strings()[0], "いらっしゃい");

  Data_MapFile moved(std::move(copy));
  expectSample(moved);
  Data_MapFile target;
  ASSERT_TRUE(target.Load("a.mps"));
  // The target already holds a loaded map, so the move has to replace existing commands as well as
  // take over new ones.
  target = std::move(moved);
  expectSample(target);
  // `original` has held b.mps since its second load, hence the single event with id 7.
  target = original;
  EXPECT_EQ(target.events[0].id, 7);
  {
    Data_MapFile scoped;
    ASSERT_TRUE(scoped.Load("a.mps"));
    // The source is gone at the closing brace, so the check after it reads commands that
    // `assigned` must keep alive itself.
    assigned = scoped;
  }
  expectSample(assigned);
}

// The sample game's start map: the file the system database names in type 0
// row 0, string item 0, below the data folder.
TEST_F(MapFileTest, SampleGameCarriesItsStartMap) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  gamebuild::BuildGame(json::parse(in), here_.folder().str() + "/game");
  const std::string data = here_.folder().str() + "/game/Data/";
  // Cleared before loading, so that the name can only come from the game just built, and again
  // afterwards so that no rows stay behind for other tests.
  ResetDatabases();
  ASSERT_TRUE(LoadDatabasesFrom(data, false));
  // Held in a string of its own, because the databases are reset on the next line while the name
  // is still needed.
  const std::string name = SystemDatabase.GetString(0, 0, 0);
  ResetDatabases();
  // The path ends in a slash, since file names are simply appended to it.
  BasePath = data;
  Data_MapFile map;
  ASSERT_TRUE(map.Load(name)) << name;
  EXPECT_TRUE(boxes.empty());
  EXPECT_GE(map.events.size(), 3u);
  ExpectLayersFitInfo(map);
  EXPECT_NE(map.Tile(0, 0, 0), MAP_NO_TILE);
}

// ---- missing and damaged files ----

TEST_F(MapFileTest, MissingFileAndEmptyNameLeaveTheRecordUnchanged) {
  Data_MapFile map;
  // The map is filled first; a failed load of a file that is not there must leave all of it in
  // place, unlike a damaged file, which replaces the record.
  ASSERT_TRUE(BuildAndLoad(SampleDescription("f", "plain", true, true), map, "kept.mps"));
  for (const std::string name : {"", "Nowhere.mps"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(map.Load(name));
    ASSERT_EQ(boxes.size(), 1u);
    const std::string expected =
        name.empty() ? std::string(TranslateText("マップファイル名が設定されていないマップに移動しようとしました。"))
                     : FormatMessageText(TranslateText("マップファイル %s がありません"), {BasePath + name});
    // This message shows the full path, base folder included, whereas the one for a damaged map
    // gives the name alone.
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].caption, TranslateText("読み込みエラー"));
    EXPECT_EQ(boxes[0].buttons, KIT_MB_OKCANCEL);
    boxes.clear();
    EXPECT_EQ(map.info.name, "始まりの町");
    EXPECT_EQ(map.events.size(), 2u);
    EXPECT_EQ(map.Tile(0, 2, 0), 3);
  }
}

TEST_F(MapFileTest, DamagedHeadersAndSizesGiveTheDamagedMessageAndDefaultLayers) {
  struct Case {
    const char* what;
    json changes;
  };
  // 4097 x 4096 is one column more than the 4096 x 4096 of the last case. 0x10000 x 0x10000 is 2
  // to the 32nd, which becomes 0 in 32 bits and would then look like a small map.
  const Case cases[] = {
      {"unknown version", {{"version", "g"}}},
      {"width 0", {{"width", 0}}},
      {"negative height", {{"height", -1}}},
      {"more tiles than a map holds", {{"width", 4097}, {"height", 4096}}},
      {"a size whose product overflows", {{"width", 0x10000}, {"height", 0x10000}}},
      {"event count past the end", {{"event_count", 1000000}}},
      {"negative event count", {{"event_count", -1}}},
      {"the largest map without tiles, its event count past the end",
       {{"width", 4096}, {"height", 4096}, {"event_count", 1000000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json d = {{"format", "map"}, {"events", {{{"id", 1}}}}};
    // Overwrites top-level keys only, so each file differs from a good one in just the values its
    // case names.
    d.update(c.changes);
    Data_MapFile map;
    // Leftovers from before, so that the empty list expected below proves that the load cleared
    // them.
    map.events.resize(3);
    EXPECT_FALSE(BuildAndLoad(d, map, "bad.mps"));
    ExpectDamagedMessage("bad.mps");
    ExpectLayersFitInfo(map);
    // Widened first, so that an oversized map could not wrap round and slip under the limit.
    EXPECT_LE(static_cast<int64_t>(map.info.width) * map.info.height, MAP_TILE_LIMIT);
    // Nothing was sized from the header of a file that cannot hold it.
    EXPECT_EQ(map.layers[0].size(), kDefaultMapTiles);
    EXPECT_TRUE(map.events.empty());
  }
}

TEST_F(MapFileTest, HostileCountsInsideEventsEndTheLoad) {
  const json goodPage = {{"commands", {{101, {0}}}}};
  struct Case {
    const char* what;
    json event;
  };
  // Each count is either negative or far beyond what the small file can hold, and the load has to
  // end with the ordinary damaged-map message.
  const Case cases[] = {
      {"page count", {{"id", 2}, {"page_count", 0x7FFFFFFF}, {"pages", {goodPage}}}},
      {"negative page count", {{"id", 2}, {"page_count", -2}}},
      {"unused byte count", {{"id", 2}, {"unused_count", 0x10000000}}},
      {"negative unused count", {{"id", 2}, {"unused_count", -1}}},
      {"command count", {{"id", 2}, {"pages", {{{"command_count", 0x40000000}}}}}},
      {"negative command count", {{"id", 2}, {"pages", {{{"command_count", -1}}}}}},
      {"settings count", {{"id", 2}, {"pages", {{{"settings_count", 500000}}}}}},
      {"negative settings count", {{"id", 2}, {"pages", {{{"settings_count", -7}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad event stands between two good ones. The first is complete before the damage and
    // stays; the third is never reached, although its own bytes are sound.
    json d = {{"format", "map"},
              {"width", 2},
              {"height", 2},
              {"layers", {7, 8, 9}},
              {"events", {{{"id", 1}, {"name", "whole"}, {"pages", {goodPage}}}, c.event, {{"id", 3}}}}};
    Data_MapFile map;
    EXPECT_FALSE(BuildAndLoad(d, map, "bad.mps"));
    ExpectDamagedMessage("bad.mps");
    // What was read before the damage is kept: the info, the tiles and the
    // whole events before it, never the event cut short.
    EXPECT_EQ(map.info.width, 2);
    ExpectLayersFitInfo(map);
    EXPECT_EQ(map.Tile(1, 1, 1), 8);
    ASSERT_EQ(map.events.size(), 1u);
    EXPECT_EQ(map.events[0].name, "whole");
  }
}

TEST_F(MapFileTest, StoredTileBlockMustLieInTheFile) {
  // A 1000 x 1000 map whose block marker is not -1: 12,000,000 bytes of tiles
  // that the file does not hold.
  std::vector<uint8_t> bytes = gamebuild::BuildMapFile(json{{"format", "map"}, {"envelope", {{"form", "plain"}}},
                                                            {"width", 1000}, {"height", 1000}});
  const size_t marker = 20 + 4 + 1 + 4 + 1 + 16;  // unused, version, empty name, four int32
  // Guards the offset: if the layout before the marker changes, the test stops here and does not
  // alter some other byte.
  ASSERT_EQ(bytes[marker], 0xFF);
  // One byte of the four is enough, since the number is then no longer -1 and the block counts as
  // stored.
  bytes[marker] = 0;
  Write("block.mps", bytes);
  Data_MapFile map;
  EXPECT_FALSE(map.Load("block.mps"));
  ExpectDamagedMessage("block.mps");
  ExpectLayersFitInfo(map);
  // The layers still have their default size, so the missing tiles were noticed before anything
  // was sized for a million cells.
  EXPECT_EQ(map.layers[0].size(), kDefaultMapTiles);
}

// The events keep the bytes they were read from; the tiles before them,
// nearly all of a large map's file, are not kept a second time.
TEST_F(MapFileTest, TheEventsKeepTheirBytesWithoutTheTiles) {
  Data_MapFile map;
  ASSERT_TRUE(BuildAndLoad(json{{"format", "map"}, {"width", 1000}, {"height", 1000}, {"layers", {1, 2, 3}},
                                {"events", {{{"id", 4}, {"pages", {{{"commands", {{101, {0}, {{"strings", {"Hi"}}}}}}}}}}}}},
                           map));
  ASSERT_TRUE(map.StoredFile());
  // The tiles alone take 1000 x 1000 x 3 x 4 = 12,000,000 bytes in the file, so a limit of 1000
  // shows that they were dropped.
  EXPECT_LT(map.StoredFile()->Size(), 1000u);
  EXPECT_EQ(map.Tile(2, 999, 999), 3);
  // The commands are read after the tiles were dropped from the kept bytes, so they must still
  // point to the right place in what remains.
  const EventCommandList& commands = map.events[0].pages[0].commands.List();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].Strings()[0], "Hi");
}

TEST_F(MapFileTest, EveryCutOfAFileIsDamaged) {
  json d = SampleDescription("f", "plain", false, true);
  // A second page with arguments and two strings puts cuts inside these parts as well.
  d["events"][0]["pages"].push_back({{"commands", {{102, {1, 2}, {{"strings", {"a", "b"}}}}}}});
  const std::vector<uint8_t> whole = gamebuild::BuildMapFile(d);
  // Runs from an empty file to one that lacks only its last byte, so even the closing byte has to
  // be present.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Write("cut.mps", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    Data_MapFile map;
    EXPECT_FALSE(map.Load("cut.mps"));
    ExpectDamagedMessage("cut.mps");
    ExpectLayersFitInfo(map);
    // An event cut short is not kept, so whatever remains has at least one page.
    for (const auto& e : map.events) EXPECT_FALSE(e.pages.empty());
  }
}

TEST_F(MapFileTest, ChecksumFailureMovesTheFileAside) {
  json d = SampleDescription("f", "scrambled", true, true);
  std::vector<uint8_t> bytes = gamebuild::BuildMapFile(d);
  bytes.back() ^= 0x40;  // the closing byte: read, unused, covered by the checksum
  Write("sum.mps", bytes);
  Data_MapFile map;
  EXPECT_FALSE(map.Load("sum.mps"));
  // The exit is only recorded here, so the test can go on to look for the renamed file.
  EXPECT_EQ(exitCodes, (std::vector<int>{1}));
  EXPECT_TRUE(std::filesystem::exists(here_.folder().path() / "sum.mps.broken"));

  // A plain body is checked too when a seed is not 0; with seeds 0 it is not.
  d["envelope"] = {{"form", "plain"}, {"seeds", {0, 0, 5}}};
  bytes = gamebuild::BuildMapFile(d);
  bytes.back() ^= 0x40;
  // The file has to be written again, because the failed load renamed the one before.
  Write("sum.mps", bytes);
  EXPECT_FALSE(map.Load("sum.mps"));
  // The list was not cleared, so the first entry is from the scrambled file and the second from
  // this one.
  EXPECT_EQ(exitCodes, (std::vector<int>{1, 1}));
  d["envelope"] = {{"form", "plain"}};
  bytes = gamebuild::BuildMapFile(d);
  bytes.back() ^= 0x40;
  Write("sum.mps", bytes);
  // The closing byte is still altered, but with no seed set nothing compares the sum, and the
  // count of exits stays at two.
  EXPECT_TRUE(map.Load("sum.mps"));
  EXPECT_EQ(exitCodes.size(), 2u);
}

}  // namespace
