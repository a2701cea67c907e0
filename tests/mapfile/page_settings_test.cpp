// A page's settings list is kept inside the page while short and moves to its
// own memory when long: every length must come back whole through loading,
// the growth of the page and event lists, copies and moves of the map.
#include <gtest/gtest.h>

#include "map_folder_test.h"

#include <string>
#include <utility>
#include <vector>

#include "gamebuild.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"
#include "support/byte_builder.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Lengths around the in-page room (eight entries), and far beyond it.
const std::vector<size_t> kLengths = {0, 1, 3, 7, 8, 9, 16, 300};

std::vector<int> StoredSettings(size_t length, int salt) {
  std::vector<int> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<int>((i * 7 + static_cast<size_t>(salt)) % 256);
  return bytes;
}

// What a page holds after reading `stored`: the stored bytes, padded to three.
std::vector<uint8_t> Expected(const std::vector<int>& stored) {
  std::vector<uint8_t> bytes(stored.begin(), stored.end());
  if (bytes.size() < 3) bytes.resize(3, 0);
  return bytes;
}

std::vector<uint8_t> Held(const Data_EventPage& page) {
  return std::vector<uint8_t>(page.settings.begin(), page.settings.end());
}

class PageSettingsTest : public MapFolderTest {
 protected:

  // One event per length, each with a page per length (salted so that no two
  // lists are alike), in the given envelope.
  json Description(bool scrambled) const {
    json events = json::array();
    for (size_t e = 0; e < kLengths.size(); ++e) {
      json pages = json::array();
      for (size_t p = 0; p < kLengths.size(); ++p)
        pages.push_back({{"settings", StoredSettings(kLengths[p], static_cast<int>(e * 31 + p))}});
      events.push_back({{"id", static_cast<int>(e)}, {"pages", pages}});
    }
    json d = {{"format", "map"}, {"events", events}};
    if (scrambled) d["envelope"] = {{"form", "scrambled"}, {"seeds", {3, 5, 7}}};
    return d;
  }
  bool Load(const json& description, Data_MapFile& map) {
    WriteMapFile("m.mps", gamebuild::BuildMapFile(description));
    return map.Load("m.mps");
  }
  // Every page of `map` holds the list its description stored.
  static void ExpectAllSettings(const Data_MapFile& map, const std::string& where) {
    ASSERT_EQ(map.events.size(), kLengths.size()) << where;
    for (size_t e = 0; e < kLengths.size(); ++e) {
      ASSERT_EQ(map.events[e].pages.size(), kLengths.size()) << where;
      for (size_t p = 0; p < kLengths.size(); ++p)
        EXPECT_EQ(Held(map.events[e].pages[p]), Expected(StoredSettings(kLengths[p], static_cast<int>(e * 31 + p))))
            << where << ": event " << e << ", page " << p;
    }
  }
};

TEST_F(PageSettingsTest, EveryLengthComesBackWholeInBothForms) {
  for (bool scrambled : {false, true}) {
    Data_MapFile map;
    ASSERT_TRUE(Load(Description(scrambled), map)) << scrambled;
    ExpectAllSettings(map, scrambled ? "scrambled" : "plain");
  }
}

TEST_F(PageSettingsTest, CopiesMovesAndReloadsKeepTheirOwnLists) {
  Data_MapFile map;
  ASSERT_TRUE(Load(Description(false), map));

  // A copied page keeps its list after the map it came from is replaced.
  std::vector<Data_EventPage> copies(map.events.back().pages.begin(), map.events.back().pages.end());
  Data_MapFile moved(std::move(map));
  ExpectAllSettings(moved, "moved map");

  // Loading another map into the moved-from and the moved map replaces every list.
  json shorter = {{"format", "map"}, {"events", {{{"id", 1}, {"pages", {{{"settings", {9}}}}}}}}};
  ASSERT_TRUE(Load(shorter, moved));
  ASSERT_EQ(moved.events.size(), 1u);
  EXPECT_EQ(Held(moved.events[0].pages[0]), (std::vector<uint8_t>{9, 0, 0}));

  const size_t e = kLengths.size() - 1;
  for (size_t p = 0; p < kLengths.size(); ++p)
    EXPECT_EQ(Held(copies[p]), Expected(StoredSettings(kLengths[p], static_cast<int>(e * 31 + p)))) << "copy " << p;

  // A page copied into a growing list keeps its list through every move.
  std::vector<Data_EventPage> grown;
  for (int round = 0; round < 20; ++round)
    for (const Data_EventPage& page : copies) grown.push_back(page);
  for (size_t i = 0; i < grown.size(); ++i) EXPECT_EQ(Held(grown[i]), Held(copies[i % copies.size()])) << i;
}

}  // namespace
