// Save records of the map and the player: round trips, the older layouts,
// layers left out, more saved events than the map holds, and short or
// hostile records.
#include "mapworld/map_fixture.h"

#include "gamedata/save_data_buffer.h"
#include "support/save_section_bytes.h"

namespace map_test {
namespace {

// Little-endian bytes of a hand-made older record.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& I32(int32_t x) {
    // The cast to unsigned keeps negative values well defined under the shift. The lowest byte
    // goes first, so 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
    return *this;
  }
  Bytes& U8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  // Names carry an int16 count in saves older than version 111.
  Bytes& Name(const std::string& s, bool shortCount = false) {
    if (shortCount) {
      // The count includes the closing zero: "first" is stored as 6, then five letters and the
      // zero, and an empty name is a count of 1 and a single zero.
      const auto n = static_cast<uint16_t>(s.size() + 1);
      v.push_back(static_cast<uint8_t>(n));
      v.push_back(static_cast<uint8_t>(n >> 8));
    } else {
      I32(static_cast<int32_t>(s.size() + 1));
    }
    for (char c : s) v.push_back(static_cast<uint8_t>(c));
    v.push_back(0);
    return *this;
  }
};

class MapSave : public MapWorldTest {
 protected:
  void SetUp() override {
    MapWorldTest::SetUp();
    Map(3, 2);
    // On a 3 × 2 map this is the last column and last row, so a mix-up of width and height or of
    // the layer order would show when the tile is read back.
    GameMap.SetTile(1, 2, 1, 77);
    GameMap.tileImages[0] = "MapChip/base.png";
    GameMap.tileImages[31] = "MapChip/last.png";
    // Replaces the 64 zero words that Map() set up, so the comparison after a round trip is not
    // just zeros against zeros.
    GameMap.flagWords = {1, 2, 3};
    GameMap.displayX = 40;
    GameMap.zoom = 150;
    GameMap.reservedList = {9, 8};
    for (int i = 0; i < 2; ++i) {
      Game_Event e;
      e.id = i;
      e.x = 2 * i;
      GameMap.events.push_back(e);
    }
  }
  // Reads the first `count` bytes as a save of `version`, without set-up. Two rules are checked on
  // each call: the position never passes the size, and ReadSave reports success exactly when the
  // buffer recorded no overrun. These are EXPECTs because gtest's ASSERT macros need a function
  // returning void.
  static bool Read(const std::vector<uint8_t>& bytes, size_t count, int16_t version, Game_Map& out) {
    SaveDataBuffer b;
    b.BeginRead(bytes.data(), static_cast<int32_t>(count), true, version);
    const bool ok = out.ReadSave(b, false);
    EXPECT_LE(b.position, b.size);
    EXPECT_EQ(ok, b.overrun == 0);
    return ok;
  }
};

TEST_F(MapSave, RoundTripAndEveryShortRecordFails) {
  const std::vector<uint8_t> bytes = SaveSectionBytes(GameMap);
  Game_Map back;
  ASSERT_TRUE(Read(bytes, bytes.size(), SAVE_DATA_VERSION, back));
  EXPECT_EQ(back.mapId, 1);
  EXPECT_EQ(back.displayX, 40);
  EXPECT_EQ(back.layers, GameMap.layers);
  EXPECT_EQ(back.TileAt(1, 2, 1), 77);
  EXPECT_EQ(back.tileImages, GameMap.tileImages);
  EXPECT_EQ(back.flagWords, GameMap.flagWords);
  ASSERT_EQ(back.events.size(), 2u);
  EXPECT_EQ(back.events[1].x, 2);
  EXPECT_EQ(back.zoom, 150);
  EXPECT_EQ(back.reservedList, GameMap.reservedList);
  // Each proper prefix, from no bytes to one byte short, has to fail. A fresh map is used each
  // time so nothing read by one attempt helps the next.
  for (size_t count = 0; count < bytes.size(); ++count) {
    Game_Map partial;
    EXPECT_FALSE(Read(bytes, count, SAVE_DATA_VERSION, partial)) << count;
  }
}

