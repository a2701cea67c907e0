// "BasicData/TileSetData.dat": hand-assembled files for the layout, the
// widening of older format levels, builder round trips over levels and
// envelope forms, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "gamebuild.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"
#include "gamedata/tileset.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "shell/game_reset.h"
#include "support/byte_builder.h"
#include "support/caught_data_reports.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

class TileSetTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    FreshProgram();
    CatchDataBoxes();
    CatchDataExits();
  }
  void TearDown() override { ResetProgramState(); }

  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "TileSetData.dat") {
    WriteFileBytes(dir / name, bytes);
    return dir / name;
  }
  std::string Build(json description) {
    description["format"] = "tileset";
    return Write(gamebuild::BuildFile(description));
  }
  bool Load(const std::string& path) { return LoadTileSetDataFromPath(list, path); }

  int Count(const std::string& text) const {
    int n = 0;
    for (const CaughtDataBox& b : boxes) n += b.text == TranslateText(text.c_str());
    return n;
  }
  int ReadErrors() const { return Count("タイルセットデータの読み込みに失敗しました"); }
  int SeparatorErrors() const { return Count("タイルセットのロードに失敗しました、ファイル破損の可能性があります"); }

  TempFolder dir;
  TempCurrentFolder here_;  // a failed checksum writes the error log here
  Data_TileSetList list;
};

// Header of a plain UTF-8 tileset file with seeds 0 (never verified).
Bytes PlainHeader() {
  Bytes f;
  f.raw({0, 'V', 0, 0, 'E', 'S', 'U', 'K', 'M', 0});
  return f;
}

std::vector<int32_t> Range(int32_t from, int32_t count) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < count; ++i) v.push_back(from + i);
  return v;
}

// Where entry i of a list stored at `level` lies in the newest layout, where
// autotiles take slots 0 to 31 and tile t is at t + 32: levels 1 and 2 keep 8
// autotile slots (tile t at t + 8), level 3 keeps 16 (tile t at t + 16).
size_t WidenedIndex(size_t i, int level) {
  if (level <= 2) return i < 8 ? i : i + 24;
  if (level == 3) return i < 16 ? i : i + 16;
  return i;
}

TEST_F(TileSetTest, NewRecordsAndListsHaveTheNewestLayout) {
  const Data_TileSet fresh;
  EXPECT_EQ(fresh.name, "");
  for (const std::string& f : fresh.fileNames) EXPECT_EQ(f, "");
  const std::vector<int32_t> tags(fresh.tags.begin(), fresh.tags.end());
  EXPECT_EQ(tags, Range(0, 32));
  EXPECT_EQ(fresh.flags, std::vector<int32_t>(32, 0));
  EXPECT_EQ(Data_TileSetList().Count(), 1);

  // Copies are whole and independent of their source.
  Data_TileSet a;
  a.name = "field";
  a.fileNames[31] = "last.png";
  a.flags = {1, 2};
  Data_TileSet b = Data_TileSet::CopyConstruct(a);
  a.flags[0] = 9;
  EXPECT_EQ(b.name, "field");
  EXPECT_EQ(b.fileNames[31], "last.png");
  EXPECT_EQ(b.flags, (std::vector<int32_t>{1, 2}));
  Data_TileSetList two;
  two.tileSets.resize(2);
  two[1].CopyFrom(a);
  Data_TileSetList copy;
  copy.CopyFrom(two);
  two[1].name = "changed";
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[1].name, "field");
  EXPECT_EQ(copy[1].flags[0], 9);
}

