#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "db_writer.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/record_reader.h"
#include "messages/messages.h"
#include "support/byte_builder.h"
#include "support/caught_data_reports.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

std::string Fmt(const char* key, int a = 0, int b = 0) {
  char buf[512];
  std::snprintf(buf, sizeof buf, TranslateText(key), a, b);
  return buf;
}

// A database of one type: items number "HP" (default 7), string "Name",
// number "MP" (default 3); rows A, B, A.
Data_Database SmallDatabase(int32_t kind) {
  Data_Database db;
  db.kind = kind;
  db.types.resize(1);
  db.definitions.resize(1);
  Data_DatabaseType& t = db.types[0];
  t.itemCodes = {1000, 2000, 1001};
  t.rows.resize(3);
  for (size_t r = 0; r < 3; ++r) {
    t.rows[r].numbers = {static_cast<int32_t>(10 + r), static_cast<int32_t>(20 + r)};
    t.rows[r].strings = {"row" + std::to_string(r)};
  }
  Data_DatabaseTypeDef& d = db.definitions[0];
  d.typeName = "Things";
  d.itemNames = {"HP", "Name", "MP"};
  d.dataNames = {"A", "B", "A"};
  d.itemDefaults = {7, 0, 3};
  return db;
}

class DatabaseTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    ResetDatabases();
    CatchDataBoxes();
    CatchDataExits();
  }
  void TearDown() override { ResetDatabases(); }
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

TEST_F(DatabaseTest, TypeDataWithMarkerAndNamingMode) {
  // -2, mode 1, three items, one row: int32, int32, string.
  Bytes in;
  in.i32(-2).i32(1).i32(3).i32(1000).i32(2000).i32(1001).i32(1).i32(11).i32(22).str("x");
  RecordReader r(in.b.data(), in.b.size());
  Data_DatabaseType t;
  ASSERT_TRUE(t.Read(r));
  EXPECT_EQ(r.pos, in.b.size());
  EXPECT_EQ(t.namingMode, 1);
  EXPECT_EQ(t.layoutMarker, -2);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0].numbers, (std::vector<int32_t>{11, 22}));
  EXPECT_EQ(t.rows[0].strings, (std::vector<std::string>{"x"}));

  // A plain item count: marker and mode stay as constructed.
  Bytes plain;
  plain.i32(2).i32(1000).i32(1001).i32(0);
  RecordReader r2(plain.b.data(), plain.b.size());
  Data_DatabaseType t2;
  ASSERT_TRUE(t2.Read(r2));
  EXPECT_EQ(t2.itemCodes.size(), 2u);
  EXPECT_EQ(t2.layoutMarker, -2);
  EXPECT_EQ(t2.namingMode, 0);

  // -1: the marker alone.
  Bytes marker;
  marker.i32(-1).i32(1).i32(2000).i32(0);
  RecordReader r3(marker.b.data(), marker.b.size());
  Data_DatabaseType t3;
  ASSERT_TRUE(t3.Read(r3));
  EXPECT_EQ(t3.layoutMarker, -1);
  EXPECT_EQ(t3.namingMode, 0);
}

// Row texts of every length read the same at the very end of the data and with
// room after them (where short texts are copied as whole blocks).
TEST_F(DatabaseTest, RowTextsOfEveryLengthWithAndWithoutRoomAfterThem) {
  const std::string texts[] = {"", "a", std::string(15, 'b'), std::string(16, 'c'), std::string(17, 'd'),
                               std::string(40, 'e')};
  for (size_t padding : {0, 40}) {
    SCOPED_TRACE(padding);
    Bytes in;
    in.i32(4).i32(1000).i32(2000).i32(2001).i32(2002).i32(6);  // a number and three texts, six rows
    for (int row = 0; row < 6; ++row) {
      in.i32(row);
      in.str(texts[row]).str(texts[(row + 1) % 6]);
      // Stored lengths that are not the text's: an inner NUL ends it, a length of 0 holds none.
      if (row % 2 == 0) in.i32(6).raw({'a', 'b', 0, 'c', 'd', 0});
      else in.i32(0);
    }
    const size_t stored = in.b.size();
    in.b.resize(stored + padding, 'Z');
    RecordReader r(in.b.data(), in.b.size());
    Data_DatabaseType t;
    ASSERT_TRUE(t.Read(r));
    EXPECT_EQ(r.pos, stored);
    ASSERT_EQ(t.rows.size(), 6u);
    for (int row = 0; row < 6; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(t.rows[row].numbers, (std::vector<int32_t>{row}));
      EXPECT_EQ(t.rows[row].strings,
                (std::vector<std::string>{texts[row], texts[(row + 1) % 6], row % 2 == 0 ? "ab" : ""}));
    }
    // Writing a longer text into a row read from the file leaves its neighbours as they were.
    t.rows[2].strings[0] = std::string(30, 'q');
    EXPECT_EQ(t.rows[2].strings[1], texts[3]);
    EXPECT_EQ(t.rows[3].strings[0], texts[3]);
  }
  // A negative length and a length past the end fail the read.
  for (int32_t bad : {-1, 100}) {
    Bytes in;
    in.i32(1).i32(2000).i32(2).str("fine").i32(bad).u8('x').u8(0);
    RecordReader r(in.b.data(), in.b.size());
    Data_DatabaseType t;
    EXPECT_FALSE(t.Read(r));
  }
}

