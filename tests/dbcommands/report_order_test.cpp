// Which reports the database commands give, and in what order, when a read
// the command makes on its way fails too: the read's own report comes where
// the read happens, before the command's checks that follow it.
#include <string>
#include <vector>

#include "db_command_fixture.h"
#include "support/recorded_reports.h"

namespace dbcmd_test {
namespace {

// The user database's "Shop" has two rows: row 5 is beyond them.
constexpr int32_t kMissingShopPrice = UDB + 5 * 100 + 1;
const char* const kMissingRow = "【ユーザDB】エラー：タイプ 0 に存在しないデータ番号 5 を読みに行っています";

std::vector<std::string> FirstLines() {
  std::vector<std::string> lines;
  for (const RecordedReport& r : RecordedReports()) lines.push_back(r.line1);
  return lines;
}

TEST_F(DbCommands, AWriteReadsTheCellBeforeCheckingTheOperand) {
  struct Case {
    const char* name;
    std::vector<int32_t> args;
    std::vector<std::string> strings;
    std::vector<std::string> reports;
  } const cases[] = {
      {"number cell, text operand", {0, 5, 1, Db(2), S0}, {}, {kMissingRow, "DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました"}},
      {"number cell, indirect text operand", {0, 5, 1, Db(2) | Dir(1), V10}, {},
       {kMissingRow, "DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"}},
      {"number cell, text", {0, 5, 1, Db(2) | Dir(2), 0}, {"x"},
       {kMissingRow, "DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"}},
      {"string cell, number operand", {0, 5, 0, Db(2), 7}, {},
       {kMissingRow, "DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"}},
      {"a direction without a meaning still reads", {0, 5, 1, Db(2) | Dir(3), 7}, {}, {kMissingRow}},
  };
  Put(V10, S0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordErrorReports();
    Run(CMD_DATABASE, c.args, c.strings);
    EXPECT_EQ(FirstLines(), c.reports);
    EXPECT_EQ(UserDatabase.GetRecordCount(0), 2);
  }
}

TEST_F(DbCommands, CsvAndRowEditsReadTypeAndRowBeforeCheckingTheDatabase) {
  struct Case {
    const char* name;
    int32_t code;
    std::vector<int32_t> args;
    std::string refusal;
  } const cases[] = {
      {"CSV", CMD_DATABASE_CSV, {kMissingShopPrice, 0, 0, Mode(1) | Db(3), 1}, "DB操作：CSV読み書き　データベース指定がおかしいです"},
      {"row edit", CMD_DATABASE_INSERT_REMOVE, {0, kMissingShopPrice, 0, Mode(0) | Db(2), 1},
       "DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordErrorReports();
    Run(c.code, c.args, {"a.csv"});
    EXPECT_EQ(FirstLines(), (std::vector<std::string>{kMissingRow, c.refusal}));
  }
}

TEST_F(DbCommands, CsvImportOfAMissingFileIsReportedByEachPass) {
  // The type "Bag" holds 3 rows; the counting pass runs only when the rows
  // asked for reach its end, and the storing pass always.
  struct Case {
    const char* name;
    int32_t first, n;
    size_t reports;
    int32_t rowsAfter;
  } const cases[] = {
      {"within the rows", 1, 1, 1, 3},
      {"reaching the end", 1, 5, 2, 3},
      {"from the end", 3, 1, 2, 3},
      {"from beyond the end, which grows the type to it", 5, 1, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariableDatabase.ResizeType(0, 3);
    RecordErrorReports();
    Run(CMD_DATABASE_CSV, {0, c.first, 0, Mode(0), c.n}, {"missing.csv"});
    EXPECT_EQ(RecordedReports().size(), c.reports);
    for (const RecordedReport& r : RecordedReports()) EXPECT_EQ(r.line1, "読み込みエラー");
    EXPECT_EQ(VariableDatabase.GetRecordCount(0), c.rowsAfter);
  }
}

}  // namespace
}  // namespace dbcmd_test
