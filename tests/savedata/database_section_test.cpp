// The variable database's save section (widened to the game's current
// definitions) and CSV export and import of a type's rows.
#include "savedata/save_fixture.h"
#include "support/byte_builder.h"

namespace save_test {
namespace {

// Checks that a database survives being turned into bytes or CSV text and read back, and that
// malformed sections are turned down. The section tests take bytes from SaveSectionBytes or build
// them by hand, sometimes patch them, and pass them through ReadBack into a fresh Data_Database,
// comparing cells or re-saved bytes. What a read yields also depends on the globals
// VariableDatabase and VariableDatabaseLayout, so tests that care about the resulting shape set
// them before calling ReadBack. The CSV tests instead write into a database that already has its
// rows.
class DatabaseSection : public SaveTest {
 protected:
  // HP (number), Name (string), MP (number), one row 5 / Ann / 7.
  Data_Database ThreeItems() {
    Data_Database db;
    db.EnsureTypeCount(1);
    // Kind 1 is a number item and kind 2 a string item, so {1, 2, 1} puts the string Name between
    // two numbers.
    db.RebuildTypeItems(0, {1, 2, 1}, 3, {0, 0, 0});
    db.ResizeType(0, 1);
    db.definitions[0].itemNames = {"HP", "Name", "MP"};
    db.SetNumber(0, 0, 0, 5);
    db.SetString(0, 0, 1, "Ann");
    db.SetNumber(0, 0, 2, 7);
    return db;
  }
  // The version stands for that of the file holding the section; it decides whether old text
  // tokens are upgraded during the read.
  bool ReadBack(const std::vector<uint8_t>& bytes, Data_Database& into, int16_t version = SAVE_DATA_VERSION) {
    SaveDataBuffer b;
    b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, version);
    return into.ReadSave(b);
  }
};

TEST_F(DatabaseSection, RoundTripAndAnyMarkerByte) {
  Data_Database db = ThreeItems();
  db.InsertRecords(0, 1, 2);
  // The literal is split after \x03 because a hex escape takes in every hex digit that follows,
  // and "a" and "b" are hex digits.
  db.SetString(0, 2, 1, "third \x01\x03" "ab row");
  std::vector<uint8_t> bytes = SaveSectionBytes(db);
  EXPECT_EQ(bytes[0], 0x6F);
  bytes[0] = 0x12;
  // With no current definitions there is nothing to widen to, so the read must give back the saved
  // shape and the byte comparison below can hold.
  VariableDatabaseLayout.clear();
  VariableDatabase.definitions.clear();
  Data_Database back;
  ASSERT_TRUE(ReadBack(bytes, back));
  ASSERT_EQ(back.GetRecordCount(0), 3);
  EXPECT_EQ(back.GetNumber(0, 0, 2), 7);
  EXPECT_EQ(back.GetString(0, 2, 1), "third \x01\x03" "ab row");
  EXPECT_EQ(SaveSectionBytes(back), SaveSectionBytes(db));
}

// Rows of a type without number or string items store no bytes, so the
// section can end right after their count.
TEST_F(DatabaseSection, RowsWithoutCellsComeBackAtTheEndOfTheSection) {
  VariableDatabaseLayout.clear();
  VariableDatabase.definitions.clear();
  // One type has no items at all, the other a single item whose code is neither number nor string;
  // both leave rows without cells.
  for (const std::vector<int32_t>& codes : {std::vector<int32_t>{}, std::vector<int32_t>{3000}}) {
    SCOPED_TRACE(codes.size());
    Data_Database db = ThreeItems();
    // The cell-free type has to be the last one, so that its row count is the final thing in the
    // section.
    db.EnsureTypeCount(2);
    db.types[1].itemCodes = codes;
    db.ResizeType(1, 50);
    const std::vector<uint8_t> bytes = SaveSectionBytes(db);
    Data_Database back;
    ASSERT_TRUE(ReadBack(bytes, back));
    EXPECT_EQ(back.GetRecordCount(1), 50);
    EXPECT_EQ(SaveSectionBytes(back), bytes);
  }
  // A count beyond any the row edits make still has to fit the bytes.
  Data_Database db = ThreeItems();
  db.types[0].itemCodes.clear();
  std::vector<uint8_t> bytes = SaveSectionBytes(db);
  const int32_t rows = DB_ROW_LIMIT + 1;
  // With its item codes cleared, the only type stores no cells, so the last four bytes are its row
  // count, changed here from 1 to one past the row limit.
  std::memcpy(bytes.data() + bytes.size() - 4, &rows, 4);
  Data_Database back;
  EXPECT_FALSE(ReadBack(bytes, back));
}

// The section's types share one allowance of rows without cells, as a data
// file's do: one row past it fails the section.
TEST_F(DatabaseSection, RowsWithoutCellsPastTheSectionsAllowanceFail) {
  // This many types at the full row limit use up the allowance; the single extra row below is one
  // too many only if the division leaves no remainder.
  const int32_t full = DB_CELL_FREE_ROW_LIMIT / DB_ROW_LIMIT;
  ::Bytes section;  // not the fixture's Bytes()
  section.u8(0x6F).i32(full + 1);
  // Each type is written as an item count of 0 and a row count. No type exceeds DB_ROW_LIMIT by
  // itself, so only the running total can fail the read.
  for (int32_t t = 0; t < full; ++t) section.i32(0).i32(DB_ROW_LIMIT);
  section.i32(0).i32(1);
  Data_Database back;
  EXPECT_FALSE(ReadBack(section.b, back));
}

TEST_F(DatabaseSection, SavedTypesWidenToTodaysDefinitions) {
  Data_Database saved = ThreeItems();
  const std::vector<uint8_t> bytes = SaveSectionBytes(saved);
  // Today the game has two types, the first with five items.
  VariableDatabase.definitions.assign(2, Data_DatabaseTypeDef{});
  VariableDatabaseLayout.assign(2, VariableDatabaseTypeLayout{});
  // The first three kinds match the saved items, so their cells carry over. Item 3 is new and
  // takes its default 44 in the saved row; item 4 is a new string and starts empty.
  VariableDatabaseLayout[0].itemKinds = {1, 2, 1, 1, 2};
  VariableDatabaseLayout[0].itemDefaults = {0, 0, 0, 44, 0};
  Data_Database back;
  ASSERT_TRUE(ReadBack(bytes, back));
  EXPECT_EQ(back.GetTypeCount(), 2);
  EXPECT_EQ(back.GetItemCount(0), 5);
  EXPECT_EQ(back.GetNumber(0, 0, 0), 5);
  EXPECT_EQ(back.GetNumber(0, 0, 3), 44);
  EXPECT_EQ(back.GetString(0, 0, 4), "");
}

TEST_F(DatabaseSection, OldFilesUpgradeTheirTokenForm) {
  InstalledSaveTextHooks.upgradeOldTextTokens = [](const std::string& t) { return "up:" + t; };
  const std::vector<uint8_t> bytes = SaveSectionBytes(ThreeItems());
  // 124 is the last version whose texts go through the upgrade hook; from 125 on they are read
  // unchanged.
  Data_Database v124, v125;
  ASSERT_TRUE(ReadBack(bytes, v124, 124));
  ASSERT_TRUE(ReadBack(bytes, v125, 125));
  EXPECT_EQ(v124.GetString(0, 0, 1), "up:Ann");
  EXPECT_EQ(v125.GetString(0, 0, 1), "Ann");
}

TEST_F(DatabaseSection, ShortOrHostileSectionsFail) {
  const std::vector<uint8_t> good = SaveSectionBytes(ThreeItems());
  // Stops one byte short of the full length, so every proper prefix is tried, the empty one
  // included.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    Data_Database back;
    std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
    EXPECT_FALSE(ReadBack(bytes, back)) << cut;
  }
  for (int32_t count : {-1, 0x7FFFFFFF}) {
    std::vector<uint8_t> bytes = good;
    // The type count follows the one marker byte, hence offset 1.
    std::memcpy(bytes.data() + 1, &count, 4);
    Data_Database back;
    EXPECT_FALSE(ReadBack(bytes, back)) << count;
  }
}