TEST_F(DatabaseTest, DamagedTypeDataStaysInsideTheBuffer) {
  // A row count far beyond what the bytes can hold, and a truncated string.
  Bytes huge;
  huge.i32(1).i32(1000).i32(0x7FFFFFFF);
  RecordReader r(huge.b.data(), huge.b.size());
  Data_DatabaseType t;
  EXPECT_FALSE(t.Read(r));
  Bytes cut;
  cut.i32(1).i32(2000).i32(1).i32(50).u8('a');
  RecordReader r2(cut.b.data(), cut.b.size());
  Data_DatabaseType t2;
  EXPECT_FALSE(t2.Read(r2));
  // No items: a row still counts one byte against the rest of the file.
  Bytes empty;
  empty.i32(0).i32(1000000);
  RecordReader r3(empty.b.data(), empty.b.size());
  Data_DatabaseType t3;
  EXPECT_FALSE(t3.Read(r3));
}

// Rows of types without items store no bytes: the types of one file share
// DB_CELL_FREE_ROW_LIMIT of them, else every eight bytes of such types would
// make DB_ROW_LIMIT rows (a 64 KiB file, 80 million).
TEST_F(DatabaseTest, TypesWithoutItemsShareOneRowAllowance) {
  const struct {
    int32_t lastRows;  // of a type after the full ones
    int expected;      // ReadDataBody's result
  } cases[] = {{0, 0}, {1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastRows);
    const int32_t full = DB_CELL_FREE_ROW_LIMIT / DB_ROW_LIMIT;
    Bytes body;
    body.u8(DB_FORMAT_C0).i32(full + 1);
    for (int32_t t = 0; t < full; ++t) body.i32(0).i32(DB_ROW_LIMIT);
    body.i32(0).i32(c.lastRows).u8(DB_FORMAT_C0);
    RecordReader r(body.b.data(), body.b.size());
    Data_Database db;
    uint8_t format = 0;
    EXPECT_EQ(db.ReadDataBody(r, format), c.expected);
  }
}

struct AccessCase {
  const char* what;
  int32_t kind;
  bool dropTypes;
  int32_t t, r, i;
  const char* expectKey;  // text of the first or second line, or null for no report
  bool flag;
  int32_t number;
  std::string string;
};

TEST_F(DatabaseTest, AccessErrorsE1ToE4AndNeutralResults) {
  const AccessCase cases[] = {
      {"E1 variable database without types", DB_KIND_VARIABLE, true, 0, 0, 0,
       "【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！", true, 0, "<<ERROR>>"},
      {"E2 type out of range", DB_KIND_USER, false, 1, 0, 0, "【%s】エラー：存在しないタイプ番号 %d を読みに行っています", true,
       0, "<<ERROR>>"},
      {"E2 negative type", DB_KIND_SYSTEM, false, -1, 0, 0, "【%s】エラー：存在しないタイプ番号 %d を読みに行っています", true,
       0, "<<ERROR>>"},
      {"E3 row at the row count", DB_KIND_USER, false, 0, 3, 0,
       "【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています", true, 7, "<<ERROR>>"},
      {"variable database row out of range: default, silent", DB_KIND_VARIABLE, false, 0, 3, 2, nullptr, false, 3, "<<ERROR>>"},
      {"variable database string item past the rows: empty", DB_KIND_VARIABLE, false, 0, 9, 1, nullptr, false, 0, ""},
      {"E4 item out of range", DB_KIND_USER, false, 0, 0, 3, "エラー：存在しない内容番号を読みに行っています", true, 0,
       "<<ERROR>>"},
      {"number item read as string: no report", DB_KIND_USER, false, 0, 1, 0, nullptr, false, 11, "<<ERROR>>"},
      {"string item read as number: no report", DB_KIND_USER, false, 0, 1, 1, nullptr, false, 0, "row1"},
  };
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Database db = SmallDatabase(c.kind);
    if (c.dropTypes) db.types.clear();
    DatabaseMissCount = 0;
    testing::internal::CaptureStderr();
    const int32_t number = db.GetNumber(c.t, c.r, c.i);
    const std::string numberErr = testing::internal::GetCapturedStderr();
    const int32_t flagAfterNumber = DatabaseMissCount;
    DatabaseMissCount = 0;
    testing::internal::CaptureStderr();
    const std::string text = db.GetString(c.t, c.r, c.i);
    const std::string stringErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(text, c.string);
    if (c.expectKey) {
      // The message without its conversions.
      std::string key = TranslateText(c.expectKey);
      std::string head = key.substr(0, key.find('%'));
      EXPECT_NE(numberErr.find(head), std::string::npos) << numberErr;
      EXPECT_NE(stringErr.find(head), std::string::npos) << stringErr;
    } else {
      EXPECT_EQ(numberErr.find("error"), std::string::npos) << numberErr;
    }
    EXPECT_EQ(flagAfterNumber, c.flag ? 1 : 0);
  }
}