// Two records laid out by hand from the format tables: a level-4 record with
// all 32 file names and negative flags, then one with a wrong separator.
TEST_F(TileSetTest, ReadsAHandAssembledLevel4File) {
  Bytes f = PlainHeader();
  f.u8(0xD2).i32(2);
  f.str("草原");
  for (int i = 0; i < 32; ++i) f.str(i % 5 == 0 ? "img" + std::to_string(i) + ".png" : "");
  f.u8(0xFF).i32(3).u8(7).u8(0).u8(255).i32(3).i32(-1).i32(0x10).i32(0x7FFFFFFF);
  f.str("second");
  for (int i = 0; i < 32; ++i) f.str("");
  f.u8(0x00).i32(0).i32(1).i32(0x100);
  f.u8(0xCF);
  ASSERT_TRUE(Load(Write(f.b)));
  EXPECT_EQ(TileSetFormatLevel, 4);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].name, "草原");
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(list[0].fileNames[i], i % 5 == 0 ? "img" + std::to_string(i) + ".png" : "") << i;
  EXPECT_EQ(list[0].tags, (std::vector<uint8_t>{7, 0, 255}));
  EXPECT_EQ(list[0].flags, (std::vector<int32_t>{-1, 0x10, 0x7FFFFFFF}));
  // Level 4 lists stay as stored, also when empty.
  EXPECT_TRUE(list[1].tags.empty());
  EXPECT_EQ(list[1].flags, (std::vector<int32_t>{0x100}));
  EXPECT_EQ(SeparatorErrors(), 1);
  EXPECT_EQ(ReadErrors(), 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "");
  EXPECT_EQ(boxes[0].buttons, KIT_MB_OK);
}

// Level 1: eight file names, one byte a flag; the lists are widened.
TEST_F(TileSetTest, ReadsAHandAssembledLevel1File) {
  Bytes f = PlainHeader();
  f.u8(0xCF).i32(1);
  f.str("old");
  for (int i = 0; i < 8; ++i) f.str("f" + std::to_string(i));
  f.u8(0xFF).i32(2).u8(5).u8(6).i32(3).u8(0x10).u8(0x01).u8(0xFF);
  f.u8(0xCF);
  ASSERT_TRUE(Load(Write(f.b)));
  EXPECT_EQ(TileSetFormatLevel, 1);
  ASSERT_EQ(list.Count(), 1);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(list[0].fileNames[i], i < 8 ? "f" + std::to_string(i) : "") << i;
  std::vector<uint8_t> tags(32, 0);
  tags[0] = 5;
  tags[1] = 6;
  std::vector<int32_t> flags(32, 0);
  flags[0] = 0x210;
  flags[1] = 0x01;
  flags[2] = 0x2FF;
  EXPECT_EQ(list[0].tags, tags);
  EXPECT_EQ(list[0].flags, flags);
  EXPECT_TRUE(boxes.empty());
}