TEST_F(DatabaseSection, CsvExportHasItsLayout) {
  Data_Database db = ThreeItems();
  // A comma follows every cell, the last one too, and only names and string cells are quoted.
  EXPECT_EQ(db.BuildCsvText(0, 0, 1), "\xEF\xBB\xBF\"HP\",\"Name\",\"MP\",\r\n5,\"Ann\",7,\r\n");
}

TEST_F(DatabaseSection, CsvImportCases) {
  const struct {
    const char* what;
    std::string body;
    // The row limit handed to the import, while rows is the number it must return; a limit of 0
    // still reads one row.
    int32_t count;
    int32_t rows;
    int32_t hp;
    // A bare line feed inside quotes comes back as CR LF, but one inside a token stays as it is,
    // and a token's quotes and commas do not end the cell.
    std::string name;
  } cases[] = {
      {"doubled quote", "1,\"a\"\"b\",2,\r\n", 5, 1, 1, "a\"b"},
      {"unquoted digits then letters", "12abc,x,3,\r\n", 5, 1, 12, "x"},
      {"line feed inside quotes", "1,\"a\nb\",2,\r\n", 5, 1, 1, "a\r\nb"},
      {"empty fields", ",,,\r\n", 5, 1, 0, ""},
      {"count 1 stops after one row", "1,\"a\",1,\r\n2,\"b\",2,\r\n", 1, 1, 1, "a"},
      {"count 0 as count 1", "1,\"a\",1,\r\n2,\"b\",2,\r\n", 0, 1, 1, "a"},
      {"open last cell is stored", "9,\"z\",4", 5, 1, 9, "z"},
      {"beyond int32 saturates", "99999999999,q,1,\r\n", 5, 1, 2147483647, "q"},
      {"below int32 saturates", "-99999999999,q,1,\r\n", 5, 1, -2147483647 - 1, "q"},
      {"token holding quotes and commas", "1,\x01\x04\",\n,2,\r\n", 5, 1, 1, "\x01\x04\",\n"},
      {"token cut at the end of the text", "1,\x01\x7F\"", 5, 1, 1, "\x01\x7F\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Database db = ThreeItems();
    db.InsertRecords(0, 1, 1);
    // The header line is skipped whatever it holds, so "h" need not match the item names.
    const std::string text = "\xEF\xBB\xBF" "h\r\n" + c.body;
    EXPECT_EQ(db.ParseCsvText(text, 0, 0, c.count, true), c.rows);
    EXPECT_EQ(db.GetNumber(0, 0, 0), c.hp);
    EXPECT_EQ(db.GetString(0, 0, 1), c.name);
  }
}

TEST_F(DatabaseSection, CsvRowCounts) {
  Data_Database db = ThreeItems();
  // With the last argument false the rows are counted but not stored: both texts carry HP 1 in
  // their first row, yet HP is still 5 at the end of this test.
  EXPECT_EQ(db.ParseCsvText("h\r\n1,a,1,\r\n2,b,2,\r\n", 0, 0, 10, false), 2);
  // A last row without a line end counts as well.
  EXPECT_EQ(db.ParseCsvText("h\r\n1,a,1,\r\n2,b,2,", 0, 0, 10, false), 2);
  // A header that never reaches a line feed still gives 1, even though no cell is written.
  EXPECT_EQ(db.ParseCsvText("only a header", 0, 0, 10, true), 1);
  // The text ends at a NUL in its header, before the header's line feed.
  EXPECT_EQ(db.ParseCsvText(std::string("h\0\r\n1,a,1,\r\n2,b,2,\r\n", 20), 0, 0, 10, true), 1);
  EXPECT_EQ(db.GetNumber(0, 0, 0), 5);
}

TEST_F(DatabaseSection, CsvExportThenImportGivesTextsBackWhole) {
  Data_Database db = ThreeItems();
  db.InsertRecords(0, 1, 2);
  // The first text uses CR LF because a bare line feed in quotes would return as CR LF and break
  // the comparison; the bare one in the second text belongs to a token and survives.
  const std::string texts[] = {"say \"hi\", then\r\nleave", "\x01\x05\",\"\n tok", "plain"};
  for (int r = 0; r < 3; ++r) db.SetString(0, r, 1, texts[r]);
  ASSERT_TRUE(db.ExportCsvFile("out.csv", 0, 0, 3));
  Data_Database back = ThreeItems();
  back.InsertRecords(0, 1, 2);
  EXPECT_EQ(back.ImportCsvFile("out.csv", 0, 0, 3, true), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(back.GetString(0, r, 1), texts[r]) << r;
  // A missing file is reported and reads nothing.
  EXPECT_EQ(back.ImportCsvFile("none.csv", 0, 0, 3, true), 0);
  // Exactly one report in total also shows that the export and the good import before it reported
  // nothing.
  EXPECT_EQ(Reports().size(), 1u);
  // A target that cannot be written: false, nothing else.
  EXPECT_FALSE(db.ExportCsvFile("no/such/folder.csv", 0, 0, 1));
}

}  // namespace
}  // namespace save_test