TEST_F(MapSave, OlderLayoutsByVersion) {
  // The versions sit around the layout changes: flag words are single bytes at 99 but int32 at
  // 104, layers are in the record from 105, the eleven closing values appear at 114, and the tile
  // image names go from 8 to 16 at 115 and to 32 at 138.
  const struct {
    int16_t version;
    int names;
    bool byteFlags, layers, zoom;
  } cases[] = {
      {99, 8, true, false, false},   {104, 8, false, false, false}, {105, 8, false, true, false},
      {114, 8, false, true, true},   {115, 16, false, true, true},  {137, 16, false, true, true},
      {138, 32, false, true, true},
  };
  for (const auto& c : cases) {
    Bytes b;
    b.I32(4).I32(8).I32(12);  // map id, scroll
    if (c.layers) {
      // A map of one tile with three layers holding 5, 6 and 7, which is why layer 2 is expected
      // to give 7 below.
      b.I32(1).I32(1);
      for (int i = 0; i < 3; ++i) b.I32(5 + i);
    }
    for (int i = 0; i < c.names; ++i) b.Name(i == 0 ? "first" : "", c.version < 111);
    b.I32(20);  // 20 flag words: older saves get 16 zeros at 16
    for (int i = 0; i < 20; ++i) c.byteFlags ? b.U8(static_cast<uint8_t>(i)) : b.I32(i);
    b.I32(0);  // no events
    // Eleven values, 100 to 110; the zoom is expected to be 110, so it has to come from the last
    // of them.
    if (c.zoom)
      for (int i = 0; i < 11; ++i) b.I32(100 + i);
    b.I32(0);  // reserved list
    Game_Map back;
    back.tilesetNumber = 0;
    ASSERT_TRUE(Read(b.v, b.v.size(), c.version, back)) << c.version;
    EXPECT_EQ(back.mapId, 4) << c.version;
    EXPECT_EQ(back.tileImages[0], "first") << c.version;
    if (c.layers) { EXPECT_EQ(back.TileAt(2, 0, 0), 7) << c.version; }
    if (c.zoom) { EXPECT_EQ(back.zoom, 110) << c.version; }
    // Below 138 the 16 zeros go in at index 16: 20 words become 36, the old word 16 moves to index
    // 32, and index 19 now lies among the zeros. From 138 nothing moves, so there are 20 words and
    // word 19 is still 19.
    if (c.version >= 115) {
      ASSERT_EQ(back.flagWords.size(), c.version < 138 ? 36u : 20u) << c.version;
      EXPECT_EQ(back.flagWords[c.version < 138 ? 32 : 16], 16) << c.version;
      EXPECT_EQ(back.flagWords[19], c.version < 138 ? 0 : 19) << c.version;
    } else {
      EXPECT_EQ(back.flagWords, Data_TileSet().flags) << c.version;  // taken from the tileset again
    }
  }
}

TEST_F(MapSave, LayersLeftOutAreReloadedAndHostileCountsAllocateNothing) {
  // The setting is on only while the record is written. It is off again before the read, which
  // therefore has to find out from the record that the tiles were left out.
  GameScreen.mapTilesNotSaved = 1;
  const std::vector<uint8_t> bytes = SaveSectionBytes(GameMap);
  GameScreen.mapTilesNotSaved = 0;
  Game_Map back;
  ASSERT_TRUE(Read(bytes, bytes.size(), SAVE_DATA_VERSION, back));
  // The read cannot fill the tiles itself, so it asks for a reload through the system state, while
  // the width and height still come from the record.
  EXPECT_EQ(GameSystem.mapView.reloadTileLayers, 1);
  EXPECT_EQ(back.GetWidth(), 3);
  EXPECT_EQ(back.GetHeight(), 2);

  // Each record is map id, two scroll values, width, height and one more int32. The last one
  // claims 4000 × 4000 tiles, 16 million for each layer, with 4 bytes left behind the size, so the
  // claim has to be held against the remaining bytes before storage is made.
  const struct {
    const char* what;
    Bytes bytes;
  } hostile[] = {
      {"a size beyond the map limit", Bytes().I32(1).I32(0).I32(0).I32(100000).I32(100000).I32(0)},
      {"a negative width", Bytes().I32(1).I32(0).I32(0).I32(-5).I32(3).I32(0)},
      {"layers the bytes do not hold", Bytes().I32(1).I32(0).I32(0).I32(4000).I32(4000).I32(0)},
  };
  for (const auto& h : hostile) {
    Game_Map m;
    EXPECT_FALSE(Read(h.bytes.v, h.bytes.v.size(), SAVE_DATA_VERSION, m)) << h.what;
    EXPECT_LE(m.layers[0].size(), 0u) << h.what;
  }
  // An event count beyond the bytes left: nothing is added.
  Bytes b;
  // Laid out as version 104, which has no size or layers: id and scroll, eight empty names with
  // short counts, no flag words, then an event count of 1073741824 with no bytes after it.
  b.I32(1).I32(0).I32(0);
  for (int i = 0; i < 8; ++i) b.Name("", true);
  b.I32(0).I32(1 << 30);
  Game_Map m;
  EXPECT_FALSE(Read(b.v, b.v.size(), 104, m));
  EXPECT_TRUE(m.events.empty());
}

