#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/common_event.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "interpreter/variables.h"
#include "shellstate/game_system.h"
#include "gamedata/save_data_buffer.h"
#include "messages/messages.h"
#include "gamedata/error_report.h"
#include "support/temp_folder.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"

namespace {

// Runs f and answers whether it reported anything to the error overlay.
template <class F>
bool Reports(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return !testing::internal::GetCapturedStderr().empty();
}

Data_Database OneTypeDatabase(int32_t kind, int32_t rows) {
  Data_Database db;
  db.kind = kind;
  db.types.resize(1);
  db.definitions.resize(1);
  db.types[0].itemCodes = {1000, 2000};
  db.definitions[0].itemNames = {"n", "s"};
  db.definitions[0].itemDefaults = {0, 0};
  db.ResizeType(0, rows);
  return db;
}

uint32_t g_lastSeedSet = 0;
uint32_t FakeRandom(int32_t mode, uint32_t value) {
  static uint32_t seed = 12345;
  if (mode == 0) return seed = seed * 1103515245u + 12345u;
  if (mode == 2) {
    g_lastSeedSet = value;
    seed = value;
    return value;
  }
  return seed;
}

int32_t g_currentMap = 1;

class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    CommonEventList.Resize(3);
    InstalledVariableStoreHooks = VariableStoreHooks();
    InstalledVariableStoreHooks.currentMapId = [] { return g_currentMap; };
    InstalledVariableStoreHooks.random = FakeRandom;
    g_currentMap = 1;
    // System types 14..23 size the variable arrays: 5 normal variables, 3 in reserve array 9.
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(24);
    for (int t = 14; t <= 23; ++t) SystemDatabase.ResizeType(t, 0);
    SystemDatabase.ResizeType(14, 5);
    SystemDatabase.ResizeType(23, 3);
    UserDatabase = OneTypeDatabase(DB_KIND_USER, 2);
    VariableDatabase = OneTypeDatabase(DB_KIND_VARIABLE, 2);
    v = Game_Variables();
  }
  void TearDown() override { ResetProgramState(); }
  Game_Variables v{false};
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

TEST_F(VariablesTest, ResetSizesTheArraysFromTheSystemDatabase) {
  ASSERT_EQ(v.arrays.size(), 10u);
  EXPECT_EQ(v.arrays[0].size(), 5u);
  EXPECT_EQ(v.arrays[1].size(), 0u);
  EXPECT_EQ(v.arrays[9].size(), 3u);
  EXPECT_EQ(v.commonSelfNumbers.size(), 3u);
  EXPECT_EQ(v.commonSelfNumbers[2].size(), 100u);
  EXPECT_EQ(v.commonSelfStrings[2].size(), 5u);
  // With 15 or fewer system types every array stays empty.
  SystemDatabase.EnsureTypeCount(15);
  Game_Variables few;
  for (const auto& a : few.arrays) EXPECT_TRUE(a.empty());
}

struct IdCase {
  int32_t id;
  int32_t number;      // GetNumber
  bool numberReports;
  const char* text;    // GetString
  bool textReports;
};