TEST(TileSetWidening, OlderLevelsGetTheNewestLayout) {
  struct Case {
    const char* what;
    int level;
    std::vector<int32_t> flags;
    std::vector<int32_t> expected;
  };
  auto zeros = [](size_t n) { return std::vector<int32_t>(n, 0); };
  auto join = [](std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<int32_t> forty = Range(1, 40);
  auto part = [&forty](int from, int to) { return std::vector<int32_t>(forty.begin() + from, forty.begin() + to); };
  // Levels 1 and 2: words with 0x10 or 0x100 get 0x200.
  auto marked = [](std::vector<int32_t> v) {
    for (int32_t& x : v)
      if (x & 0x110) x |= 0x200;
    return v;
  };
  const std::vector<Case> cases = {
      // Its 8 autotile slots stay, its tiles 0 to 31 move to 32 to 63.
      {"level 2, 40 entries", 2, forty, join({part(0, 8), zeros(24), marked(part(8, 40))})},
      {"level 1 byte 0x10 gets 0x200", 1, {0x10, 0x20}, join({{0x210, 0x20}, zeros(30)})},
      {"level 2 word 0x100 gets 0x200", 2, {0x100, 0x110, 0x200}, join({{0x300, 0x310, 0x200}, zeros(29)})},
      {"level 3 keeps 0x10 and its first 16", 3, {0x10, 0x100}, join({{0x10, 0x100}, zeros(30)})},
      {"level 3 with 20 entries", 3, Range(1, 20), join({Range(1, 16), zeros(16), Range(17, 4)})},
      {"level 1 empty list", 1, {}, zeros(32)},
      {"level 2 short list padded to index 8", 2, {1, 2, 3}, join({{1, 2, 3}, zeros(29)})},
      {"level 2 list of 12", 2, Range(1, 12), join({Range(1, 8), zeros(24), Range(9, 4)})},  // no 0x10 among them
      {"level 3 short list padded to index 16", 3, Range(1, 10), join({Range(1, 10), zeros(22)})},
      {"level 4 stays as read", 4, {0x10, 0x100}, {0x10, 0x100}},
      {"level 4 empty stays empty", 4, {}, {}},
  };
  for (const Case& c : cases) {
    Data_TileSet t;
    t.flags = c.flags;
    // The tags take the same places (bytes, without the 0x200 rule).
    t.tags.clear();
    for (int32_t f : c.flags) t.tags.push_back(static_cast<uint8_t>(f));
    t.WidenFromLevel(c.level);
    EXPECT_EQ(t.flags, c.expected) << c.what;
    std::vector<uint8_t> expectedTags(c.expected.size(), 0);
    for (size_t i = 0; i < c.flags.size(); ++i) expectedTags[WidenedIndex(i, c.level)] = static_cast<uint8_t>(c.flags[i]);
    EXPECT_EQ(t.tags, expectedTags) << c.what;
  }
}

// The same tilesets written at every level, in every envelope form, in UTF-8
// and in the game's code page, read back through the dump (the runtime's reader).
TEST_F(TileSetTest, BuilderRoundTripsOverLevelsAndEnvelopeForms) {
  const std::vector<json> envelopes = {
      {{"form", "plain"}},
      {{"form", "scrambled"}, {"seeds", {12, 34, 56}}},
      {{"form", "scrambled"}, {"seeds", {0, 0, 0}}},
      {{"form", "key_protected"}, {"seeds", {1, 2, 3}}, {"protection_data", {4, 5}}},
      {{"form", "scrambled"}, {"seeds", {7, 0, 9}}, {"utf8", false}},
  };
  for (int level = 1; level <= 4; ++level) {
    const int stored = level == 4 ? 32 : level == 3 ? 16 : 8;
    std::vector<std::string> files;
    for (int i = 0; i < stored; ++i) files.push_back(i % 3 ? "" : "タイル" + std::to_string(i) + ".png");
    files.back() = "last.png";
    const std::vector<int32_t> flags = Range(level == 1 ? 200 : 0x7FFFFFF0 - 40, 40);
    const json tileSets = json::array(
        {{{"name", "基本"}, {"files", files}, {"tags", Range(100, 40)}, {"flags", flags}},
         {{"name", "sparse"}, {"tags", {{"3", 9}}}, {"flags", {{"0", 0x10}, {"33", 1}}}, {"flag_count", 40}}});
    for (const json& envelope : envelopes) {
      const std::string where = "level " + std::to_string(level) + " " + envelope.dump();
      const std::string path = Build({{"level", level}, {"envelope", envelope}, {"tilesets", tileSets}});
      const json dump = gamebuild::DumpFile(path, "");
      ASSERT_TRUE(dump["loaded"].get<bool>()) << where << dump.dump();
      EXPECT_EQ(dump["level"], level) << where;
      EXPECT_EQ(dump["messages"], json::array()) << where;
      ASSERT_EQ(dump["tilesets"].size(), 2u) << where;
      const json& first = dump["tilesets"][0];
      EXPECT_EQ(first["name"], "基本") << where;
      EXPECT_EQ(first["files"], files) << where;
      const size_t size = level == 4 ? 40 : level == 3 ? 56 : 64;
      std::vector<int32_t> tags(size, 0), widenedFlags(size, 0);
      for (size_t i = 0; i < 40; ++i) {
        tags[WidenedIndex(i, level)] = 100 + static_cast<int32_t>(i);
        widenedFlags[WidenedIndex(i, level)] = flags[i] | (level <= 2 && (flags[i] & 0x110) ? 0x200 : 0);
      }
      EXPECT_EQ(first["tags"], tags) << where;
      EXPECT_EQ(first["flags"], widenedFlags) << where;
      const json& second = dump["tilesets"][1];
      EXPECT_EQ(second["files"], json::array()) << where;
      EXPECT_EQ(second["tags"][WidenedIndex(3, level)], 9) << where;
      EXPECT_EQ(second["flags"][0], level <= 2 ? 0x210 : 0x10) << where;
      EXPECT_EQ(second["flags"][WidenedIndex(33, level)], 1) << where;
      EXPECT_EQ(second["flags"].size(), size) << where;
    }
  }
  // Read by file name and by kind for any other name.
  Write(gamebuild::BuildFile({{"format", "tileset"}, {"tilesets", {{{"name", "x"}}}}}), "tiles.bin");
  EXPECT_EQ(gamebuild::DumpFile(dir / "tiles.bin", "tileset")["tilesets"][0]["name"], "x");
}

TEST_F(TileSetTest, BuilderRefusesWhatAFileCannotStore) {
  const std::vector<const char*> bad = {
      R"({"level": 2, "tilesets": [{"files": ["a", "a", "a", "a", "a", "a", "a", "a", "a"]}]})",
      R"({"level": 1, "tilesets": [{"flags": [256]}]})",
      R"({"tilesets": [{"tags": [-1]}]})",
      R"({"tilesets": [{"flags": {"x": 1}}]})",
      R"({"tilesets": [{"flags": {"4": 1}, "flag_count": 3}]})",
      R"({"level": 5})",
      R"({"tilesets": [{"colour": 1}]})",
  };
  for (const char* d : bad) {
    json file = json::parse(d);
    file["format"] = "tileset";
    EXPECT_THROW(gamebuild::BuildFile(file), gamebuild::BuildError) << d;
  }
}

// A list holding records before the load, to see what a failed load keeps.
void Prefill(Data_TileSetList& list) {
  list.tileSets.resize(3);
  for (int i = 0; i < 3; ++i) list[i].name = "before" + std::to_string(i);
}

// A file that cannot be read from its start on, in the forms a broken copy
// or another format leaves: the read-error message and false; the list keeps
// what it held.
TEST_F(TileSetTest, AFileUnreadableFromItsStartIsReportedAndKeepsTheList) {
  const std::vector<uint8_t> good = gamebuild::BuildFile({{"format", "tileset"}, {"tilesets", {{{"name", "new"}}}}});
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"zero-filled", std::vector<uint8_t>(4096, 0)},
      {"empty", {}},
      {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"cut before the version byte", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
  };
  for (int version : {0x00, 0xCE, 0xD3, 0xFF}) {
    const json d = {{"format", "tileset"}, {"version_byte", version}, {"tilesets", {{{"name", "new"}}}}};
    cases.push_back({"version byte " + std::to_string(version), gamebuild::BuildFile(d)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    Prefill(list);
    EXPECT_FALSE(Load(Write(c.bytes)));
    EXPECT_EQ(ReadErrors(), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(exitCodes.empty());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2].name, "before2");
  }
  // A missing file fails without a word.
  boxes.clear();
  EXPECT_FALSE(Load(dir / "missing.dat"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(list[2].name, "before2");
  // The same file undamaged is read without a word.
  EXPECT_TRUE(Load(Write(good)));
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].name, "new");
}

TEST_F(TileSetTest, AWrongClosingByteShowsTheReadErrorAndKeepsTheRecords) {
  Prefill(list);
  EXPECT_FALSE(Load(Build({{"closing_byte", 0xD0}, {"tilesets", {{{"name", "a"}}, {{"name", "b"}}}}})));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, TranslateText("タイルセットデータの読み込みに失敗しました"));
  EXPECT_EQ(boxes[0].caption, TranslateText("ファイル読み込みエラー"));
  EXPECT_EQ(boxes[0].buttons, KIT_MB_OKCANCEL);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].name, "a");
  EXPECT_EQ(list[1].name, "b");
}

