// The database command (250): operators on number and string cells, reads of
// names, counts and cells, the reset forms, and every report of the command.
#include <climits>
#include <string>

#include "db_command_fixture.h"

namespace dbcmd_test {
namespace {

// The number cell is Count of row 1, which takes a plain constant because direction 0 is in force.
// Several cases are ones where plain C++ int arithmetic is undefined, such as INT_MAX + 1, INT_MIN
// / -1 and division by 0, so the command needs a defined answer for them. 65536 * 65536 is 2^32,
// whose low 32 bits are 0.
TEST_F(DbCommands, NumberOperatorsWrapAndGuardDivision) {
  struct Case {
    const char* name;
    // The operator number goes through Op(), which shifts it left by 4. The unknown operator 9
    // becomes 144, still below 256, so it does not spill into the database selector that Db() puts
    // at bit 8.
    int32_t op, before, operand, expected;
  } const cases[] = {
      {"set", 0, 7, 3, 3},
      {"add", 1, 7, 3, 10},
      {"subtract", 2, 7, 3, 4},
      {"multiply", 3, 7, -3, -21},
      {"divide truncates", 4, -7, 2, -3},
      {"divide by 0 divides by 1", 4, 7, 0, 7},
      {"remainder keeps the target's sign", 5, -7, 3, -1},
      {"remainder by 0 is 0", 5, 7, 0, 0},
      {"larger", 6, 7, 30, 30},
      {"smaller", 7, 7, 30, 7},
      {"sum wraps", 1, INT_MAX, 1, INT_MIN},
      {"product wraps", 3, 65536, 65536, 0},
      {"INT_MIN / -1", 4, INT_MIN, -1, INT_MIN},
      {"INT_MIN mod -1", 5, INT_MIN, -1, 0},
      {"unknown operator leaves the cell", 9, 7, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded anew for every case, since the cell still holds the previous case's result.
    VariableDatabase.SetNumber(0, 1, 0, c.before);
    Run(CMD_DATABASE, {0, 1, 0, Op(c.op), c.operand});
    EXPECT_EQ(VariableDatabase.GetNumber(0, 1, 0), c.expected);
    EXPECT_EQ(LastError(), "");
  }
}

TEST_F(DbCommands, StringCellsByDirection) {
  struct Case {
    const char* name;
    int32_t flags;
    // What the operand means depends on the direction in the flags: with 0 it is the string
    // variable's own ID, with 1 the ID of a variable that holds that ID. With 2 it is left at 0
    // and the text argument supplies the value.
    int32_t operand;
    std::string text;
    std::string expected;
  } const cases[] = {
      {"set from a string variable", Dir(0) | Op(0), S0, "", "tea"},
      {"append from a string variable", Dir(0) | Op(1), S0, "", "old+tea"},
      {"other operators change nothing", Dir(0) | Op(2), S0, "", "old+"},
      {"set through an indirect ID", Dir(1) | Op(0), V10, "", "tea"},
      {"text with codes expanded", Dir(2) | Op(0), 0, "n=\\v[10]", "n=" + std::to_string(S0)},
      {"text appended", Dir(2) | Op(1), 0, "!", "old+!"},
  };
  PutStr(S0, "tea");
  // V10 serves two cases. Followed as an indirect ID it leads to S0 and so to "tea"; expanded as
  // \v[10] inside a text it prints the number it holds, giving "n=3000000".
  Put(V10, S0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariableDatabase.SetString(0, 2, 1, "old+");
    Run(CMD_DATABASE, {0, 2, 1, c.flags, c.operand}, {c.text, "", "", ""});
    EXPECT_EQ(VariableDatabase.GetString(0, 2, 1), c.expected);
    EXPECT_EQ(LastError(), "");
  }
  // A number cell of another database, from a variable through an indirect ID.
  Put(V11, 77);
  // V10 now holds the ID 2000011, so direction 1 goes from V10 to V11 and finds 77. Db(2) sends
  // the write to the user database, where it replaces the 30 in the Price of Ether.
  Put(V10, V11);
  Run(CMD_DATABASE, {0, 1, 1, Dir(1) | Db(2), V10});
  EXPECT_EQ(UserDatabase.GetNumber(0, 1, 1), 77);
}

TEST_F(DbCommands, AStringLongerThanACommandStoresIsRefusedAndTheTargetKept) {
  // Appended to itself every frame, a cell grew until memory ran out.
  const std::string half((size_t{128} << 20) + 1, 'a');
  // The limit is 2^28 bytes. half is 2^27 + 1 = 134217729 bytes, so two of them make 268435458,
  // just 2 over the limit, while one alone fits easily.
  const std::string refused = "DB操作：文字列が長すぎます。1つの文字列は 268435456 バイトまでです。";
  PutStr(S0, half);
  VariableDatabase.SetString(0, 2, 1, half);
  Run(CMD_DATABASE, {0, 2, 1, Dir(0) | Op(1), S0});
  EXPECT_EQ(VariableDatabase.GetString(0, 2, 1).size(), half.size());
  // rfind with position 0 can match only at the very start, so this is a prefix test and whatever
  // the report adds after the message does not matter.
  EXPECT_EQ(LastError().rfind(refused, 0), 0u) << LastError();
  // A read appended to a string variable stops at the same length.
  Run(CMD_DATABASE, {0, 2, 1, READ | Op(1), S0});
  // This append also joins two strings of half's size, because the refused write above left the
  // cell as it was.
  EXPECT_EQ(Str(S0).size(), half.size());
  EXPECT_EQ(LastError().rfind(refused, 0), 0u) << LastError();
}

// Negative markers choose what is read. Data and item both -3 give the type's name, item -3 alone
// the row's name, and data -3 with a real item the item's name. Data -1 gives the row count, and
// item -1 the item count even when data is -1 too. Where a name is looked up through a *_BY_NAME
// flag, the same forms yield its number instead.
TEST_F(DbCommands, ReadsNamesCountsAndCells) {
  struct Case {
    const char* name;
    int32_t type, data, item, flags;
    // When given, the four strings are a text, then the type, data and item names. A name counts
    // only with its *_BY_NAME flag, which then overrides the number in the matching argument.
    std::vector<std::string> strings;
    int32_t target;
    std::string expected;  // a string target's text, or the number in decimal
  } const cases[] = {
      {"type name", 0, -3, -3, READ, {}, S0, "Bag"},
      {"type number by name", 0, -3, -3, READ | TYPE_BY_NAME, {"", "Log", "", ""}, V10, "1"},
      {"row name", 0, 1, -3, READ, {}, S0, "Bread"},
      {"row number by name", 0, 0, -3, READ | DATA_BY_NAME, {"", "", "Cheese", ""}, V10, "2"},
      {"item name", 0, -3, 1, READ, {}, S0, "Label"},
      {"item number marker adds the item", 0, -3, 2, READ, {}, S0, "Slot12"},
      {"item number by name", 0, -3, 0, READ | ITEM_BY_NAME, {"", "", "", "Label"}, V10, "1"},
      {"user type name", 0, -3, -3, READ | Db(2), {}, S0, "Shop"},
      {"row count", 0, -1, 0, READ, {}, V10, "3"},
      {"item count wins over rows", 0, -1, -1, READ, {}, V10, "3"},
      {"system type 2 without its spare rows", 2, -1, 0, READ | Db(1), {}, V10, "15"},
      {"system type 0 keeps its count", 0, -1, 0, READ | Db(1), {}, V10, "1"},
      {"system type 1 without its spare rows", 1, -1, 0, READ | Db(1), {}, V10, "12"},
      {"number cell added", 0, 1, 1, READ | Db(2) | Op(1), {}, V10, "131"},
      {"string cell appended", 0, 1, 0, READ | Db(2) | Op(1), {}, S0, "was:Ether"},
      {"all by name", 0, 0, 0, READ | Db(2) | TYPE_BY_NAME | DATA_BY_NAME | ITEM_BY_NAME,
       {"", "Shop", "Ether", "Price"}, V10, "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both targets start with known contents, so a plain read must replace them and an adding read
    // must build on them: 101 + 30 = 131, and "was:" + "Ether".
    Put(V10, 101);
    PutStr(S0, "was:");
    Run(CMD_DATABASE, {c.type, c.data, c.item, c.flags, c.target}, c.strings);
    EXPECT_EQ(c.target == S0 ? Str(S0) : std::to_string(Get(V10)), c.expected);
    EXPECT_EQ(LastError(), "");
  }
}

// A sound marker \d[n] becomes n plus the item's number; item 0 is used here, so the digits come
// out unchanged. Without digits just the opening \d[ goes and "x]" stays; without a closing
// bracket the digits still count.
TEST_F(DbCommands, DamagedItemMarkersAreDropped) {
  struct Case {
    const char* name;
    std::string itemName;
    std::string expected;
  } const cases[] = {
      {"no digits", "a\\d[x]", "ax]"},
      {"no closing bracket", "a\\d[12", "a12"},
      {"at the very end", "a\\d[", "a"},
      {"two markers", "\\d[1]-\\d[2]", "1-2"},
      {"huge number stops at the limit", "\\d[99999999999]", "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariableDatabase.definitions[1].itemNames[0] = c.itemName;
    Run(CMD_DATABASE, {1, -3, 0, READ, S0});
    EXPECT_EQ(Str(S0), c.expected);
  }
}

TEST_F(DbCommands, AnItemNameOfEightMillionMarkersIsReadInOnePass) {
  // Replaced in place, each marker moved the rest of the name: a million took 31 s, these half an hour.
  std::string name;
  // Each marker is 5 characters, so the name is 40,000,000 bytes long and shrinks to one digit per
  // marker.
  for (int i = 0; i < 8000000; ++i) name += "\\d[1]";
  VariableDatabase.definitions[1].itemNames[0] = name;
  Run(CMD_DATABASE, {1, -3, 0, READ, S0});
  EXPECT_EQ(Str(S0), std::string(8000000, '1'));
}

TEST_F(DbCommands, ResetsRestoreLoadedRowsAndDefaults) {
  // A write beyond the end grows the type; the type reset shrinks it back.
  Put(CDB + 7 * 100 + 0, 9);
  // The ID is the base plus row * 100 plus item, so 700 addresses row 7, item 0. Rows 0 to 7 make
  // 8, and the reset below proves nothing unless the type really grew.
  ASSERT_EQ(VariableDatabase.GetRecordCount(0), 8);
  VariableDatabase.SetNumber(0, 1, 0, 40);
  // Data -2 resets the whole type: the added rows go and Count returns to its default of 5.
  Run(CMD_DATABASE, {0, -2, 0, 0, 0});
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
  EXPECT_EQ(VariableDatabase.GetNumber(0, 1, 0), 5);
  // One row.
  VariableDatabase.SetNumber(0, 1, 0, 40);
  VariableDatabase.SetNumber(0, 2, 0, 41);
  // A real row with item -2 resets that row alone, so row 2 must keep its 41.
  Run(CMD_DATABASE, {0, 1, -2, 0, 0});
  EXPECT_EQ(VariableDatabase.GetNumber(0, 1, 0), 5);
  EXPECT_EQ(VariableDatabase.GetNumber(0, 2, 0), 41);
  // Types without a loaded row count are left alone, and nothing is read outside the lists.
  for (int32_t type : {-1, 2, 99, 999999}) Run(CMD_DATABASE, {type, -2, 0, 0, 0});
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
  // The variable database has types 0 and 1, so 2 is the first number past the end. A reset must
  // not create the type it names.
  EXPECT_EQ(VariableDatabase.GetTypeCount(), 2);
}

TEST_F(DbCommands, CellIdsOutOfRangeStoreNothing) {
  struct Case {
    const char* name;
    // The type may also be given as a variable ID: V11 stands for the INT_MAX it holds, and the
    // report names that value, not the ID.
    int32_t type, data, item;
    std::string report;
  } const cases[] = {
      {"type above 99", 100, 0, 0, "存在しないタイプ番号 100"},
      {"type at INT_MAX", V11, 0, 0, "存在しないタイプ番号 2147483647"},
      {"row above 9,999", 0, 10000, 0, "存在しないデータ番号 10000"},
      {"item above 99", 0, 0, 100, "存在しない内容番号"},
  };
  Put(V11, INT_MAX);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(CMD_DATABASE, {c.type, c.data, c.item, 0, 5});
    EXPECT_NE(LastError().find(c.report), std::string::npos) << LastError();
    Run(CMD_DATABASE, {c.type, c.data, c.item, READ, V10});
    EXPECT_NE(LastError().find(c.report), std::string::npos) << LastError();
  }
  // A write past the last row normally grows the type, so unchanged counts show that the refused
  // writes stopped before growing anything.
  EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
  EXPECT_EQ(VariableDatabase.GetTypeCount(), 2);
}

TEST_F(DbCommands, EveryReportOnce) {
  struct Case {
    const char* name;
    // Type, data, item, flags and operand. Even with direction 0 an operand in the string variable
    // range counts as a string, so S0 into Count gives ERROR1, while the plain number 5 into Label
    // gives ERROR2.
    std::vector<int32_t> args;
    std::vector<std::string> strings;
    std::string expected;  // the report's lines joined by "\n", the location replaced by "@"
  } const cases[] = {
      {"type name", {0, 0, 0, TYPE_BY_NAME, V10}, {"", "Nope", "", ""}, "【DB操作】 以下のタイプ名は存在しません\nNope\n@"},
      {"data name", {0, 0, 0, DATA_BY_NAME, V10}, {"", "", "Nope", ""}, "【DB操作】 タイプ0  には以下のデータ名は存在しません\nNope\n@"},
      {"data name of a type beyond the tables", {7, 0, 0, DATA_BY_NAME, V10}, {"", "", "Apple", ""},
       "【DB操作】 タイプ7  には以下のデータ名は存在しません\nApple\n@"},
      {"data name of a negative type", {-1, 0, 0, DATA_BY_NAME, V10}, {"", "", "Apple", ""},
       "【DB操作】 タイプ-1  には以下のデータ名は存在しません\nApple\n@"},
      {"item name", {0, 1, 0, ITEM_BY_NAME, V10}, {"", "", "", "Nope"}, "【DB操作】 タイプ0 データ1 には以下の項目名は存在しません\nNope\n@"},
      {"negative type, write", {-4, 0, 0, 0, 1}, {}, "DB操作：タイプ番号がマイナスです！\n-4\n@"},
      {"negative type, read", {-4, 0, 0, READ, V10}, {}, "DB操作：タイプ番号がマイナスです！\n@\n"},
      {"negative data", {0, -4, 0, 0, 1}, {}, "DB操作：データ番号がマイナスです！ => データ -4\n@\n"},
      {"negative item, write", {0, 0, -4, 0, 1}, {}, "DB操作：内容番号がマイナスです！\n-4\n@"},
      {"negative item, read", {0, 0, -4, READ, V10}, {}, "DB操作：内容番号がマイナスです！\n@\n"},
      {"ERROR1", {0, 0, 0, 0, S0}, {}, "DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました\n@\n"},
      {"ERROR2", {0, 0, 1, 0, 5}, {}, "DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました\n@\n1100000001"},
      {"ERROR3.5 write", {0, 0, 0, Dir(1), V11}, {},
       "DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました\n代入先 1100000000\n@"},
      {"ERROR4", {0, 0, 1, Dir(1), 2000012}, {}, "DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました\n@\n"},
      {"ERROR5", {0, 0, 0, Dir(2), 0}, {"x"}, "DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました\n@\n"},
      {"ERROR7 type name", {0, -3, -3, READ, V10}, {},
       "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を2000010に)\n@\n"},
      {"ERROR7 data name", {0, 0, -3, READ, V10}, {},
       "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を2000010に)\n@\n"},
      {"ERROR7 item name", {0, -3, 0, READ, V10}, {},
       "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を2000010に)\n@\n"},
      {"ERROR3.5 read", {0, -1, 0, READ, S0}, {}, "DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました\n@\n"},
      {"ERROR7 cell", {0, 0, 1, READ, V10}, {},
       "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (1100000001を2000010に)\n@\n"},
      {"ERROR6", {0, 0, 0, READ, S0}, {},
       "DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました\n代入先 3000000 代入元 1100000000\n@"},
      {"count of a missing type", {50, -1, 0, READ | Db(1), V10}, {},
       "DB読込 ERROR：読み込もうとしたタイプ番号が存在しません \nｼｽﾃﾑDB タイプ50\n@"},
      {"count of a negative type", {-1, -1, 0, READ, V10}, {},
       "DB読込 ERROR：読み込もうとしたタイプ番号が存在しません \n可変DB タイプ-1\n@"},
  };
  Put(V10, S0);   // an indirect ID naming a string
  // Direction 1 through V11 reaches a string variable, which a number cell refuses with ERROR3.5.
  Put(V11, S0);
  Put(2000012, 2000013);  // an indirect ID naming a number
  PutStr(S0, "keep");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(CMD_DATABASE, c.args, c.strings);
    std::string got = LastError();
    const std::string location = ErrorLocation();
    // The check for an empty location is needed for the loop to end: find("") matches at once, so
    // "@" would be inserted forever.
    for (size_t at; !location.empty() && (at = got.find(location)) != std::string::npos;)
      got.replace(at, location.size(), "@");
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(Str(S0), "keep");
  }
  // The writes refused for a type mismatch aim at Count and Label of row 0, which must still hold
  // their loaded values.
  EXPECT_EQ(VariableDatabase.GetNumber(0, 0, 0), 5);
  EXPECT_EQ(VariableDatabase.GetString(0, 0, 1), "");
}

}  // namespace
}  // namespace dbcmd_test