TEST_F(VariablesTest, EveryIdRangeFirstLastAndOnePastTheEnd) {
  v.arrays[0] = {10, 11, 12, 13, 14};
  v.arrays[9] = {90, 91, 92};
  v.strings = {"s0", "s1"};
  v.commonSelfNumbers[2][99] = 299;
  v.commonSelfStrings[2][4] = "c2s9";
  UserDatabase.SetNumber(0, 1, 0, 1001);
  VariableDatabase.SetString(0, 1, 1, "var");
  SystemDatabase.types[14].itemCodes = {1000};
  const IdCase cases[] = {
      {-5, -5, false, "<<ERROR>>", false},
      {999999, 999999, false, "<<ERROR>>", false},
      {1000000, 0, false, "<<ERROR>>", false},        // map self, nothing stored
      {1499999, 0, false, "<<ERROR>>", false},
      {1500000, 0, true, "<<ERROR>>", true},          // refused older form
      {1599999, 0, true, "<<ERROR>>", true},
      {1600000, 0, false, "<<ERROR>>", false},        // names nothing here
      {1999999, 0, false, "<<ERROR>>", false},
      {2000000, 10, false, "<<ERROR>>", false},       // normal variable 0
      {2000004, 14, false, "<<ERROR>>", false},       // the last normal variable
      {2000005, 0, false, "<<ERROR>>", false},        // one past: 0, no report
      {2900002, 92, false, "<<ERROR>>", false},       // reserve array 9, last
      {2900003, 0, false, "<<ERROR>>", false},
      {2999999, 0, false, "<<ERROR>>", false},
      {3000000, -1, true, "s0", false},               // string variables
      {3000001, -1, true, "s1", false},
      {3000002, -1, true, "", false},                 // past the list: empty
      {3999999, -1, true, "", false},
      {4000000, 0, false, "<<ERROR>>", false},
      {7999999, 0, false, "<<ERROR>>", false},
      {8000000, 0, false, "<<ERROR>>", false},        // random 0..0
      {9180000, -1, false, "<<ERROR>>", false},       // the player without the map world linked
      {9180060, -1, false, "<<ERROR>>", false},       // member 6
      {9100000, 0, false, "<<ERROR>>", false},        // absent map event
      {9190000, 0, false, "<<ERROR>>", false},
      {9899999, 0, false, "<<ERROR>>", false},
      {15000000, 0, false, "<<ERROR>>", false},       // common 0, cell 0
      {15000299, 299, false, "<<ERROR>>", false},     // common 2, cell 99
      {15000209, 0, false, "c2s9", false},            // common 2, string cell 9
      {15000305, 0, false, "", false},                // common 3 does not exist
      {15999999, 0, false, "<<ERROR>>", false},
      {16000000, 0, false, "<<ERROR>>", false},
      {999999999, 0, false, "<<ERROR>>", false},
      {1000000100, 1001, false, "<<ERROR>>", false},  // user database type 0, row 1, item 0
      {1000000101, 0, false, "", false},              // its string item
      {1000000200, 0, true, "<<ERROR>>", true},       // row 2: past the rows of a fixed database
      {1099999999, 0, true, "<<ERROR>>", true},       // type 99
      {1100000101, 0, false, "var", false},           // variable database
      {1100000300, 0, false, "<<ERROR>>", false},     // past its rows: the default, silently
      {1199999999, 0, true, "<<ERROR>>", true},
      {1200000000, 0, false, "<<ERROR>>", false},
      {1300000000, 0, false, "", false},              // system type 0, row 0: a string item
      {1314000400, 0, false, "<<ERROR>>", false},     // system type 14, row 4
      {1314000500, 0, true, "<<ERROR>>", true},       // one past its rows
      {1399999999, 0, true, "<<ERROR>>", true},
      {1400000000, 0, false, "<<ERROR>>", false},
      {2147483647, 0, false, "<<ERROR>>", false},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t number = 0;
    std::string text;
    EXPECT_EQ(Reports([&] { number = v.GetNumber(c.id); }), c.numberReports);
    EXPECT_EQ(Reports([&] { text = v.GetString(c.id); }), c.textReports);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(text, c.text);
  }
  // Random numbers stay within 0..N.
  for (int i = 0; i < 50; ++i) {
    int32_t r = v.GetNumber(8000001);
    EXPECT_TRUE(r == 0 || r == 1);
    EXPECT_LE(static_cast<uint32_t>(v.GetNumber(8999999)), 999999u);
  }
}