TEST_F(DatabaseTest, ErrorsE5ToE7DoNotSetTheFlagAndChangeNothing) {
  Data_Database db = SmallDatabase(DB_KIND_VARIABLE);
  DatabaseMissCount = 0;
  testing::internal::CaptureStderr();
  db.InitRecord(5, -1);  // E5 and, independently, E6
  db.ResizeType(4, 10);  // E7
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(Fmt("DB初期化:初期化しようとしたタイプ番号%dがありません", 5)), std::string::npos) << err;
  EXPECT_NE(err.find(Fmt("DB初期化:初期化しようとしたデータ番号 %d はマイナスです", -1)), std::string::npos) << err;
  EXPECT_NE(err.find(Fmt("このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい", 4)), std::string::npos);
  EXPECT_EQ(DatabaseMissCount, 0);
  EXPECT_EQ(db.GetRecordCount(0), 3);

  // A row beyond the row count of an existing type is ignored silently.
  testing::internal::CaptureStderr();
  db.InitRecord(0, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // InitRecord: numbers 0 then the defaults, strings empty.
  db.InitRecord(0, 1);
  EXPECT_EQ(db.GetNumber(0, 1, 0), 7);
  EXPECT_EQ(db.GetNumber(0, 1, 2), 3);
  EXPECT_EQ(db.GetString(0, 1, 1), "");
}

TEST_F(DatabaseTest, SetRefusesTheWrongKindAndReportsBadIndices) {
  Data_Database db = SmallDatabase(DB_KIND_USER);
  EXPECT_TRUE(db.SetNumber(0, 2, 2, 99));
  EXPECT_EQ(db.GetNumber(0, 2, 2), 99);
  EXPECT_FALSE(db.SetNumber(0, 2, 1, 5));
  EXPECT_FALSE(db.SetString(0, 2, 0, "x"));
  EXPECT_TRUE(db.SetString(0, 2, 1, "new"));
  EXPECT_EQ(db.GetString(0, 2, 1), "new");
  // Indices outside the database store nothing and set the flag.
  DatabaseMissCount = 0;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(db.SetNumber(0, 50, 0, 1));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(DatabaseMissCount, 1);
  EXPECT_EQ(db.GetRecordCount(0), 3);
  // E1 on writes: true, nothing stored.
  Data_Database empty;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(empty.SetNumber(0, 0, 0, 1));
  testing::internal::GetCapturedStderr();
}

TEST_F(DatabaseTest, CountsAndKinds) {
  Data_Database db = SmallDatabase(DB_KIND_USER);
  db.types.emplace_back();
  db.types[1].rows.clear();
  EXPECT_EQ(db.GetRecordCount(1), 0);
  EXPECT_EQ(db.GetRecordCount(2), -1);
  EXPECT_EQ(db.GetItemKind(0, 1), 2);
  EXPECT_EQ(db.GetItemKind(0, 3), -1);
  EXPECT_EQ(db.GetItemKind(5, 0), -1);
  EXPECT_EQ(db.GetNumberCell(0, 0, 1), nullptr);
  EXPECT_EQ(db.GetNumberCell(0, -1, 0), nullptr);
  ASSERT_NE(db.GetNumberCell(0, 1, 2), nullptr);
  EXPECT_EQ(*db.GetNumberCell(0, 1, 2), 21);
}