// Cut at every length: no read leaves the file, each cut is one read-error
// message and false, and every record that lies whole before the cut is read.
TEST_F(TileSetTest, ATruncatedFileIsAReadErrorAtEveryLength) {
  const json tileSets = {{{"name", "one"}, {"files", {"a.png"}}, {"tags", {1, 2}}, {"flags", {3, 4}}},
                         {{"name", "two"}, {"flags", {{"40", 7}}}},
                         {{"name", "three"}}};
  const std::vector<uint8_t> whole = gamebuild::BuildFile({{"format", "tileset"}, {"tilesets", tileSets}});
  // Where each record ends: after the header, version and count, then a
  // level-4 record of 33 strings, separator, T tags and F flags.
  const size_t firstEnd = 10 + 1 + 4 + (4 + 4) + (4 + 6) + 31 * 5 + 1 + 4 + 2 + 4 + 8;
  const size_t secondEnd = firstEnd + (4 + 4) + 32 * 5 + 1 + 4 + 4 + 41 * 4;
  // Below this the three records cannot fit at all, and the list is not sized.
  const size_t countFits = 10 + 1 + 4 + 3 * (33 * 4 + 1 + 4 + 4);
  for (size_t length = 0; length < whole.size(); ++length) {
    boxes.clear();
    Data_TileSetList cut;
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(LoadTileSetDataFromPath(cut, Write(bytes))) << length;
    EXPECT_EQ(ReadErrors(), 1) << length;
    EXPECT_EQ(boxes.size(), 1u) << length;
    if (length < countFits) {
      EXPECT_EQ(cut.Count(), 1) << length;
    } else if (length >= firstEnd) {
      ASSERT_EQ(cut.Count(), 3) << length;
      EXPECT_EQ(cut[0].name, "one") << length;
      EXPECT_EQ(cut[0].flags[1], 4) << length;
      // A record cut short stays a new record.
      EXPECT_EQ(cut[1].name, length >= secondEnd ? "two" : "") << length;
    }
  }
}

