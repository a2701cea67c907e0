// Row edits (252) with their limits and the name-index shift, and CSV export
// and import (251) through the command: row counts, growth, paths, reports.
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db_command_fixture.h"

namespace dbcmd_test {
namespace {

constexpr int32_t INSERT = Mode(0), REMOVE = Mode(1), COPY = Mode(2);

// A file that cannot be opened gives an empty string, so a missing export counts as 0 lines and
// stays distinct from a header-only file, which counts as 1. Binary mode keeps the line ends as
// written.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts line feeds, so a last line without one would not be counted; the export checks rely on
// every written line ending in one.
int CountLines(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

TEST_F(DbCommands, InsertRemoveAndCopyKeepTheLimits) {
  struct Case {
    const char* name;
    int32_t rowsBefore;
    // For INSERT and REMOVE n is the count, for COPY it is the source row. It may also be a
    // variable's id: V11 stands for the number stored in that variable.
    int32_t flags, row, n;
    int32_t rowsAfter;
  } const cases[] = {
      {"insert 20 into 9,995 inserts 5", 9995, INSERT, 10, 20, 10000},
      {"insert a count at INT_MAX", 3, INSERT, 1, V11, 10000},
      {"insert 0 does nothing", 3, INSERT, 1, 0, 3},
      {"insert into a full type", 10000, INSERT, 0, 1, 10000},
      {"insert past the end grows to the row first", 3, INSERT, 6, 2, 8},
      {"remove past the end stops at the last row", 5, REMOVE, 3, 100, 3},
      {"remove at the row count does nothing", 3, REMOVE, 3, 1, 3},
      {"remove a negative count does nothing", 3, REMOVE, 0, -1, 3},
      {"copy to row 9,999 grows the type", 3, COPY, 9999, 1, 10000},
      {"copy with a negative source copies row 0", 3, COPY, 1, -5, 3},
  };
  // With INT_MAX as the count, row plus count (1 + 2,147,483,647) no longer fits 32 bits, so the
  // command has to limit the count without forming that sum in an int32_t.
  Put(V11, INT_MAX);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case leaves another row count behind, so the type is set back to the case's own start
    // before the command runs.
    VariableDatabase.ResizeType(0, c.rowsBefore);
    Run(CMD_DATABASE_INSERT_REMOVE, {0, c.row, 0, c.flags, c.n});
    EXPECT_EQ(VariableDatabase.GetRecordCount(0), c.rowsAfter);
    // Limiting is silent: a count cut short, or an edit that does nothing, gives no report.
    EXPECT_EQ(LastError(), "");
  }
}

// The edits build on each other. Cheese starts at row 2, two rows inserted at row 1 move it to row
// 4, and removing Bread above it moves it to row 3. The lookups by name have to follow each move,
// so the order of the commands matters.
TEST_F(DbCommands, RowEditsShiftTheNameIndex) {
  VariableDatabase.SetNumber(0, 2, 0, 33);  // Cheese
  Run(CMD_DATABASE_INSERT_REMOVE, {0, 1, 0, INSERT, 2});
  // The third text names the row and takes the place of the literal 0 in the second argument.
  Run(CMD_DATABASE, {0, 0, 0, READ | DATA_BY_NAME, V10}, {"", "", "Cheese", ""});
  EXPECT_EQ(Get(V10), 33);
  Run(CMD_DATABASE_INSERT_REMOVE, {0, 0, 0, REMOVE | DATA_BY_NAME, 1}, {"", "", "Bread", ""});
  // 3 rows + 2 inserted - 1 removed.
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 4);
  Run(CMD_DATABASE, {0, 0, 0, READ | DATA_BY_NAME, V11}, {"", "", "Cheese", ""});
  EXPECT_EQ(Get(V11), 33);
  // The removed name resolves to row -1, which the cell read refuses as a negative row.
  Run(CMD_DATABASE, {0, 0, 0, READ | DATA_BY_NAME, V11}, {"", "", "Bread", ""});
  EXPECT_NE(LastError().find("データ -1"), std::string::npos) << LastError();
  // The refused read leaves its target alone, so V11 still holds the value from the read before.
  EXPECT_EQ(Get(V11), 33);
  // A copy brings the row's values.
  Run(CMD_DATABASE_INSERT_REMOVE, {0, 0, 0, COPY, 3});
  // Row 3 is Cheese by now, so row 0 takes over its 33.
  EXPECT_EQ(VariableDatabase.GetNumber(0, 0, 0), 33);
}

TEST_F(DbCommands, RowEditAndCsvReports) {
  struct Case {
    const char* name;
    int32_t code;
    // The row limits show in the cases: 10,000 is one past the last possible row, and source row 3
    // is one past the rows 0 to 2 that exist.
    std::vector<int32_t> args;
    std::vector<std::string> strings;
    std::string firstLine;
  } const cases[] = {
      {"insert into the user database", CMD_DATABASE_INSERT_REMOVE, {0, 0, 0, INSERT | Db(2), 1}, {},
       "DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"},
      {"copy to row 10,000", CMD_DATABASE_INSERT_REMOVE, {0, 10000, 0, COPY, 0}, {}, "DB操作：データのコピーに失敗しました"},
      {"copy from a missing row", CMD_DATABASE_INSERT_REMOVE, {0, 0, 0, COPY, 3}, {}, "DB操作：データのコピーに失敗しました"},
      {"negative row", CMD_DATABASE_INSERT_REMOVE, {0, -1, 0, INSERT, 1}, {}, "DB操作：データ番号がマイナスです！ => データ -1"},
      {"CSV database 3", CMD_DATABASE_CSV, {0, 0, 0, EXPORT | Db(3), 1}, {"a.csv"},
       "DB操作：CSV読み書き　データベース指定がおかしいです"},
      {"CSV negative type", CMD_DATABASE_CSV, {-1, 0, 0, EXPORT, 1}, {"a.csv"}, "DB操作：タイプ番号がマイナスです！"},
      {"CSV type beyond the types", CMD_DATABASE_CSV, {2, 0, 0, EXPORT, 1}, {"a.csv"},
       "【可変DB】エラー：存在しないタイプ番号 2 を読みに行っています"},
      {"CSV import of a type beyond the types", CMD_DATABASE_CSV, {99, 0, 0, IMPORT, 1}, {"a.csv"},
       "【可変DB】エラー：存在しないタイプ番号 99 を読みに行っています"},
      {"CSV type name", CMD_DATABASE_CSV, {0, 0, 0, EXPORT | TYPE_BY_NAME, 1}, {"a.csv", "Nope", "", ""},
       "【DB操作】 以下のタイプ名は存在しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.code, c.args, c.strings);
    // Only the first line is compared. If the report has no line break, find gives npos and substr
    // keeps the whole text.
    EXPECT_EQ(LastError().substr(0, LastError().find('\n')), c.firstLine);
  }
  // None of the refused commands may change the rows or leave a file behind, so both are checked
  // once after the loop.
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
  EXPECT_FALSE(std::filesystem::exists("a.csv"));
}

TEST_F(DbCommands, CsvPathsOutsideTheGameFolderAreRefused) {
  // The check goes by the form of the path, not just by where it leads: "./x.csv" would stay in
  // the folder and is refused as well.
  const char* const paths[] = {"../x.csv", "/tmp/x.csv", "a/../../x.csv", "./x.csv", "C:x.csv", "..\\x.csv", "%x.csv"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    Run(CMD_DATABASE_CSV, {0, 0, 0, EXPORT, 3}, {path});
    EXPECT_EQ(LastError().substr(0, LastError().find('\n')),
              "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
  }
}

TEST_F(DbCommands, CsvExportCountsRowsAndMakesFolders) {
  VariableDatabase.ResizeType(0, 100);
  Put(V11, INT_MAX);
  struct Case {
    const char* name;
    int32_t first, n;
    // The header adds one line: from row 90 of 100 only rows 90 to 99 remain, which makes 10 + 1 =
    // 11.
    int lines;  // header included
  } const cases[] = {
      {"50 rows from row 90 of 100 writes 10", 90, 50, 11},
      {"a count at INT_MAX writes every row", 0, V11, 101},
      {"from beyond the end writes the header", 150, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases write to the same path, so an export has to replace the file: the last case
    // expects 1 line where the one before left 101.
    Run(CMD_DATABASE_CSV, {0, c.first, 0, EXPORT, c.n}, {"Save/out/bag.csv"});
    EXPECT_EQ(CountLines(FileText("Save/out/bag.csv")), c.lines);
  }
  // A count of 0 writes nothing.
  Run(CMD_DATABASE_CSV, {0, 0, 0, EXPORT, 0}, {"zero.csv"});
  EXPECT_FALSE(std::filesystem::exists("zero.csv"));
}

TEST_F(DbCommands, CsvRoundTripAndImportGrowth) {
  // Row 1 gets values of its own, so that the import shows which file row landed where.
  VariableDatabase.SetNumber(0, 1, 0, 12);
  VariableDatabase.SetString(0, 1, 1, "tin");
  Run(CMD_DATABASE_CSV, {0, 0, 0, EXPORT, 3}, {"bag.csv"});
  // Into another place of the same type: rows 5..7 do not exist yet, so the type grows.
  Run(CMD_DATABASE_CSV, {0, 5, 0, IMPORT, 100}, {"bag.csv"});
  // The file's three rows go to rows 5, 6 and 7, and rows 3 and 4 are made to fill the gap: 8
  // rows, although 100 were asked for.
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 8);
  // File row 1 lands at 5 + 1 = 6.
  EXPECT_EQ(VariableDatabase.GetNumber(0, 6, 0), 12);
  EXPECT_EQ(VariableDatabase.GetString(0, 6, 1), "tin");
  EXPECT_EQ(VariableDatabase.GetNumber(0, 7, 0), 5);
  EXPECT_EQ(LastError(), "");
  // Within the rows that exist nothing grows, and the count limits the rows read.
  Run(CMD_DATABASE_CSV, {0, 0, 0, IMPORT, 1}, {"bag.csv"});
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 8);
  // Near the row limit the type stops at 10,000 rows.
  Put(V11, INT_MAX);
  Run(CMD_DATABASE_CSV, {0, 9999, 0, IMPORT, V11}, {"bag.csv"});
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 10000);
  // Only one row fits at 9,999, and it takes the file's first row, whose number is 5.
  EXPECT_EQ(VariableDatabase.GetNumber(0, 9999, 0), 5);
  // Rows beyond the limit are never made.
  Run(CMD_DATABASE_CSV, {0, 10000, 0, IMPORT, 3}, {"bag.csv"});
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 10000);
  // A user-database type grows the same way.
  Run(CMD_DATABASE_CSV, {0, 0, 0, EXPORT | Db(2), 2}, {"shop.csv"});
  // The two exported rows land at rows 2 and 3, so row 3 repeats row 1 of the shop.
  Run(CMD_DATABASE_CSV, {0, 2, 0, IMPORT | Db(2), 2}, {"shop.csv"});
  EXPECT_EQ(UserDatabase.GetRecordCount(0), 4);
  EXPECT_EQ(UserDatabase.GetString(0, 3, 0), "Ether");
  EXPECT_EQ(UserDatabase.GetNumber(0, 3, 1), 30);
}

TEST_F(DbCommands, CsvImportOfAMissingFileStoresNothing) {
  Run(CMD_DATABASE_CSV, {0, 1, 0, IMPORT, 1}, {"missing.csv"});
  EXPECT_NE(LastError().find("missing.csv"), std::string::npos);
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
  // Row 1 was the import's target and keeps the number it had.
  EXPECT_EQ(VariableDatabase.GetNumber(0, 1, 0), 5);
}

}  // namespace
}  // namespace dbcmd_test
