// A page's graphic file name is kept as stored while the map loads and
// decoded when first read: what it decodes to in every form of file, and that
// no copy, move of a text, write or reload leaves a page pointing into memory
// that has gone (the sanitizer build checks the memory). Events are copied out
// of a map, not moved (see Data_MapFile).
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
#include "gamedata/record_reader.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"
#include "support/byte_builder.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Names of every kind the decoding tells apart: empty, ASCII inside and
// beyond a string's own room, Japanese, mixed.
const std::vector<std::string> kFiles = {"", "a.png", "CharaChip/walker_long_name.png", "歩行.png",
                                         "CharaChip/歩行" + std::string(30, 'x') + ".png"};

class WaitingTexts : public MapFolderTest {
 protected:
  void TearDown() override {
    LanguageIndex = savedLanguage_;
    MapFolderTest::TearDown();
  }

  // One event with a page per name, in the form given.
  static std::vector<uint8_t> FileBytes(bool utf8, bool scrambled) {
    json pages = json::array();
    for (const std::string& f : kFiles) pages.push_back({{"graphic_file", f}});
    json d = {{"format", "map"}, {"version", "f"}, {"width", 2}, {"height", 2},
              {"envelope", {{"form", scrambled ? "scrambled" : "plain"}, {"seeds", {scrambled ? 7 : 0, 0, 3}}, {"utf8", utf8}}},
              {"events", {{{"id", 1}, {"name", "e"}, {"pages", pages}}}}};
    return gamebuild::BuildMapFile(d);
  }
  bool Load(Data_MapFile& map, bool utf8, bool scrambled, const std::string& name = "m.mps") {
    WriteMapFile(name, FileBytes(utf8, scrambled));
    return map.Load(name);
  }

  static void ExpectFiles(const Data_MapEvent& event) {
    ASSERT_EQ(event.pages.size(), kFiles.size());
    for (size_t i = 0; i < kFiles.size(); ++i) EXPECT_EQ(event.pages[i].graphicFile, kFiles[i]) << i;
  }

  int savedLanguage_ = LanguageIndex;
};

TEST_F(WaitingTexts, LoadedNamesWaitAndDecodeAsTheReaderWouldInEveryForm) {
  for (bool utf8 : {true, false})
    for (bool scrambled : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "utf8 " << utf8 << " scrambled " << scrambled);
      Data_MapFile map;
      ASSERT_TRUE(Load(map, utf8, scrambled));
      const Data_MapEvent& event = map.events.at(0);
      // Only empty names are held decoded from the start.
      for (size_t i = 0; i < kFiles.size(); ++i) EXPECT_EQ(event.pages[i].graphicFile.IsWaiting(), !kFiles[i].empty()) << i;
      ExpectFiles(event);
      for (const Data_EventPage& page : event.pages) EXPECT_FALSE(page.graphicFile.IsWaiting());
      ExpectFiles(event);  // read again: the same, now decoded
    }
}

TEST_F(WaitingTexts, TheDecodingIsTheOneTheFileWasReadWith) {
  LanguageIndex = 1;  // code page 932
  Data_MapFile map;
  ASSERT_TRUE(Load(map, false, true));
  LanguageIndex = 5;  // code page 1252 from here on
  ExpectFiles(map.events.at(0));
}

TEST_F(WaitingTexts, CopiesMovesAndWritesOutliveTheMapTheyWereReadInto) {
  auto map = std::make_unique<Data_MapFile>();
  ASSERT_TRUE(Load(*map, false, true));
  // Everything below is taken before any name was read.
  CellVector<Data_EventPage>& pages = map->events[0].pages;
  const Data_EventPage pageCopy = pages[3];
  const MapText textCopy = pages[2].graphicFile;
  const MapText textMoved = std::move(pages[4].graphicFile);
  MapText assigned;
  assigned = pages[1].graphicFile;
  MapText moveAssigned = "old";
  moveAssigned = std::move(pages[3].graphicFile);
  pages[2].graphicFile = "written.png";  // a write replaces the waiting bytes
  const Data_MapEvent eventCopy = map->events[0];
  const Data_MapFile mapCopy = *map;

  // The memory they were read into is read over, then freed.
  ASSERT_TRUE(Load(*map, true, false, "other.mps"));
  map.reset();
  EXPECT_EQ(pageCopy.graphicFile, kFiles[3]);
  EXPECT_EQ(textCopy, kFiles[2]);
  EXPECT_EQ(textMoved, kFiles[4]);
  EXPECT_EQ(assigned, kFiles[1]);
  EXPECT_EQ(moveAssigned, kFiles[3]);
  for (const Data_MapEvent* e : {&eventCopy, &mapCopy.events.at(0)}) {
    ASSERT_EQ(e->pages.size(), kFiles.size());
    EXPECT_EQ(e->pages[1].graphicFile, kFiles[1]);
    EXPECT_EQ(e->pages[2].graphicFile, "written.png");
  }
}

// A name cut by the end of the data, or whose length passes it, fails the
// read however it would have been kept; the map shows the damaged message.
TEST_F(WaitingTexts, DamagedNamesFailTheLoad) {
  const std::vector<uint8_t> whole = FileBytes(false, false);
  // The offset of the first page's name: find "a.png" with its length before it.
  const std::string needle = "a.png";
  size_t at = 0;
  for (; at + needle.size() <= whole.size(); ++at)
    if (std::equal(needle.begin(), needle.end(), whole.begin() + static_cast<std::ptrdiff_t>(at))) break;
  ASSERT_LT(at + needle.size(), whole.size());
  const size_t length = at - 4;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the name", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at + 2))});
  cases.push_back({"cut inside its length", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length + 2))});
  for (uint32_t hostile : {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(whole.size())}) {
    std::vector<uint8_t> b = whole;
    for (int k = 0; k < 4; ++k) b[length + k] = static_cast<uint8_t>(hostile >> (8 * k));
    cases.push_back({"length past the end", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMapFile("bad.mps", c.bytes);
    Data_MapFile map;
    boxes.clear();
    EXPECT_FALSE(map.Load("bad.mps"));
    EXPECT_EQ(boxes.size(), 1u);
    for (const Data_MapEvent& e : map.events)
      for (const Data_EventPage& p : e.pages) EXPECT_EQ(p.graphicFile.str().find('\0'), std::string::npos);
  }
}

// Pages read without the map's memory decode their names straight away.
TEST_F(WaitingTexts, PagesReadOnTheirOwnHoldTheirNamesDecoded) {
  Bytes b;
  b.u8(0).i32(3).str("solo.png").u8(2).u8(1).u8(255).u8(0);
  b.u8(0);
  for (int i = 0; i < 4; ++i) b.u8(0x20);
  for (int i = 0; i < 8; ++i) b.i32(0);
  b.u8(3).u8(3).u8(3).u8(0).u8(3).u8(2).i32(0);  // route without commands
  b.i32(0);                                      // no commands
  b.i32(0).u8(0);                                // no settings, closing byte
  RecordReader r(b.b.data(), b.b.size());
  Data_EventPage page;
  ASSERT_TRUE(page.Read(r));
  EXPECT_FALSE(page.graphicFile.IsWaiting());
  EXPECT_EQ(page.graphicFile, "solo.png");
  EXPECT_EQ(r.pos, b.b.size());
}

}  // namespace