// Counts that cannot fit in the bytes left end the load before anything is
// sized from them.
TEST_F(TileSetTest, HostileCountsEndTheLoadBeforeResizing) {
  struct Case {
    const char* what;
    Bytes body;
    int keptRecords;  // -1: the list as it was
  };
  // A second record that fits up to its tag count.
  auto record = [](Bytes b, int32_t tagCount) {
    b.str("r");
    for (int i = 0; i < 32; ++i) b.str("");
    return b.u8(0xFF).i32(tagCount);
  };
  Bytes good;
  good.str("good");
  for (int i = 0; i < 32; ++i) good.str("");
  good.u8(0xFF).i32(0).i32(0);
  std::vector<Case> cases;
  cases.push_back({"record count", Bytes().u8(0xD2).i32(0x7FFFFFFF), -1});
  cases.push_back({"negative record count", Bytes().u8(0xD2).i32(-1), -1});
  cases.push_back({"one record more than fits", Bytes().u8(0xD2).i32(2).raw(good.b).u8(0xCF), -1});
  cases.push_back({"tag count", record(Bytes().u8(0xD2).i32(2).raw(good.b), 0x7FFFFFFF), 2});
  cases.push_back({"flag count", record(Bytes().u8(0xD2).i32(2).raw(good.b), 0).i32(0x40000000).raw({0xCF}), 2});
  Bytes levelOne = Bytes().u8(0xCF).i32(1).str("r");
  for (int i = 0; i < 8; ++i) levelOne.str("");
  cases.push_back({"level-1 flag count", levelOne.u8(0xFF).i32(0).i32(100).raw({0xCF}), 1});
  for (Case& c : cases) {
    boxes.clear();
    Data_TileSetList loaded;
    Prefill(loaded);
    Bytes file = PlainHeader();
    file.raw(c.body.b);
    EXPECT_FALSE(LoadTileSetDataFromPath(loaded, Write(file.b))) << c.what;
    EXPECT_EQ(ReadErrors(), 1) << c.what;
    if (c.keptRecords < 0) {
      EXPECT_EQ(loaded.Count(), 3) << c.what;
      EXPECT_EQ(loaded[0].name, "before0") << c.what;
    } else {
      EXPECT_EQ(loaded.Count(), c.keptRecords) << c.what;
      if (c.keptRecords == 2) {
        EXPECT_EQ(loaded[0].name, "good") << c.what;
      }
    }
  }
}

