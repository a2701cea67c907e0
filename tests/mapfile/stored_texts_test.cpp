// A map's command lists are kept as stored and built, their texts decoded,
// when first asked for: what the texts decode to, and that no copy, move or
// reload of the map leaves a command pointing into memory that has gone.
#include <gtest/gtest.h>

#include "map_folder_test.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gamebuild.h"
#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Texts of every kind the decoding tells apart: empty, ASCII (kept as it is
// by the code page), Japanese, mixed, and longer than a string holds inside.
const std::vector<std::string> kTexts = {"", "plain words", "いらっしゃい", "HP 100 回復", std::string(40, 'x') + "終"};

class StoredTexts : public MapFolderTest {
 protected:
  void TearDown() override {
    LanguageIndex = savedLanguage_;
    MapFolderTest::TearDown();
  }

  // One event, one page: a message command per text (and a choice of two,
  // read the general way), in the form given.
  bool Load(Data_MapFile& map, bool utf8, bool scrambled, const std::string& name = "m.mps") {
    json commands = json::array();
    for (const std::string& t : kTexts) commands.push_back({101, {0}, {{"strings", {t}}}});
    commands.push_back({102, {2}, {{"strings", {"はい", "no"}}}});
    json d = {{"format", "map"}, {"version", "f"}, {"width", 2}, {"height", 2},
              {"envelope", {{"form", scrambled ? "scrambled" : "plain"}, {"seeds", {scrambled ? 7 : 0, 0, 3}}, {"utf8", utf8}}},
              {"events", {{{"id", 1}, {"name", "e"}, {"pages", {{{"commands", commands}}}}}}}};
    WriteMapFile(name, gamebuild::BuildMapFile(d));
    return map.Load(name);
  }

  static const EventCommandList& Commands(const Data_MapFile& map) { return map.events.at(0).pages[0].commands; }

  // Every text but that of the command `movedFrom`.
  static void ExpectTexts(const EventCommandList& commands, size_t movedFrom = SIZE_MAX) {
    ASSERT_EQ(commands.size(), kTexts.size() + 2);
    for (size_t i = 0; i < kTexts.size(); ++i) {
      if (i == movedFrom) continue;
      ASSERT_EQ(commands[i].Strings().size(), 1u) << i;
      EXPECT_EQ(commands[i].Strings()[0], kTexts[i]) << i;
    }
    EXPECT_EQ(commands[kTexts.size()].Strings().ToVector(), (std::vector<std::string>{"はい", "no"}));
  }

  int savedLanguage_ = LanguageIndex;
};

TEST_F(StoredTexts, DecodeAsTheReaderWouldInEveryForm) {
  for (bool utf8 : {true, false})
    for (bool scrambled : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "utf8 " << utf8 << " scrambled " << scrambled);
      Data_MapFile map;
      ASSERT_TRUE(Load(map, utf8, scrambled));
      ExpectTexts(Commands(map));
      // Asked for again: the same texts, now held decoded.
      ExpectTexts(Commands(map));
    }
}

TEST_F(StoredTexts, TheDecodingIsTheOneTheFileWasReadWith) {
  LanguageIndex = 1;  // code page 932
  Data_MapFile map;
  ASSERT_TRUE(Load(map, false, true));
  LanguageIndex = 5;  // code page 1252 from here on
  ExpectTexts(Commands(map));
}

TEST_F(StoredTexts, CopiesMovesAndReloadsKeepTheirTexts) {
  auto map = std::make_unique<Data_MapFile>();
  ASSERT_TRUE(Load(*map, false, true));
  // Taken out of the map before any text was asked for.
  EventCommandList& commands = map->events[0].pages[0].commands.MutableList();
  const Data_EventCommand copied = commands[2];
  const Data_EventCommand moved = std::move(commands[3]);
  const EventCommandList listCopy = Commands(*map);
  Data_MapFile mapCopy = *map;
  Data_MapFile mapMoved = std::move(*map);
  ExpectTexts(Commands(mapMoved), 3);  // the move keeps the memory the texts lie in

  // The map the commands were read into is read over, then freed.
  ASSERT_TRUE(Load(mapMoved, true, false, "other.mps"));
  map.reset();
  mapMoved = Data_MapFile();
  EXPECT_EQ(copied.Strings().ToVector(), (std::vector<std::string>{kTexts[2]}));
  EXPECT_EQ(moved.Strings().ToVector(), (std::vector<std::string>{kTexts[3]}));
  ExpectTexts(mapCopy.events[0].pages[0].commands, 3);
  ExpectTexts(listCopy, 3);
}

TEST_F(StoredTexts, WritingToAWaitingTextStartsFromItsDecoding) {
  Data_MapFile map;
  ASSERT_TRUE(Load(map, false, true));
  Data_EventCommand& c = map.events[0].pages[0].commands[2];
  c.MutableStrings().push_back("second");
  EXPECT_EQ(c.Strings().ToVector(), (std::vector<std::string>{"いらっしゃい", "second"}));
}

}  // namespace

namespace {

// A page's commands wait as stored, as a whole list: what the page shows
// without its commands (size, route, graphic) leaves them waiting; the first
// command asked for builds the list, with its texts held decoded and no
// other extras.
TEST_F(StoredTexts, AListWaitsUntilACommandIsAskedFor) {
  Data_MapFile map;
  ASSERT_TRUE(Load(map, false, true));
  const Data_EventPage& page = map.events[0].pages[0];
  EXPECT_TRUE(page.commands.IsStored());
  EXPECT_EQ(page.commands.size(), kTexts.size() + 2);
  EXPECT_TRUE(page.movement.Route().commands.empty());
  EXPECT_EQ(page.graphicFile.str(), "");
  EXPECT_TRUE(page.commands.IsStored());
  const Data_EventCommand& c = page.commands[2];
  EXPECT_FALSE(page.commands.IsStored());
  EXPECT_TRUE(c.MoveRoute().empty());
  EXPECT_TRUE(c.JumpTargets().empty());
  ASSERT_EQ(c.Strings().size(), 1u);
  EXPECT_EQ(c.Strings()[0], kTexts[2]);
}

}  // namespace