TEST_F(VariablesTest, WritesAndTheirReports) {
  struct WriteCase {
    int32_t id;
    bool reports;
  } numberWrites[] = {
      {2000004, false}, {2000005, true},  // the arrays never grow
      {2100000, true},                     // reserve array 1 is empty
      {15000105, true},                    // a string cell of a common event
      {15000101, false},
      {15009901, false},                   // a common event beyond the list: ignored
      {1500000, false}, {1999999, false}, {3000000, false}, {8000000, false}, {9190000, false}, {-3, false},
      {1200000000, true}, {1400000000, true},
      {1000000101, true},  // a string item of the user database
  };
  for (const WriteCase& c : numberWrites) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Reports([&] { v.SetNumber(c.id, 5); }), c.reports);
  }
  EXPECT_EQ(v.arrays[0].size(), 5u);
  EXPECT_EQ(v.GetNumber(2000004), 5);
  EXPECT_EQ(v.GetNumber(15000101), 5);

  struct TextCase {
    int32_t id;
    bool reports;
  } stringWrites[] = {
      {3000010, false}, {15000105, false}, {15009909, false},  // string cells grow on demand
      {15000101, true},  {1500000, true},  {2000000, true}, {999, true}, {1200000000, true},
      {1000000100, true},  // a number item
      {9100009, false}, {9100003, false},
  };
  for (const TextCase& c : stringWrites) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Reports([&] { v.SetString(c.id, "t"); }), c.reports);
  }
  EXPECT_EQ(v.strings.size(), 11u);
  EXPECT_EQ(v.GetString(3000010), "t");
  EXPECT_EQ(v.GetString(15000105), "t");
  EXPECT_EQ(v.GetString(15009909), "t");
}

// A graphic name written through the character-information IDs reaches the
// character and makes every sprite load its images anew; other fields do not.
TEST_F(VariablesTest, CharacterGraphicWritesAskForASpriteReload) {
  static std::vector<std::pair<CharacterRef, std::string>> written;
  written.clear();
  InstalledVariableStoreHooks.writeCharacterGraphic = [](CharacterRef who, const std::string& name) {
    written.emplace_back(who, name);
  };
  const struct {
    int32_t id;
    bool reaches;  // the graphic of a character is set
    bool reload;
  } cases[] = {
      {9100029, true, true},   // map event 2, field 9
      {9180009, true, true},   // the player
      {9180059, true, true},   // follower 5
      {9100023, false, false}, // another field: ignored
      {9180008, false, false},
      {3000000, false, false}, // a string variable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    written.clear();
    GameSystem.mapView.spriteReload = false;
    v.SetString(c.id, "Chara/a.png");
    EXPECT_EQ(written.size(), c.reaches ? 1u : 0u);
    EXPECT_EQ(GameSystem.mapView.spriteReload, c.reload);
  }
  GameSystem.mapView.spriteReload = false;
}

TEST_F(VariablesTest, MapSelfVariablesAndTheOneShotOverride) {
  g_currentMap = 5;
  v.SetNumber(1000123, 77);  // event 12, cell 3
  ASSERT_EQ(v.mapSelf.size(), 6u);
  EXPECT_EQ(v.mapSelf[5].size(), 13u);
  EXPECT_EQ(v.mapSelf[5][12].size(), 4u);
  EXPECT_EQ(v.GetNumber(1000123), 77);
  g_currentMap = 2;
  EXPECT_EQ(v.GetNumber(1000123), 0);

  // The override is used once, by a number access of any ID, but not by GetString.
  v.mapOverride = 5;
  v.GetString(1000123);
  EXPECT_EQ(v.GetNumber(1000123), 77);
  v.mapOverride = 5;
  v.GetNumber(2000000);
  EXPECT_EQ(v.GetNumber(1000123), 0);
  v.mapOverride = 5;
  v.SetString(3000000, "x");
  EXPECT_EQ(v.mapOverride, -1);
  // A map number past the limit is refused.
  v.mapOverride = MAP_SELF_MAP_LIMIT;
  v.SetNumber(1000000, 1);
  EXPECT_EQ(v.mapSelf.size(), 6u);
}