TEST_F(DatabaseTest, RecordNamesInEveryNamingMode) {
  BuildDatabaseNameIndex();  // links the globals to each other
  Data_Database& user = UserDatabase;
  Data_Database& sys = SystemDatabase;
  user.kind = DB_KIND_USER;
  sys.kind = DB_KIND_SYSTEM;
  user.types.resize(8);
  user.definitions.resize(8);
  for (auto& d : user.definitions) d.dataNames = {"", "", ""};
  user.definitions[0].dataNames = {"n0", "n1", "n2"};
  user.types[1].namingMode = 1;
  user.types[1].rows.resize(3);
  user.types[1].rows[1].strings = {"first", "second"};
  user.types[1].rows[2].strings = {};
  user.definitions[2].dataNames = {"two0", "two1"};
  user.types[3].namingMode = 2;
  user.types[4].namingMode = 2;
  user.types[5].namingMode = 10003;  // system type 3
  user.types[6].namingMode = 5;      // not a mode
  user.types[7].namingMode = 20007;  // itself, through the user database
  sys.types.resize(4);
  sys.definitions.resize(4);
  sys.definitions[3].dataNames = {"se0", "se1", "se2"};

  EXPECT_EQ(user.GetRecordName(0, 1), "n1");
  EXPECT_EQ(user.GetRecordName(1, 1), "first");
  EXPECT_EQ(user.GetRecordName(1, 2), "");
  EXPECT_EQ(user.GetRecordName(3, 1), "two1");
  EXPECT_EQ(user.GetRecordName(4, 0), "two0");  // 4 and 3 both mode 2: type 2
  EXPECT_EQ(user.GetRecordName(4, 2), TranslateText("×NoData"));
  EXPECT_EQ(user.GetRecordName(5, 2), "se2");
  EXPECT_EQ(user.GetRecordName(6, 0), "");
  EXPECT_EQ(user.GetRecordName(7, 0), TranslateText("×NoData"));  // forwards to a type of its own mode
  EXPECT_EQ(user.GetRecordName(0, 3), TranslateText("×NoData"));
  EXPECT_EQ(user.GetRecordName(-1, 0), TranslateText("×NoData"));
  sys.types[3].namingMode = 10003;
  EXPECT_EQ(user.GetRecordName(5, 0), TranslateText("×NoData"));
  // Two types forwarding to each other.
  sys.types[3].namingMode = 20005;
  EXPECT_EQ(user.GetRecordName(5, 0), TranslateText("×LoopError"));
  // Without links forwarding names nothing.
  Data_Database lone = user;
  lone.links[0] = lone.links[1] = lone.links[2] = nullptr;
  EXPECT_EQ(lone.GetRecordName(5, 0), "");
}

TEST_F(DatabaseTest, NameIndexKeepsTheLowestNumberAndShifts) {
  UserDatabase = SmallDatabase(DB_KIND_USER);
  BuildDatabaseNameIndex();
  EXPECT_EQ(FindDatabaseTypeByName(2, "Things"), 0);
  EXPECT_EQ(FindDatabaseRecordByName(2, 0, "A"), 0);
  EXPECT_EQ(FindDatabaseRecordByName(2, 0, "B"), 1);
  EXPECT_EQ(FindDatabaseItemByName(2, 0, "MP"), 2);
  EXPECT_EQ(FindDatabaseRecordByName(2, 0, "Z"), -1);
  EXPECT_EQ(FindDatabaseRecordByName(2, 7, "A"), -1);

  // Rows 0..9 named r0..r9.
  Data_Database db;
  db.kind = DB_KIND_VARIABLE;
  db.types.resize(1);
  db.definitions.resize(1);
  db.ResizeType(0, 10);
  for (int i = 0; i < 10; ++i) db.definitions[0].dataNames[i] = "r" + std::to_string(i);
  VariableDatabase = db;
  BuildDatabaseNameIndex();
  ShiftRecordNameIndex(0, 0, 3, -2);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r2"), 2);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r3"), -1);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r4"), -1);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r7"), 5);
  BuildDatabaseNameIndex();
  ShiftRecordNameIndex(0, 0, 3, 2);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r2"), 2);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r3"), 5);
  EXPECT_EQ(FindDatabaseRecordByName(0, 0, "r9"), 11);
}