TEST_F(TileSetTest, WrongSeparatorsShowOneMessageAndTheRecordsAreReadOn) {
  json tileSets = json::array();
  for (int i = 0; i < 50; ++i) tileSets.push_back({{"name", "t" + std::to_string(i)}, {"separator", 0}, {"flags", {i}}});
  EXPECT_TRUE(Load(Build({{"tilesets", tileSets}})));
  EXPECT_EQ(SeparatorErrors(), 1);
  EXPECT_EQ(boxes.size(), 1u);
  ASSERT_EQ(list.Count(), 50);
  EXPECT_EQ(list[49].name, "t49");
  EXPECT_EQ(list[49].flags, std::vector<int32_t>{49});

  // Once per load: the next load shows it again.
  EXPECT_TRUE(Load(Build({{"tilesets", tileSets}})));
  EXPECT_EQ(SeparatorErrors(), 2);

  // A file of no records is read whole and empties the list.
  EXPECT_TRUE(Load(Build({{"tilesets", json::array()}})));
  EXPECT_EQ(list.Count(), 0);
}

// The checksum covers the body up to the closing byte: a byte after it may
// change, a byte of a record may not.
TEST_F(TileSetTest, TheChecksumCoversTheBodyUpToTheClosingByte) {
  const json d = {{"format", "tileset"}, {"envelope", {{"seeds", {5, 6, 7}}}}, {"tilesets", {{{"name", "checked"}}}}};
  std::vector<uint8_t> file = gamebuild::BuildFile(d);
  file.push_back(0x55);
  EXPECT_TRUE(Load(Write(file)));
  EXPECT_TRUE(exitCodes.empty());

  file = gamebuild::BuildFile(d);
  file[20] ^= 0x40;  // inside the name; the scrambler leaves bit 6 alone
  const std::string path = Write(file);
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
}

TEST_F(TileSetTest, TheTitlePointLoadsTheSampleGamesTilesets) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  ASSERT_TRUE(in);
  HeadlessGame game(json::parse(in));
  ASSERT_TRUE(game.Start());
  ASSERT_GE(TileSetList.Count(), 1);
  EXPECT_FALSE(TileSetList[0].name.empty());
  EXPECT_FALSE(TileSetList[0].fileNames[0].empty());
  EXPECT_EQ(TileSetFormatLevel, 4);
}

// The whole program: a damaged tileset file at the title point is reported
// in a message box and the game plays on.
TEST(TileSetGame, ADamagedFileIsReportedAndTheGameRunsOn) {
  struct Case {
    const char* what;
    std::function<void(json&)> describe;  // the file's description
    std::function<void(const std::filesystem::path&)> change;  // the built file
  };
  const std::vector<Case> cases = {
      {"wrong closing byte", [](json& file) { file["closing_byte"] = 0; }, {}},
      {"zero-filled", {}, [](const std::filesystem::path& f) { WriteFileBytes(f, std::vector<uint8_t>(4096, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder game;
    json description = script::Game({json{{"name", "idle"}, {"commands", json::array()}}});
    json file = {{"path", "Data/BasicData/TileSetData.dat"}, {"format", "tileset"}, {"tilesets", {{{"name", "t"}}}}};
    if (c.describe) c.describe(file);
    description["files"].push_back(file);
    BuildGameFolder(description, game.path());
    if (c.change) c.change(game.path() / "Data/BasicData/TileSetData.dat");
    const GameRunResult r = RunGameBinary(game.path(), 5);
    ASSERT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    const std::string& out = r.process.output;
    EXPECT_NE(out.find("[message box]"), std::string::npos) << out;
    const bool english = out.find("Failed to read the tileset data") != std::string::npos;
    const bool japanese = out.find("タイルセットデータの読み込みに失敗しました") != std::string::npos;
    EXPECT_TRUE(english || japanese) << out;
  }
}

}  // namespace