TEST_F(VariablesTest, DatabaseWritesCreateRows) {
  v.SetNumber(1000000500, 9);  // user database type 0, row 5
  EXPECT_EQ(UserDatabase.GetRecordCount(0), 6);
  EXPECT_EQ(v.GetNumber(1000000500), 9);
  v.SetString(1100000701, "seven");
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 8);
  // A store working on another variable database leaves the live one alone.
  Data_Database other = OneTypeDatabase(DB_KIND_VARIABLE, 1);
  v.SetNumber(1100000000, 4, &other);
  EXPECT_EQ(other.GetNumber(0, 0, 0), 4);
  EXPECT_EQ(VariableDatabase.GetNumber(0, 0, 0), 0);
}

// Runs f and answers what it wrote to standard error (the reports).
template <class F>
std::string ReportsOf(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// The report of ResizeType for a type the database lacks.
std::string MissingTypeReport(int32_t type) {
  return FormatReportLine(TranslateText("このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい"), type);
}

// The report of a cell access to a type the database (of that kind) lacks.
std::string UnknownTypeReport(int32_t kind, int32_t type) {
  Data_Database named;
  named.kind = kind;
  return FormatReportLine(TranslateText("【%s】エラー：存在しないタイプ番号 %d を読みに行っています"), named.KindName(),
                          type);
}

TEST_F(VariablesTest, DatabaseTypesThatDoNotExistReachTheMissingTypeReport) {
  enum Access { WriteNumber, WriteString, ReadNumber, ReadString };
  const struct {
    const char* what;
    Access access;
    int32_t id;
    int version;
    bool otherDatabase;  // the store works on a variable database of its own
    int32_t type, kind;
    bool grows;  // the access first tries to grow the type, which reports it missing
  } cases[] = {
      {"number into user type 5", WriteNumber, 1005000000, 319, false, 5, DB_KIND_USER, true},
      {"text into user type 5", WriteString, 1005000001, 319, false, 5, DB_KIND_USER, true},
      {"number into variable type 3, row 7", WriteNumber, 1103000700, 319, false, 3, DB_KIND_VARIABLE, true},
      {"text into system type 30", WriteString, 1330000000, 319, false, 30, DB_KIND_SYSTEM, true},
      {"number into another variable database's type 2", WriteNumber, 1102000000, 319, true, 2, DB_KIND_VARIABLE,
       true},
      {"an older game reads variable type 4", ReadNumber, 1104000000, 318, false, 4, DB_KIND_VARIABLE, true},
      {"an older game reads variable type 4 as text", ReadString, 1104000001, 318, false, 4, DB_KIND_VARIABLE, true},
      {"a current game reads variable type 4", ReadNumber, 1104000000, 319, false, 4, DB_KIND_VARIABLE, false},
      {"an older game reads user type 4", ReadNumber, 1004000000, 318, false, 4, DB_KIND_USER, false},
      {"an older game reads another variable database", ReadNumber, 1104000000, 318, true, 4, DB_KIND_VARIABLE,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(c.version);
    Data_Database other = OneTypeDatabase(DB_KIND_VARIABLE, 1);
    Data_Database* variableDatabase = c.otherDatabase ? &other : nullptr;
    const std::string reports = ReportsOf([&] {
      switch (c.access) {
        case WriteNumber: v.SetNumber(c.id, 5, variableDatabase); break;
        case WriteString: v.SetString(c.id, "t", variableDatabase); break;
        case ReadNumber: EXPECT_EQ(v.GetNumber(c.id, variableDatabase), 0); break;
        case ReadString: EXPECT_EQ(v.GetString(c.id, variableDatabase), "<<ERROR>>"); break;
      }
    });
    const size_t missing = reports.find(MissingTypeReport(c.type));
    const size_t unknown = reports.find(UnknownTypeReport(c.kind, c.type));
    // The cell access itself always finds the type missing; an access that
    // grows the type reports that first.
    EXPECT_NE(unknown, std::string::npos) << reports;
    if (c.grows) EXPECT_LT(missing, unknown) << reports;
    else EXPECT_EQ(missing, std::string::npos) << reports;
    // Nothing was made.
    EXPECT_EQ(UserDatabase.GetTypeCount(), 1);
    EXPECT_EQ(VariableDatabase.GetTypeCount(), 1);
    EXPECT_EQ(SystemDatabase.GetTypeCount(), 24);
    EXPECT_EQ(other.GetTypeCount(), 1);
  }
}

TEST_F(VariablesTest, OlderGamesGrowTheVariableDatabaseOnReads) {
  GameInfo.shorts[GIS_BehaviourVersion] = 318;
  EXPECT_EQ(v.GetNumber(1100000400), 0);  // row 4 of a type of 2 rows
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 5);
  EXPECT_EQ(v.GetString(1100000601), "");
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 7);
  EXPECT_EQ(v.GetNumber(1000000400), 0);  // the user database never grows on reads
  EXPECT_EQ(UserDatabase.GetRecordCount(0), 2);
  GameInfo.shorts[GIS_BehaviourVersion] = 319;
  EXPECT_EQ(v.GetNumber(1100000900), 0);
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 7);
}