TEST_F(DatabaseTest, RowEditsAtTheRowLimit) {
  Data_Database db = SmallDatabase(DB_KIND_VARIABLE);
  db.ResizeType(0, 10);
  EXPECT_EQ(db.GetNumber(0, 9, 0), 7);  // appended rows take the defaults
  EXPECT_EQ(db.definitions[0].dataNames.size(), 10u);

  // Rows are stable: a reference survives inserts before it.
  Data_DatabaseRecord& row5 = db.types[0].rows[5];
  row5.numbers[0] = 555;
  EXPECT_TRUE(db.InsertRecords(0, 0, 9990));
  EXPECT_EQ(db.GetRecordCount(0), 10000);
  EXPECT_EQ(&db.types[0].rows[9995], &row5);
  EXPECT_EQ(row5.numbers[0], 555);
  EXPECT_FALSE(db.InsertRecords(0, 0, 1));
  EXPECT_EQ(db.GetRecordCount(0), 10000);
  EXPECT_EQ(db.GetNumber(0, 0, 2), 3);  // inserted rows take the defaults

  Data_Database small = SmallDatabase(DB_KIND_VARIABLE);
  small.ResizeType(0, 10);
  EXPECT_TRUE(small.InsertRecords(0, 20, 2));  // grows to 20 first
  EXPECT_EQ(small.GetRecordCount(0), 22);
  // The limit holds after the growth to the position too.
  EXPECT_FALSE(small.InsertRecords(0, 9999, 2));
  EXPECT_FALSE(small.InsertRecords(0, -1, 1));
  EXPECT_EQ(small.GetRecordCount(0), 22);

  Data_Database copy = SmallDatabase(DB_KIND_VARIABLE);
  copy.ResizeType(0, 10);
  EXPECT_TRUE(copy.CopyRecord(0, 9999, 1));
  EXPECT_EQ(copy.GetRecordCount(0), 10000);
  EXPECT_EQ(copy.GetString(0, 9999, 1), "row1");
  EXPECT_FALSE(copy.CopyRecord(0, 10000, 1));
  EXPECT_FALSE(copy.CopyRecord(0, 5, 10000));

  Data_Database rem = SmallDatabase(DB_KIND_VARIABLE);
  EXPECT_FALSE(rem.RemoveRecords(0, 3, 1));
  EXPECT_TRUE(rem.RemoveRecords(0, 1, 5));  // runs past the end: up to the last row
  EXPECT_EQ(rem.GetRecordCount(0), 1);
}

TEST_F(DatabaseTest, AnInsertPositionFarPastTheRowsIsRefusedBeforeAnyRowIsMade) {
  // Growing to the position counts against the row limit: a script's
  // position of millions must not make millions of rows first.
  const struct {
    int32_t position, count;
    bool inserted;
    int32_t rowsAfter;
  } cases[] = {
      {9999999, 1, false, 3},  {INT32_MAX, 1, false, 3}, {10000, 1, false, 3},
      {9999, 2, false, 3},     {9999, 1, true, 10000},   {10000, 0, true, 10000},
      {2, INT32_MAX, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "insert " << c.count << " at " << c.position);
    Data_Database db = SmallDatabase(DB_KIND_VARIABLE);
    EXPECT_EQ(db.InsertRecords(0, c.position, c.count), c.inserted);
    EXPECT_EQ(db.GetRecordCount(0), c.rowsAfter);
    EXPECT_EQ(db.definitions[0].dataNames.size(), static_cast<size_t>(c.inserted ? c.position : 3));
  }
}

TEST_F(DatabaseTest, RebuildAndEnsureTypes) {
  Data_Database db = SmallDatabase(DB_KIND_VARIABLE);
  db.RebuildTypeItems(0, {1, 2, 1, 2, 1}, 5, {0, 0, 0, 0, 42});
  EXPECT_EQ(db.types[0].itemCodes, (std::vector<int32_t>{1000, 2000, 1001, 2001, 1002}));
  EXPECT_EQ(db.GetNumber(0, 1, 4), 42);
  EXPECT_EQ(db.GetString(0, 1, 3), "");
  EXPECT_EQ(db.GetNumber(0, 1, 2), 21);
  db.EnsureTypeCount(3);
  EXPECT_EQ(db.GetTypeCount(), 3);
  EXPECT_EQ(db.GetRecordCount(2), 1);
  db.EnsureTypeCount(1);
  EXPECT_EQ(db.GetTypeCount(), 1);
  EXPECT_EQ(db.definitions.size(), 1u);
}

// ---- files ----

class DatabaseFileTest : public DatabaseTest {
 protected:
  std::string Write(const std::string& name, const gamebuild::DatabaseFiles& files) {
    std::string base = (dir / name).string();
    WriteFileBytes(base + ".dat", files.dat);
    WriteFileBytes(base + ".project", files.project);
    return base;
  }
  // The builder's default game data below `dir`, each entry first passed to
  // `change`; returns the data folder.
  std::string WriteDefaultGameData(const std::function<void(json&)>& change = {}) {
    for (json entry : gamebuild::DefaultDataFileEntries()) {
      if (change) change(entry);
      for (auto& [path, bytes] : gamebuild::BuildDataFilesEntry(entry)) WriteFileBytes(dir / path, bytes);
    }
    return (dir / "Data").string() + "/";
  }
  // The damaged-or-old box for a database of this name, caption first.
  static std::string DamagedBox(const std::string& name) {
    return "MsgBox|" +
           FormatMessageText(TranslateText("データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。"),
                             {name});
  }
  TempFolder temp_;
  const std::filesystem::path dir = temp_.path();
};