TEST_F(MapSave, MoreSavedEventsThanTheMapExtendTheList) {
  const std::vector<uint8_t> bytes = SaveSectionBytes(GameMap);
  Game_Map back;
  // The map starts with one event and the record holds two, so the read has to add one instead of
  // stopping at the current list.
  back.events.resize(1);
  ASSERT_TRUE(Read(bytes, bytes.size(), SAVE_DATA_VERSION, back));
  EXPECT_EQ(back.events.size(), 2u);
}

TEST_F(MapSave, PlayerRoundTripFollowerCountAndHistories) {
  GamePlayer.x = 6;
  GamePlayer.followers.resize(3);
  // Only the last of the three followers gets a position, so the check fails if the followers are
  // cut short or read out of step.
  GamePlayer.followers[2].x = 9;
  GamePlayer.followInStep = 1;
  GamePlayer.stepHistory = {2, 4, 6};
  GamePlayer.pixelHistoryX = {1, 2};
  GamePlayer.pixelHistoryY = {3, 4};
  const std::vector<uint8_t> bytes = SaveSectionBytes(GamePlayer);
  Game_Player back;
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  ASSERT_TRUE(back.ReadSave(b));
  EXPECT_EQ(back.followers.size(), 3u);
  EXPECT_EQ(back.followers[2].x, 9);
  EXPECT_EQ(back.stepHistory, GamePlayer.stepHistory);
  EXPECT_EQ(back.pixelHistoryY, GamePlayer.pixelHistoryY);
  EXPECT_EQ(back.followInStep, 1);
  // As for the map, no proper prefix may be accepted, and here the overrun mark itself is checked
  // to be 1.
  for (size_t count = 0; count < bytes.size(); ++count) {
    Game_Player partial;
    SaveDataBuffer p;
    p.BeginRead(bytes.data(), static_cast<int32_t>(count), true, SAVE_DATA_VERSION);
    EXPECT_FALSE(partial.ReadSave(p)) << count;
    EXPECT_EQ(p.overrun, 1) << count;
  }
}

// The character part of an older save is a prefix of today's record (its
// later fields come last); a character without layered chips loses these
// bytes below each version.
size_t CharacterRecordSizeAt(size_t full, int16_t version) {
  // The cuts add up, as an older version falls below several limits at once: 137 loses 4 + 4 + 15
  // = 23 bytes, 115 loses 39 and 99 loses all 57. A new field at the end of the character record
  // needs its own line here, or the older records built from it come out too long.
  size_t size = full;
  if (version < 140) size -= 4;
  if (version < 139) size -= 4;
  if (version < 138) size -= 2 + 4 + 1 + 8;
  if (version < 133) size -= 12;
  if (version < 120) size -= 4;
  if (version < 115) size -= 16;
  if (version < 112) size -= 2;
  return size;
}