TEST_F(VariablesTest, NumberOrStringAndCellPointers) {
  const std::pair<int32_t, bool> kinds[] = {
      {1600004, true},     {1600005, false},    {1600009, false},   {1600010, true},      {3000000, false},
      {3999999, false},    {15000005, false},   {15000010, true},   {9100009, false},     {9199999, false},
      {9100008, true},     {9900000, false},    {9999999, false},   {2000000, true},      {1000000000, true},
      {1000000001, false}, {1000000002, false}, {1099000000, false},
  };
  for (auto [id, number] : kinds) EXPECT_EQ(IsNumberVariable(id), number) << id;

  ASSERT_NE(v.GetCellPointer(2000004, -1), nullptr);
  *v.GetCellPointer(2000004, -1) = 8;
  EXPECT_EQ(v.GetNumber(2000004), 8);
  EXPECT_EQ(v.GetCellPointer(2000005, -1), nullptr);
  EXPECT_EQ(v.GetCellPointer(1600003, 1), &v.commonSelfNumbers[1][3]);
  EXPECT_EQ(v.GetCellPointer(1600003, -1), nullptr);
  EXPECT_EQ(v.GetCellPointer(1600006, 1), nullptr);
  EXPECT_EQ(v.GetCellPointer(15000203, 0), &v.commonSelfNumbers[2][3]);
  EXPECT_EQ(v.GetCellPointer(1000000100, 0), UserDatabase.GetNumberCell(0, 1, 0));
  EXPECT_EQ(v.GetCellPointer(1000000101, 0), nullptr);
  EXPECT_EQ(v.GetCellPointer(3000000, 0), nullptr);
}

// ---- save section ----

std::vector<uint8_t> WriteSection(Game_Variables& v) {
  SaveDataBuffer b;
  b.BeginMeasure();
  v.WriteSave(b);
  const int32_t measured = b.position;
  b.BeginWrite(measured);
  v.WriteSave(b);
  EXPECT_EQ(b.position, measured);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + measured);
}