json SampleDescription() {
  return json::parse(R"({
    "path": "BasicData/DataBase", "format": "database",
    "types": [
      {"name": "Items", "memo": "kept", "items": [
         {"name": "Name", "kind": "string"},
         {"name": "Price", "kind": "number", "default": 50, "text": "yen", "options": ["a", "b"], "option_values": [1, 2]},
         {"name": "Weight", "kind": "number", "default": 3}],
       "rows": [{"name": "Potion", "values": ["Potion", 10]}, {"name": "Ether", "values": ["Ether", 20, 5]}]},
      {"name": "Named by first string", "naming_mode": 1,
       "items": [{"name": "Label", "kind": "string"}],
       "rows": [{"values": ["alpha"]}, {"values": ["beta"]}]},
      {"name": "Old layout", "layout": "count", "items": [{"name": "N"}], "row_count": 3},
      {"name": "Marker only", "layout": "marker", "items": [{"name": "N"}], "rows": [{"name": "m"}]}
    ]})");
}

TEST_F(DatabaseFileTest, BuilderRoundTripInEveryVersionAndForm) {
  const char* forms[] = {"plain", "scrambled", "key_protected"};
  for (const char* version : {"C0", "C1", "C2"}) {
    for (const char* form : forms) {
      for (bool utf8 : {true, false}) {
        SCOPED_TRACE(std::string(version) + " " + form + (utf8 ? " utf8" : " cp932"));
        json d = SampleDescription();
        d["version"] = version;
        d["envelope"] = {{"form", form}, {"seeds", {3, 0, 7}}, {"utf8", utf8}};
        if (std::string(form) == "key_protected") d["envelope"]["protection_data"] = {0xF3, 1, 2};
        if (!utf8) d["types"][0]["rows"][0]["values"][0] = "ポーション";
        const std::string base = Write("db", gamebuild::BuildDatabaseFiles(gamebuild::ParseDatabase(d)));
        Data_Database db;
        db.kind = DB_KIND_USER;
        ASSERT_TRUE(db.LoadFrom("", base));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(DatabaseFormatByte, std::string(version) == "C0" ? 0xC0 : std::string(version) == "C1" ? 0xC1 : 0xC2);
        ASSERT_EQ(db.GetTypeCount(), 4);
        EXPECT_EQ(db.GetTypeName(0), "Items");
        EXPECT_EQ(db.GetString(0, 0, 0), utf8 ? "Potion" : "ポーション");
        EXPECT_EQ(db.GetNumber(0, 0, 1), 10);
        EXPECT_EQ(db.GetNumber(0, 0, 2), 3);  // the item default fills an omitted value
        EXPECT_EQ(db.GetNumber(0, 1, 2), 5);
        EXPECT_EQ(db.GetRecordName(0, 1), "Ether");
        EXPECT_EQ(db.GetItemName(0, 1), "Price");
        EXPECT_EQ(db.types[1].namingMode, 1);
        EXPECT_EQ(db.GetRecordName(1, 1), "beta");
        EXPECT_EQ(db.types[2].layoutMarker, -2);  // count layout: as constructed
        EXPECT_EQ(db.GetRecordCount(2), 3);
        EXPECT_EQ(db.types[3].layoutMarker, -1);
        EXPECT_EQ(db.keyByte, std::string(form) == "key_protected" ? static_cast<int8_t>(0xF3) : 0);
        const auto& def = db.definitions[0];
        if (std::string(version) == "C0") {
          EXPECT_EQ(def.itemDefaults, (std::vector<int32_t>{0, 0, 0}));  // no extended part
          EXPECT_EQ(def.itemStrings.size(), 3u);
        } else {
          EXPECT_EQ(def.itemDefaults, (std::vector<int32_t>{0, 50, 3}));
          EXPECT_EQ(def.itemStrings[1], "yen");
          EXPECT_EQ(def.optionTexts[1], (std::vector<std::string>{"a", "b"}));
          EXPECT_EQ(def.optionValues[1], (std::vector<int32_t>{1, 2}));
        }
        EXPECT_EQ(def.memo, "kept");
      }
    }
  }
}

TEST_F(DatabaseFileTest, DumpShowsWhatTheRuntimeReads) {
  const std::string base = Write("db", gamebuild::BuildDatabaseFiles(gamebuild::ParseDatabase(SampleDescription())));
  json out = gamebuild::DumpDatabase(base);
  EXPECT_TRUE(out["loaded"].get<bool>());
  EXPECT_EQ(out["types"][0]["rows"][1]["values"], json::parse(R"(["Ether", 20, 5])"));
  EXPECT_EQ(out["types"][0]["items"][1]["default"], 50);
}