// The player's record as a save of `version` holds it: the character part,
// the followers, the follow mode, the step history and (from version 138)
// the pixel history.
TEST_F(MapSave, PlayerOlderLayoutsByVersion) {
  GamePlayer.x = 6;
  GamePlayer.stepSize = 2;
  GamePlayer.followers.resize(2);
  GamePlayer.followers[1].x = 9;
  // The step size is among the bytes cut below version 120. A value set here makes it visible
  // whether the reader took it from the record or kept the default.
  GamePlayer.followers[1].stepSize = 2;
  GamePlayer.stepHistory = {2, 4};
  GamePlayer.pixelHistoryX = {1};
  GamePlayer.pixelHistoryY = {3};
  for (int16_t version : {99, 104, 105, 114, 115, 137, 138, 140}) {
    SCOPED_TRACE(version);
    auto character = [&](const Game_Character& c) {
      std::vector<uint8_t> full = SaveSectionBytes(c);
      // Shrinking drops bytes from the end, which gives the older record because later fields were
      // only appended.
      full.resize(CharacterRecordSizeAt(full.size(), version));
      return full;
    };
    std::vector<uint8_t> bytes = character(GamePlayer);
    Bytes rest;
    rest.I32(2);
    for (const Game_Character& f : GamePlayer.followers) {
      const std::vector<uint8_t> record = character(f);
      rest.v.insert(rest.v.end(), record.begin(), record.end());
    }
    // Follow mode 1, one further byte, then the step history as a count of 2 with the values 2 and
    // 4.
    rest.U8(1).U8(0).I32(2).I32(2).I32(4);
    // One count serves both pixel lists: 1 entry, then 1 for X and 3 for Y.
    if (version >= 138) rest.I32(1).I32(1).I32(3);
    bytes.insert(bytes.end(), rest.v.begin(), rest.v.end());

    Game_Player back;
    SaveDataBuffer b;
    b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, version);
    ASSERT_TRUE(back.ReadSave(b));
    EXPECT_EQ(b.position, b.size);  // every byte taken, none beyond
    EXPECT_EQ(back.x, 6);
    EXPECT_EQ(back.stepSize, version >= 120 ? 2 : Game_Player().stepSize);
    ASSERT_EQ(back.followers.size(), 2u);
    EXPECT_EQ(back.followers[1].x, 9);
    EXPECT_EQ(back.followInStep, 1);
    EXPECT_EQ(back.stepHistory, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(back.pixelHistoryX.size(), version >= 138 ? 1u : 0u);
    // And written again, the record reads back alike at today's version.
    const std::vector<uint8_t> again = SaveSectionBytes(back);
    Game_Player twice;
    SaveDataBuffer t;
    t.BeginRead(again.data(), static_cast<int32_t>(again.size()), true, SAVE_DATA_VERSION);
    ASSERT_TRUE(twice.ReadSave(t));
    // Comparing the bytes covers every saved field at once, also those without an expectation of
    // their own above.
    EXPECT_EQ(SaveSectionBytes(twice), again);
  }
}

// A save whose map held more events than the map file holds now (the game
// was edited since): with set-up the player is warned, and the list grows to
// the saved count either way.
TEST(MapSaveWarning, FewerEventsOnTheMapThanSaved) {
  using nlohmann::json;
  json map = {{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"name", "Start"}, {"tileset", 0},
              {"events", json::array({{{"id", 0}, {"name", "one"}, {"x", 1}, {"y", 1},
                                       {"pages", json::array({{{"trigger", 0}}})}}})}};
  json game = script::Game({});
  game["map_rows"] = json::array({{{"name", "Start"}, {"file", "MapData/Map000.mps"}}});
  game["files"].push_back(map);
  // The map file holds one event. Only two saved events with set-up give the warning; an equal
  // count, a smaller count or a read without set-up stays silent.
  const struct {
    size_t saved;
    bool setUp;
    bool warns;
  } cases[] = {{2, true, true}, {1, true, false}, {2, false, false}, {0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + (c.setUp ? " set up" : ""));
    // GameMap is global and a case can lengthen its event list, so each case starts the game anew
    // and then confirms that the map has its single event again.
    HeadlessGame headless(game);
    ASSERT_TRUE(headless.Start());
    headless.RunFrames(1);
    ASSERT_EQ(GameMap.events.size(), 1u);
    // In the game's own message language.
    const std::string warning =
        TranslateText("【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！");
    Game_Map saved = GameMap;
    // Only the copy is resized; the running map keeps its one event as the state the save is read
    // into.
    saved.events.resize(c.saved);
    const std::vector<uint8_t> bytes = SaveSectionBytes(saved);
    GameErrorContext.lastErrorText.clear();
    SaveDataBuffer b;
    b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
    ASSERT_TRUE(GameMap.ReadSave(b, c.setUp));
    EXPECT_EQ(GameErrorContext.lastErrorText.find(warning) != std::string::npos, c.warns)
        << GameErrorContext.lastErrorText;
    // With no saved events the map keeps its own one: the list grows to the saved count but does
    // not shrink to it.
    EXPECT_EQ(GameMap.events.size(), std::max<size_t>(c.saved, 1));
  }
}

}  // namespace
}  // namespace map_test