TEST_F(VariablesTest, SaveSectionRoundTrip) {
  g_currentMap = 3;
  v.SetNumber(1000021, -4);
  v.arrays[0] = {1, 2, 3, 4, 5};
  v.arrays[9] = {7, 8, 9};
  v.SetString(3000002, "日本語");
  v.SetString(3000003, std::string(40000, 'x'));
  v.commonSelfNumbers[1][50] = 51;
  v.commonSelfStrings[2][0] = "c";
  const uint32_t seed = FakeRandom(1, 0);
  const std::vector<uint8_t> bytes = WriteSection(v);
  // Saving never shortens the live string; the written copy is cut.
  EXPECT_EQ(v.strings[3].size(), 40000u);

  SaveDataBuffer in;
  in.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  Game_Variables back;
  back.arrays[0] = {9, 9, 9, 9, 9, 9, 9, 9};  // more than the save holds
  back.strings.assign(6, "old");
  g_lastSeedSet = 0;
  ASSERT_TRUE(back.ReadSave(in, true));
  EXPECT_EQ(in.position, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(g_lastSeedSet, seed);
  EXPECT_EQ(back.mapSelf, v.mapSelf);
  EXPECT_EQ(back.arrays[0], (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0, 0}));  // extra cells 0
  EXPECT_EQ(back.arrays[9], v.arrays[9]);
  ASSERT_EQ(back.strings.size(), 6u);
  EXPECT_EQ(back.strings[2], "日本語");
  EXPECT_EQ(back.strings[3].size(), SAVE_STRING_LIMIT);
  EXPECT_EQ(back.strings[5], "");
  EXPECT_EQ(back.commonSelfNumbers[1][50], 51);
  EXPECT_EQ(back.commonSelfStrings[2][0], "c");

  // Without the live flag the seed is skipped.
  SaveDataBuffer again;
  again.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  g_lastSeedSet = 0;
  Game_Variables slot;
  ASSERT_TRUE(slot.ReadSave(again, false));
  EXPECT_EQ(g_lastSeedSet, 0u);

  // Every truncation stops with the overrun flag.
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 200 ? 1 : 997)) {
    SaveDataBuffer s;
    s.BeginRead(bytes.data(), static_cast<int32_t>(cut), true, SAVE_DATA_VERSION);
    Game_Variables t;
    EXPECT_FALSE(t.ReadSave(s, false)) << cut;
    EXPECT_EQ(s.overrun, 1) << cut;
  }
}

// A section of the given counts with everything else empty.
std::vector<uint8_t> Section(int32_t maps, int32_t arrays, int32_t strings, int32_t commons, int32_t commonStrings) {
  SaveDataBuffer b;
  b.BeginWrite(0);
  b.WriteInt32(1);
  b.WriteInt32(maps);
  b.WriteInt32(arrays);
  b.WriteInt32(strings);
  b.WriteInt32(commons);
  b.WriteInt32(commonStrings);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + b.position);
}

TEST_F(VariablesTest, SaveCountsOutOfRangeFailWithoutOverrun) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    bool overrun;
  } cases[] = {
      {"all empty", Section(0, 0, 0, 0, 0), true, false},
      {"negative map count", Section(-1, 0, 0, 0, 0), false, false},
      {"negative array count", Section(0, -1, 0, 0, 0), false, false},
      {"10,000 arrays", Section(0, 10000, 0, 0, 0), false, false},
      {"negative string count", Section(0, 0, -1, 0, 0), false, false},
      {"10,001 common events", Section(0, 0, 0, 10001, 0), false, false},
      {"10,001 common string lists", Section(0, 0, 0, 0, 10001), false, false},
      {"a count beyond the data", Section(0x7FFFFFF, 0, 0, 0, 0), false, true},
      {"9,999 arrays without their data", Section(0, 9999, 0, 0, 0), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveDataBuffer in;
    in.BeginRead(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), true, SAVE_DATA_VERSION);
    Game_Variables t;
    EXPECT_EQ(t.ReadSave(in, false), c.ok);
    EXPECT_EQ(in.overrun != 0, c.overrun);
  }
  // Fewer common events in the save than in the game: the rest start fresh.
  SaveDataBuffer in;
  auto empty = Section(0, 0, 0, 0, 0);
  in.BeginRead(empty.data(), static_cast<int32_t>(empty.size()), true, SAVE_DATA_VERSION);
  Game_Variables t;
  t.commonSelfNumbers[2][0] = 5;
  ASSERT_TRUE(t.ReadSave(in, false));
  EXPECT_EQ(t.commonSelfNumbers.size(), 3u);
  EXPECT_EQ(t.commonSelfNumbers[2], std::vector<int32_t>(100, 0));
  EXPECT_EQ(t.commonSelfStrings[2].size(), 5u);
}