TEST_F(DatabaseFileTest, BadFilesFailCleanly) {
  auto files = gamebuild::BuildDatabaseFiles(gamebuild::ParseDatabase(SampleDescription()));
  // A wrong version byte: false, the damaged-or-old message, the database unchanged.
  {
    json d = SampleDescription();
    d["version"] = 0xB0;
    const std::string base = Write("v", gamebuild::BuildDatabaseFiles(gamebuild::ParseDatabase(d)));
    Data_Database db = SmallDatabase(DB_KIND_USER);
    EXPECT_FALSE(db.LoadFrom("", base));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Joined(), DamagedBox(base));
    EXPECT_EQ(db.GetTypeName(0), "Things");
    boxes.clear();
  }
  // A wrong trailing byte: the damaged-or-old message; definitions not read.
  {
    json d = SampleDescription();
    d["trailing"] = 0x11;
    const std::string base = Write("t", gamebuild::BuildDatabaseFiles(gamebuild::ParseDatabase(d)));
    Data_Database db;
    EXPECT_FALSE(db.LoadFrom("", base));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Joined().substr(0, 7), "MsgBox|");
    EXPECT_EQ(db.GetTypeCount(), 4);
    EXPECT_TRUE(db.definitions.empty());
    boxes.clear();
  }
  // Every truncation of the data file: a clean failure.
  for (size_t cut = 10; cut < files.dat.size(); cut += 7) {
    auto damaged = files;
    damaged.dat.resize(cut);
    // Seeds 0: no checksum, so every cut reaches the reader.
    const std::string base = Write("cut", damaged);
    Data_Database db;
    EXPECT_FALSE(db.LoadFrom("", base));
  }
  boxes.clear();
  // A missing ".project": the missing-file message and the exit path.
  {
    const std::string base = Write("np", files);
    std::filesystem::remove(base + ".project");
    Data_Database db;
    EXPECT_FALSE(db.LoadFrom("", base));
    EXPECT_EQ(LastExitCode(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Joined().find(base + ".project"), std::string::npos);
  }
}

// Each database's ".dat" in the forms a broken copy or another format leaves:
// the damaged-or-old message naming that database, the load reports failure,
// the program does not end, the damaged database stays as constructed and the
// others load.
TEST_F(DatabaseFileTest, DamagedDataFilesOfEachDatabaseAreReported) {
  struct Form {
    const char* what;
    // Changes the builder's entry or the built ".dat".
    std::function<void(json&)> entry;
    std::function<void(std::vector<uint8_t>&)> dat;
  };
  const std::vector<Form> forms = {
      {"zero-filled", {}, [](auto& b) { b.assign(4096, 0); }},
      {"empty", {}, [](auto& b) { b.clear(); }},
      {"cut inside the header", {}, [](auto& b) { b.resize(6); }},
      {"cut after the version byte", {}, [](auto& b) { b.resize(11); }},
      {"cut in half", {}, [](auto& b) { b.resize(b.size() / 2); }},
      {"version byte 0", [](json& e) { e["version"] = 0x00; }, {}},
      {"version byte BF", [](json& e) { e["version"] = 0xBF; }, {}},
      {"version byte C3", [](json& e) { e["version"] = 0xC3; }, {}},
  };
  struct Target {
    const char* name;
    Data_Database* db;
  };
  const std::vector<Target> targets = {{"BasicData/SysDataBase", &SystemDatabase},
                                       {"BasicData/DataBase", &UserDatabase},
                                       {"BasicData/CDataBase", &VariableDatabase}};
  for (const Target& target : targets) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(target.name) + ", " + form.what);
      ResetDatabases();
      boxes.clear();
      const std::string entryPath = std::string("Data/") + target.name;
      const std::string data = WriteDefaultGameData([&](json& e) {
        if (e["path"] == entryPath && form.entry) form.entry(e);
      });
      if (form.dat) {
        const std::string stored = ReadFileText(dir / (entryPath + ".dat"));
        std::vector<uint8_t> dat(stored.begin(), stored.end());
        form.dat(dat);
        WriteFileBytes(dir / (entryPath + ".dat"), dat);
      }
      // A damaged system database also lacks the sound lists start-up widens.
      testing::internal::CaptureStderr();
      EXPECT_FALSE(LoadDatabasesFrom(data, false));
      testing::internal::GetCapturedStderr();
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes[0].Joined(), DamagedBox(target.name));
      EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const CaughtDataBox& b) { return b.caption == "MsgBox"; }),
                1);
      EXPECT_TRUE(exitCodes.empty());
      EXPECT_EQ(target.db->GetTypeCount(), 0);
      for (const Target& other : targets) {
        if (other.db != target.db) {
          EXPECT_GE(other.db->GetTypeCount(), 1) << other.name;
        }
      }
    }
  }
  // The same data undamaged loads without a word.
  ResetDatabases();
  boxes.clear();
  EXPECT_TRUE(LoadDatabasesFrom(WriteDefaultGameData(), false));
  EXPECT_TRUE(boxes.empty());
  EXPECT_GE(SystemDatabase.GetTypeCount(), 16);
}

