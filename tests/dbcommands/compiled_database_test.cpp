// The database command compiled: what the compilation makes of it, compiled
// and plain runs side by side, and cells that stay the ones their type, row
// and item name after the rows and the databases change under them.
#include <climits>
#include <string>
#include <vector>

#include "db_command_fixture.h"
#include "interpreter/common_event_compile.h"

namespace dbcmd_test {
namespace {

// Items of type 0 in the variable database. The string item sits between the two numbers, so item
// 2 is the second number of a row.
constexpr int32_t kNumberItem = 0, kStringItem = 1, kSecondNumberItem = 2;

// Builds a database command whose args are shifted by one because args[0] is the command code:
// args[1] is the type, args[2] the row, args[3] the item, args[4] the flags and args[5] the value
// or variable. Texts 1 to 3 are the type, row and item names, and text 0 is left empty by the
// cases here.
Data_EventCommand DbCommand(std::vector<int32_t> args, std::vector<std::string> strings = {}) {
  Data_EventCommand c;
  c.args = {CMD_DATABASE};
  for (int32_t a : args) c.args.push_back(a);
  for (auto& s : strings) c.MutableStrings().push_back(s);
  return c;
}

class CompiledDatabase : public DbCommands {
 protected:
  // The command as the compilation leaves it (common event 0).
  Data_EventCommand Compiled(const Data_EventCommand& plain) {
    // The compilation rewrites the list in place, so the result is returned as a copy that stays
    // valid when the next call refills list_.
    list_.assign(1, plain);
    CompileCommandList(list_, 0, false);
    return list_[0];
  }
  // Runs the command compiled (when the compilation took it) or plain.
  void RunForm(const Data_EventCommand& plain, bool compiled) {
    list_.assign(1, plain);
    // When the compilation declines the command, its code stays CMD_DATABASE and the dispatch
    // below runs the plain handler.
    if (compiled) CompileCommandList(list_, 0, false);
    GameErrorContext.lastErrorText.clear();
    GameSystem.gameState = 1;
    Game_Interpreter& in = MainInterpreter();
    // The interpreter holds a pointer into list_, so list_ must not be refilled before the handler
    // returns.
    in.currentCommand = &list_[0];
    GetCommandHandler(list_[0].Code())(in);
  }
  // A member rather than a local, so that a test can still look at the code of the command that
  // RunForm ran.
  EventCommandList list_;
};

// ---- the compilation -----------------------------------------------------------------------------

TEST_F(CompiledDatabase, PassCompilesPlainReadsAndWritesOnly) {
  struct Case {
    const char* name;
    Data_EventCommand command;
    int32_t code;
    // For a compiled command these are operands, not places to jump to. After a leading 1 come the
    // item's position among the numbers of the row, the operator, 1 for a read, 1 when the row is
    // known to exist, the database and the item. Reading item 2 with Op(3) gives 1, 1, 3, 1, 0, 0,
    // 2: item 2 is number 1, because item 1 is a string.
    std::vector<int32_t> jumps;  // empty: the command stays plain
  };
  const int32_t read = READ, write = 0;
  // Only user database rows get the "known to exist" mark: row 1 there has it and row 5 does not.
  // A literal row 1 of the variable database goes without it although that row exists, since rows
  // there come and go during play.
  const std::vector<Case> cases = {
      {"write of a literal row", DbCommand({0, 1, kNumberItem, write | Op(1), V10}), CMD_X_DATABASE,
       {1, 0, 1, 0, 0, 0, kNumberItem}},
      {"read into a variable", DbCommand({0, 2, kSecondNumberItem, read | Op(3), V10}), CMD_X_DATABASE + 1,
       {1, 1, 3, 1, 0, 0, kSecondNumberItem}},
      {"row held by a variable", DbCommand({0, V11, kNumberItem, read, V10}), CMD_X_DATABASE + 1,
       {1, 0, 0, 1, 0, 0, kNumberItem}},
      {"user database row that exists skips the row test", DbCommand({0, 1, 1, read | Db(2), V10}),
       CMD_X_DATABASE + 1, {1, 0, 0, 1, 1, 2, 1}},
      {"user database row beyond the rows", DbCommand({0, 5, 1, read | Db(2), V10}), CMD_X_DATABASE + 1,
       {1, 0, 0, 1, 0, 2, 1}},
      {"type, row and item by name", DbCommand({9, 9, 9, read | Db(2) | TYPE_BY_NAME | DATA_BY_NAME | ITEM_BY_NAME, V10},
                                               {"", "Shop", "Ether", "Price"}),
       CMD_X_DATABASE + 1, {1, 0, 0, 1, 1, 2, 1}},
      {"string item", DbCommand({0, 1, kStringItem, read, S0}), CMD_DATABASE, {}},
      {"read into a literal", DbCommand({0, 1, kNumberItem, read, 7}), CMD_DATABASE, {}},
      {"write of a literal value", DbCommand({0, 1, kNumberItem, write, 7}), CMD_X_DATABASE,
       {1, 0, 0, 0, 0, 0, kNumberItem}},
      {"indirect variable", DbCommand({0, 1, kNumberItem, Dir(1), V10}), CMD_DATABASE, {}},
      {"text write", DbCommand({0, 1, kNumberItem, Dir(2), 0}), CMD_DATABASE, {}},
      {"operator without meaning", DbCommand({0, 1, kNumberItem, Op(9), V10}), CMD_DATABASE, {}},
      {"name read", DbCommand({0, -3, kNumberItem, read, S0}), CMD_DATABASE, {}},
      {"count read", DbCommand({0, -1, kNumberItem, read, V10}), CMD_DATABASE, {}},
      {"reset", DbCommand({0, -2, kNumberItem, write, V10}), CMD_DATABASE, {}},
      {"type that does not exist", DbCommand({7, 0, 0, read, V10}), CMD_DATABASE, {}},
      {"item beyond the type", DbCommand({0, 0, 5, read, V10}), CMD_DATABASE, {}},
      {"variable database row by name stays plain (its rows move)",
       DbCommand({0, 0, 0, read | DATA_BY_NAME, V10}, {"", "", "Bread", ""}), CMD_DATABASE, {}},
      {"missing item name", DbCommand({0, 0, 0, read | ITEM_BY_NAME, V10}, {"", "", "", "Nothing"}), CMD_DATABASE, {}},
      {"no such database", DbCommand({0, 0, 0, read | Db(3), V10}), CMD_DATABASE, {}},
      {"row held by a database cell", DbCommand({0, CDB, 0, read, V10}), CMD_DATABASE, {}},
      {"too few arguments", DbCommand({0, 1, 0, read}), CMD_DATABASE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Data_EventCommand once = Compiled(c.command);
    EXPECT_EQ(once.Code(), c.code);
    EXPECT_EQ(std::vector<int32_t>(once.JumpTargets().begin(), once.JumpTargets().end()), c.jumps);
    // Compiling the compiled command again gives the same.
    const Data_EventCommand twice = Compiled(once);
    EXPECT_EQ(twice.Code(), once.Code());
    EXPECT_EQ(std::vector<int32_t>(twice.JumpTargets().begin(), twice.JumpTargets().end()), c.jumps);
    // The table does not list the expected args, so the first pass serves as the reference for the
    // second.
    EXPECT_EQ(std::vector<int32_t>(twice.args.begin(), twice.args.end()),
              std::vector<int32_t>(once.args.begin(), once.args.end()));
  }
}

TEST_F(CompiledDatabase, NamesBecomeNumbersAndKeepWhatStillNeedsThem) {
  // A name read (-3) keeps its flag: the plain command still answers by name.
  const Data_EventCommand typeName =
      Compiled(DbCommand({0, -3, -3, READ | Db(2) | TYPE_BY_NAME, S0}, {"", "Shop", "", ""}));
  EXPECT_EQ(typeName.args[1], 0);
  EXPECT_NE(typeName.args[4] & TYPE_BY_NAME, 0);
  const Data_EventCommand all =
      Compiled(DbCommand({9, 9, 9, READ | Db(2) | TYPE_BY_NAME | DATA_BY_NAME | ITEM_BY_NAME, V10},
                         {"", "Shop", "Ether", "Price"}));
  // The placeholders 9, 9, 9 are replaced by what the names stand for: type 0 "Shop", row 1
  // "Ether", item 1 "Price".
  EXPECT_EQ(std::vector<int32_t>(all.args.begin() + 1, all.args.begin() + 4), (std::vector<int32_t>{0, 1, 1}));
  // The flags have to go together with the names, else the numbers just filled in would be looked
  // up by name again.
  EXPECT_EQ(all.args[4] & (TYPE_BY_NAME | DATA_BY_NAME | ITEM_BY_NAME), 0);
  // With fewer than four texts the plain command ignores the names; so does the compilation.
  const Data_EventCommand few = Compiled(DbCommand({0, 1, 1, READ | Db(2) | TYPE_BY_NAME, V10}, {"", "Shop"}));
  EXPECT_EQ(few.Code(), CMD_DATABASE);
  EXPECT_NE(few.args[4] & TYPE_BY_NAME, 0);
}

// ---- compiled against plain ----------------------------------------------------------------------

struct RunCase {
  const char* name;
  Data_EventCommand command;
  // cellBefore is put into the addressed cell if its row exists, variableBefore into V10.
  int32_t cellBefore, variableBefore;
};

// Runs each case plain and compiled from the same starting state and compares the outcomes with
// each other, not with fixed values. A case therefore states only its inputs.
TEST_F(CompiledDatabase, CompiledAndPlainRunsAgree) {
  const int32_t R = READ;
  // The destination is the left operand: "read divide" computes 100 / 3 into V10, while "write
  // divide" computes -7 / 2 into the cell. 65536 * 65536 is 2^32, whose low 32 bits are 0. INT_MIN
  // / -1 does not fit an int32 and is undefined as a C++ division, so both forms must settle on
  // the same answer.
  const std::vector<RunCase> cases = {
      {"write set", DbCommand({0, 1, 0, Op(0), V10}), 7, 3},
      {"write add", DbCommand({0, 1, 0, Op(1), V10}), 7, 3},
      {"write subtract", DbCommand({0, 1, 0, Op(2), V10}), 7, 3},
      {"write multiply wraps", DbCommand({0, 1, 0, Op(3), V10}), 65536, 65536},
      {"write divide", DbCommand({0, 1, 0, Op(4), V10}), -7, 2},
      {"write divide by 0 leaves the cell", DbCommand({0, 1, 0, Op(4), V10}), 7, 0},
      {"write remainder", DbCommand({0, 1, 0, Op(5), V10}), -7, 3},
      {"write larger", DbCommand({0, 1, 0, Op(6), V10}), 7, 30},
      {"write smaller", DbCommand({0, 1, 0, Op(7), V10}), 7, 30},
      {"write INT_MIN / -1", DbCommand({0, 1, 0, Op(4), V10}), INT_MIN, -1},
      {"write INT_MIN mod -1", DbCommand({0, 1, 0, Op(5), V10}), INT_MIN, -1},
      {"write of a literal", DbCommand({0, 1, 0, Op(1), 40}), 2, 0},
      {"read set", DbCommand({0, 2, 0, R | Op(0), V10}), 9, 1},
      {"read add wraps", DbCommand({0, 2, 0, R | Op(1), V10}), INT_MAX, 1},
      {"read divide", DbCommand({0, 2, 0, R | Op(4), V10}), 3, 100},
      {"read by a variable row", DbCommand({0, V11, 2, R | Op(1), V10}), 11, 1},
      {"read from the user database", DbCommand({0, 1, 1, R | Db(2), V10}), 30, 0},
      {"read of a row beyond the type gives the default", DbCommand({0, 20, 0, R, V10}), 0, 1},
      {"write beyond the type extends it", DbCommand({0, 6, 0, Op(0), V10}), 0, 12},
      {"negative row held by a variable", DbCommand({0, V11, 0, Op(0), V10}), 0, 12},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Indexed by the bool of the loop below: 0 is the plain run, 1 the compiled one.
    std::vector<int32_t> seen[2];
    std::string reports[2];
    for (bool compiled : {false, true}) {
      // The old game is destroyed before the next is constructed; assigning alone would build the
      // new one first. A fresh game also undoes what the previous run did, such as rows added by a
      // write to row 6.
      game_.reset();
      game_ = std::make_unique<HeadlessGame>(DatabaseGame());
      ASSERT_TRUE(game_->Start());
      game_->RunFrames(1);
      // Bits 8 to 11 of the flags select the database.
      const bool user = ((c.command.args[4] >> 8) & 0xF) == 2;
      Data_Database& db = user ? UserDatabase : VariableDatabase;
      // V11 stands for row 2 here. In the negative case the command is given -4 instead, so row 2
      // is then a bystander that has to come out alike in both runs.
      const int32_t row = c.command.args[2] == V11 ? 2 : c.command.args[2];
      // A row that does not exist yet has no cell to prepare, and trying to set one would itself
      // count as an access error.
      if (row < db.GetRecordCount(c.command.args[1])) db.SetNumber(c.command.args[1], row, c.command.args[3], c.cellBefore);
      Put(V10, c.variableBefore);
      Put(V11, std::string(c.name).find("negative") != std::string::npos ? -4 : 2);
      RunForm(c.command, compiled);
      // Without this check a case the compilation declined would compare the plain form with
      // itself.
      EXPECT_EQ(list_[0].Code() != CMD_DATABASE, compiled);
      // The row count is compared too, so that a write extending the type must extend it equally
      // in both forms.
      seen[compiled] = {Get(V10), db.GetRecordCount(c.command.args[1]),
                        row >= 0 ? db.GetNumber(c.command.args[1], row, c.command.args[3]) : 0};
      reports[compiled] = LastError();
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(reports[1], reports[0]);
  }
}

// The stated differences of the compiled form, each on its own.
TEST_F(CompiledDatabase, CompiledRemainderByZeroGivesOne) {
  for (int32_t write : {0, 1}) {
    SCOPED_TRACE(write);
    // The divisor is 0 in both directions: a write computes 8 mod 0 into the cell, a read computes
    // 8 mod 0 into V10.
    VariableDatabase.SetNumber(0, 1, 0, write ? 8 : 0);
    Put(V10, write ? 0 : 8);
    RunForm(DbCommand({0, 1, 0, (write ? 0 : READ) | Op(5), V10}), true);
    EXPECT_EQ(write ? VariableDatabase.GetNumber(0, 1, 0) : Get(V10), 1);
  }
}

TEST_F(CompiledDatabase, RowsBeyondWhatACellIdNamesAreNeverMade) {
  // 10000 is the first row number past the limit, as a type holds rows 0 to 9999 at most.
  for (int32_t row : {10000, INT_MAX}) {
    SCOPED_TRACE(row);
    Put(V11, row);
    Put(V10, 5);
    RunForm(DbCommand({0, V11, 0, Op(0), V10}), true);
    EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
    EXPECT_NE(LastError().find(std::to_string(row)), std::string::npos);
  }
  // A read there gives the default, as every read of a missing row does.
  Put(V10, 0);
  // V11 still holds INT_MAX from the last pass. V10 was cleared because the loop left 5 in it,
  // which is also the default expected here.
  RunForm(DbCommand({0, V11, 0, READ, V10}), true);
  EXPECT_EQ(Get(V10), 5);
}

// ---- cells after changes -------------------------------------------------------------------------

// A compiled read and write after each change reach the cell that type 0,
// row 1, item 2 of the variable database is now.
TEST_F(CompiledDatabase, CellsFollowEveryChangeOfRowsAndDatabases) {
  // Both commands are compiled once, before any change, and run unaltered after each one. A cell
  // location remembered from an earlier state would show up as a wrong value.
  const Data_EventCommand read = Compiled(DbCommand({0, 1, kSecondNumberItem, READ, V10}));
  const Data_EventCommand write = Compiled(DbCommand({0, 1, kSecondNumberItem, Op(1), V11}));
  ASSERT_EQ(read.Code(), CMD_X_DATABASE + 1);
  ASSERT_EQ(write.Code(), CMD_X_DATABASE);
  struct Change {
    const char* name;
    void (*apply)();
  };
  // The changes build on each other: 3 rows become 8, then 6, and later 1. The empty database
  // comes last because it leaves no type for a further change to work on.
  const Change changes[] = {
      {"rows inserted before", [] { VariableDatabase.InsertRecords(0, 0, 5); }},
      {"rows removed before", [] { VariableDatabase.RemoveRecords(0, 0, 2); }},
      {"row copied over it", [] { VariableDatabase.CopyRecord(0, 1, 0); }},
      {"type shrunk to one row", [] { VariableDatabase.ResizeType(0, 1); }},
      {"type grown far", [] { VariableDatabase.ResizeType(0, 3000); }},
      {"databases read again", [] { LoadDatabases(false); }},
      {"a new variable database", [] { VariableDatabase = Data_Database(); }},
  };
  int32_t value = 100;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply();
    const bool exists = VariableDatabase.GetRecordCount(0) > 1;
    // A new number for each change, starting at 101, keeps a value left from an earlier step from
    // passing as the current one.
    if (exists) VariableDatabase.SetNumber(0, 1, kSecondNumberItem, ++value);
    const int32_t held = exists ? value : 0;  // a missing row reads the item's default, 0
    Put(V10, -1);
    Put(V11, 1);
    // The read goes first, since the write then adds V11, which is 1, to the same cell.
    for (const Data_EventCommand* command : {&read, &write}) {
      list_.assign(1, *command);
      Game_Interpreter& in = MainInterpreter();
      in.currentCommand = &list_[0];
      GetCommandHandler(list_[0].Code())(in);
    }
    if (VariableDatabase.GetTypeCount() == 0) {
      EXPECT_EQ(Get(V10), -1);  // no type to read from or write to
      continue;
    }
    EXPECT_EQ(Get(V10), held);
    // After the shrink to one row, row 1 is missing: the read gives 0, then the write creates the
    // row and leaves 0 + 1 = 1 in it.
    EXPECT_EQ(VariableDatabase.GetNumber(0, 1, kSecondNumberItem), held + 1);
  }
}

}  // namespace
}  // namespace dbcmd_test