std::string g_upgraded;
std::string UpgradeForTest(const std::string& text) {
  g_upgraded = text;
  return "[" + text + "]";
}

TEST_F(VariablesTest, OldSaveVersionsAndCodePageTexts) {
  // Version 110: string counts are int16; the texts are in the game's code page.
  SaveDataBuffer b;
  b.BeginWrite(0);
  b.WriteInt32(1);
  b.WriteInt32(0);  // maps
  b.WriteInt32(0);  // arrays
  b.WriteInt32(1);  // one string
  const std::string sjis = "\x93\xfa\x96\x7b";  // 日本 in CP932
  b.WriteInt16(static_cast<int16_t>(sjis.size() + 1));
  b.WriteBytes(sjis.c_str(), static_cast<int32_t>(sjis.size() + 1));
  b.WriteInt32(0);
  b.WriteInt32(0);
  std::vector<uint8_t> bytes(b.buffer.begin(), b.buffer.begin() + b.position);
  InstalledSaveTextHooks.upgradeOldTextTokens = UpgradeForTest;
  SaveDataBuffer in;
  in.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), false, 110);
  Game_Variables t;
  ASSERT_TRUE(t.ReadSave(in, false));
  InstalledSaveTextHooks.upgradeOldTextTokens = nullptr;
  EXPECT_EQ(g_upgraded, "日本");
  EXPECT_EQ(t.strings[0], "[日本]");
}

// ---- the cursor itself ----

TEST(SaveDataBufferTest, PrimitivesTextsAndBounds) {
  SaveDataBuffer b;
  b.BeginMeasure();
  b.WriteByte(1);
  b.WriteInt16(-2);
  b.WriteInt32(-3);
  b.WriteString("abc");
  b.WriteString16("de");
  EXPECT_EQ(b.position, 1 + 2 + 4 + (4 + 4) + (2 + 3));
  EXPECT_TRUE(b.buffer.empty());
  const int32_t size = b.position;
  b.BeginWrite(size + 100);
  b.WriteByte(1);
  b.WriteInt16(-2);
  b.WriteInt32(-3);
  b.WriteString("abc");
  b.WriteString16("de");
  EXPECT_EQ(b.position, size);
  EXPECT_EQ(b.itemWidth, 3);

  SaveDataBuffer r;
  r.BeginRead(b.buffer.data(), size, true, SAVE_DATA_VERSION);
  uint8_t u8;
  int16_t i16;
  int32_t i32;
  std::string s, s16;
  ASSERT_TRUE(r.ReadByte(u8) && r.ReadInt16(i16) && r.ReadInt32(i32) && r.ReadString(s) && r.ReadString16(s16));
  EXPECT_EQ(u8, 1);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(i32, -3);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(s16, "de");
  EXPECT_FALSE(r.ReadByte(u8));
  EXPECT_EQ(r.overrun, 1);

  // A negative or oversized text count is a short buffer.
  SaveDataBuffer bad;
  const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
  bad.BeginRead(negative, 6, true, SAVE_DATA_VERSION);
  EXPECT_FALSE(bad.ReadString(s));
  EXPECT_EQ(bad.overrun, 1);
}

TEST(SaveDataBufferTest, CutsTextsAtBoundaries) {
  EXPECT_EQ(CutTextAtBoundary("abcdef", 4), "abcd");
  EXPECT_EQ(CutTextAtBoundary("ab\xE3\x81\x82", 4), "ab");      // never inside a character
  EXPECT_EQ(CutTextAtBoundary("a\x01\x03\x05\x20z", 4), "a");    // never inside a text token
  EXPECT_EQ(CutTextAtBoundary("a\x01\x03\x05\x20z", 5), "a\x01\x03\x05\x20");
  EXPECT_EQ(CutTextAtBoundary("short", 100), "short");
}

}  // namespace