TEST_F(DatabaseFileTest, DefaultGameDatabasesStartAGame) {
  for (const json& entry : gamebuild::DefaultDataFileEntries()) {
    for (auto& [path, bytes] : gamebuild::BuildDataFilesEntry(entry)) {
      std::filesystem::path p = dir / path;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  ASSERT_TRUE(LoadDatabasesFrom((dir / "Data").string() + "/", false));
  EXPECT_GE(SystemDatabase.GetTypeCount(), 16);
  EXPECT_EQ(SystemDatabase.GetRecordCount(14), 100);
  EXPECT_EQ(SystemDatabase.GetRecordCount(23), 10);
  // The sound lists carry ten spare rows with the item defaults.
  EXPECT_EQ(SystemDatabase.GetRecordCount(1), 10);
  EXPECT_EQ(SystemDatabase.GetNumber(1, 9, 1), 100);
  // The start position.
  EXPECT_EQ(SystemDatabase.GetNumber(7, 0, 0), 0);
  EXPECT_EQ(SystemDatabase.GetString(0, 0, 0), "MapData/Map000.mps");
  EXPECT_EQ(VariableDatabaseLayout.size(), static_cast<size_t>(VariableDatabase.GetTypeCount()));
  EXPECT_EQ(VariableDatabase.kind, DB_KIND_VARIABLE);
  EXPECT_EQ(UserDatabase.kind, DB_KIND_USER);

  // With the stop flag the variable database keeps what scripts changed.
  VariableDatabase.SetString(0, 0, 0, "changed");
  ASSERT_TRUE(LoadDatabasesFrom((dir / "Data").string() + "/", true));
  EXPECT_EQ(VariableDatabase.GetString(0, 0, 0), "changed");
}

TEST_F(DatabaseFileTest, ASystemDatabaseWithoutSoundListsReportsEachMissingOne) {
  for (json entry : gamebuild::DefaultDataFileEntries()) {
    // Only the map settings and the BGM list: the BGS and SE lists are missing.
    if (entry["path"] == "Data/BasicData/SysDataBase") {
      json& types = entry["types"];
      types.erase(types.begin() + 2, types.end());
    }
    for (auto& [path, bytes] : gamebuild::BuildDataFilesEntry(entry)) {
      std::filesystem::path p = dir / path;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LoadDatabasesFrom((dir / "Data").string() + "/", false));
  const std::string err = testing::internal::GetCapturedStderr();
  const char* kMissingType = "このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい";
  EXPECT_EQ(err.find(Fmt(kMissingType, 1)), std::string::npos) << err;
  EXPECT_NE(err.find(Fmt(kMissingType, 2)), std::string::npos) << err;
  EXPECT_NE(err.find(Fmt(kMissingType, 3)), std::string::npos) << err;
  EXPECT_EQ(SystemDatabase.GetTypeCount(), 2);
  EXPECT_EQ(SystemDatabase.GetRecordCount(1), 10);
}

// The whole program: a ".dat" filled with zeros (a broken copy) is reported
// at start-up before anything reads the empty database.
TEST(DatabaseGame, AZeroFilledDataFileIsReportedFirst) {
  for (const char* name : {"BasicData/SysDataBase", "BasicData/DataBase", "BasicData/CDataBase"}) {
    SCOPED_TRACE(name);
    TempFolder game;
    BuildGameFolder(script::Game({json{{"name", "idle"}, {"commands", json::array()}}}), game.path());
    WriteFileBytes(game.path() / "Data" / (std::string(name) + ".dat"), std::vector<uint8_t>(4096, 0));
    const GameRunResult r = RunGameBinary(game.path(), 5);
    ASSERT_FALSE(r.process.timedOut) << r.process.output;
    const std::string& out = r.process.output;
    const size_t box = out.find("[message box] MsgBox");
    ASSERT_NE(box, std::string::npos) << out;
    EXPECT_NE(out.find(name, box), std::string::npos) << out;
    EXPECT_EQ(out.find("[message box]"), box) << out;
  }
}

}  // namespace
