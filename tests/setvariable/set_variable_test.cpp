// The set-variable and variable-plus commands over a started game: operators
// by operands, saturation, the real-number form, indirect IDs, runs, string
// targets and the guarded divisions.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "interpreter/command_table_for_tests.h"
#include "interpreter/debug_text.h"
#include "mapworld/game_map.h"
#include "set_variable_fixture.h"
#include "shellstate/game_random.h"
#include "shellstate/game_system.h"

namespace setvar_test {
namespace {

constexpr int32_t L = 4 | 8;  // both operands literal
constexpr int32_t REAL = 2;

struct Case {
  const char* name;
  int32_t y;        // the target's value before
  int32_t a, b;     // operands, taken as literals
  int assign, calc;
  int32_t options;  // further option bits
  int32_t expected;
};

TEST_F(SetVariable, OperatorsOperandsSaturationAndRealForms) {
  const Case cases[] = {
      // Right sides.
      {"a + b", 0, 3, 4, 0, 0, 0, 7},
      {"a - b", 0, 3, 4, 0, 1, 0, -1},
      {"a * b", 0, -6, 7, 0, 2, 0, -42},
      {"a / b truncates toward zero", 0, -7, 2, 0, 3, 0, -3},
      {"7 / 0 divides by 1", 0, 7, 0, 0, 3, 0, 7},
      {"a mod b keeps the sign of a", 0, -7, 3, 0, 4, 0, -1},
      {"a mod 0", 0, 7, 0, 0, 4, 0, 0},
      {"a AND b", 0, 12, 10, 0, 5, 0, 8},
      {"no calculation of code 7", 5, 12, 10, 0, 7, 0, 0},
      // Saturation of sums, differences and products.
      {"sum saturates", 0, 1500000000, 1500000000, 0, 0, 0, 2000000000},
      {"sum with the limit option", 0, 1500000000, 1500000000, 0, 0, 1, 999999},
      {"difference saturates", 0, -1500000000, 1500000000, 0, 1, 0, -2000000000},
      {"product saturates", 0, 100000, 100000, 0, 2, 0, 2000000000},
      {"negative limit option", 0, -5000000, 0, 0, 0, 1, -999999},
      {"INT_MIN / -1 is guarded", 0, INT_MIN, -1, 0, 3, 0, 2000000000},
      {"INT_MIN mod -1 is guarded", 0, INT_MIN, -1, 0, 4, 0, 0},
      // Assignment operators.
      {"+= saturates", 1900000000, 200000000, 0, 1, 0, 0, 2000000000},
      {"-= saturates", -1900000000, 200000000, 0, 2, 0, 0, -2000000000},
      {"*= saturates", -50000, 50000, 0, 3, 0, 0, -2000000000},
      {"/= 0 leaves y", 5, 0, 0, 4, 0, 0, 5},
      {"y /= -1 with y = INT_MIN", INT_MIN, -1, 0, 4, 0, 0, 2000000000},
      {"mod= 0 gives 0", 5, 0, 0, 5, 0, 0, 0},
      {"mod= -1 with y = INT_MIN", INT_MIN, -1, 0, 5, 0, 0, 0},
      {"at least", 5, 3, 0, 6, 0, 0, 5},
      {"at most", 5, 3, 0, 7, 0, 0, 3},
      {"absolute value", 9, -42, 0, 8, 0, 0, 42},
      {"absolute value of INT_MIN", 0, INT_MIN, INT_MIN, 8, 5, 0, 2000000000},
      {"angle of (0, 10)", 0, 0, 10, 9, 0, 0, 900},
      {"angle of (-10, 0)", 0, -10, 0, 9, 0, 0, 1800},
      {"angle of (0, -10)", 0, 0, -10, 9, 0, 0, 2700},
      {"angle of (10, 0)", 0, 10, 0, 9, 0, 0, 0},
      {"angle ignores the limit option", 0, -10, 0, 9, 0, 1, 1800},
      {"sine of 900", 0, 900, 0, 10, 0, 0, 1000},
      {"cosine of 900", 0, 900, 0, 11, 0, 0, 0},
      {"cosine of 1800", 0, 1800, 0, 11, 0, 0, -1000},
      {"sine with the limit option", 0, 900, 0, 10, 0, 1, 1000},
      {"assignment code 12 stores nothing", 77, 1, 0, 12, 0, 0, 77},
      // Real-number form.
      {"7 / 2 *= 2, integers", 2, 7, 2, 3, 3, 0, 6},
      {"7 / 2 *= 2, real", 2, 7, 2, 3, 3, REAL, 7},
      {"1 / 3 += 1, real", 1, 1, 3, 1, 3, REAL, 1},
      {"real / 0 divides by 1", 0, 7, 0, 0, 3, REAL, 7},
      {"real product saturates", 0, 100000, 100000, 0, 2, REAL, 2000000000},
      {"real *= saturates", 100000, 100000, 0, 3, 0, REAL, 2000000000},
      {"real *= with a negative product", -100000, 100000, 0, 3, 0, REAL, -2000000000},
      {"real sum saturates after the assignment", 1500000000, 1000000000, 0, 1, 0, REAL, 2000000000},
      {"real /= 0.0 divides by 1", 9, 0, 0, 4, 0, REAL, 9},
      {"real /= a fraction", 3, 1, 2, 4, 3, REAL, 6},
      {"real mod of the truncated right side", 7, 5, 2, 5, 3, REAL, 1},
      {"real absolute value of -3.5", 0, -7, 2, 8, 3, REAL, 3},
      {"real random gives 0", 4, 5, 9, 0, 6, REAL, 0},
      {"real angle", 0, 0, 10, 9, 0, REAL, 900},
      {"real sine of 450.5", 0, 901, 2, 10, 3, REAL, 707},
      {"real with the limit option", 0, 1500000, 0, 0, 0, REAL | 1, 999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(V10, c.y);
    EXPECT_TRUE(Run(121, {V10, c.a, c.b, L | c.options | (c.assign << 8) | (c.calc << 12)}));
    EXPECT_EQ(Get(V10), c.expected);
  }
}

TEST_F(SetVariable, OperandsFromVariablesStringsAndIndirectIds) {
  Put(2000020, 2000021);
  Put(2000021, 9);
  Put(2000022, 1500000);
  GameVariables.SetString(S0, "  -12abc");
  GameVariables.SetString(S0 + 1, "99999999999");  // beyond int32: saturates

  // A variable operand, a literal below 1,000,000 and a string converted.
  Run(121, {V10, 2000021, 5, 0});
  EXPECT_EQ(Get(V10), 14);
  Run(121, {V10, S0, 0, 0});
  EXPECT_EQ(Get(V10), -12);
  Run(121, {V10, S0 + 1, 0, 0});
  EXPECT_EQ(Get(V10), 2000000000);  // INT_MAX + 0, saturated by the sum
  // The literal bit keeps an ID as a number.
  Run(121, {V10, 2000021, 0, 4});
  EXPECT_EQ(Get(V10), 2000021);
  // Indirect operands read the variable the value names.
  Run(121, {V10, 2000020, 2000020, (1 << 5) | (1 << 6) | (2 << 12)});
  EXPECT_EQ(Get(V10), 81);
  // ... a value below 1,000,000 is refused and nothing is stored.
  Put(V10, 3);
  Run(121, {V10, 2000021, 0, 1 << 5});
  EXPECT_EQ(Get(V10), 3);
  EXPECT_NE(LastError().find("> 9"), std::string::npos) << LastError();
  Run(121, {V10, 0, 7, (1 << 6)});
  EXPECT_EQ(Get(V10), 3);
  EXPECT_NE(LastError().find("> 7"), std::string::npos) << LastError();

  // Indirect target: the pointer names the variable written.
  Put(2000030, 0);
  Put(2000011, 2000030);
  Run(121, {2000011, 5, 0, (1 << 4) | (1 << 8)});
  EXPECT_EQ(Get(2000030), 5);
  EXPECT_EQ(Get(2000011), 2000030);
  // ... a pointer of 500 is error D and nothing changes.
  Put(2000011, 500);
  Run(121, {2000011, 5, 0, 1 << 4});
  EXPECT_EQ(Get(2000011), 500);
  EXPECT_NE(LastError().find("> 500"), std::string::npos) << LastError();
}

TEST_F(SetVariable, RandomRightSideStaysBetweenTheOperands) {
  std::set<int32_t> seen;
  for (int i = 0; i < 300; ++i) {
    Run(121, {V10, 5, 3, L | (6 << 12)});
    seen.insert(Get(V10));
  }
  EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5}));
  // The widest span does not overflow.
  for (int i = 0; i < 50; ++i) {
    Run(121, {V10, INT_MIN, INT_MAX, L | (6 << 12)});
    (void)Get(V10);
  }
  Run(121, {V10, 8, 8, L | (6 << 12)});
  EXPECT_EQ(Get(V10), 8);
}

TEST_F(SetVariable, RunsOfTargetsSkipStringsAndStopAtAReport) {
  for (int32_t id : {2000010, 2000011, 2000012, 2000013}) Put(id, 10);
  Run(121, {2000010, 1, 0, (1 << 16) | (1 << 8), 2});
  EXPECT_EQ(Get(2000010), 11);
  EXPECT_EQ(Get(2000011), 11);
  EXPECT_EQ(Get(2000012), 11);
  EXPECT_EQ(Get(2000013), 10);

  // Common self cells 4..6 of common event 0: cells 5 and 6 hold strings.
  GameVariables.SetString(15000005, "keep");
  Put(15000004, 1);
  Run(121, {15000004, 1, 0, (1 << 16) | (1 << 8), 2});
  EXPECT_EQ(Get(15000004), 2);
  EXPECT_EQ(GameVariables.GetString(15000005), "keep");

  // A run with indirect targets ends at the first refused pointer.
  Put(2000020, 2000040);
  Put(2000021, 7);  // below 1,000,000: error D
  Put(2000022, 2000042);
  Put(2000040, 0);
  Put(2000042, 0);
  Run(121, {2000020, 3, 0, (1 << 16) | (1 << 4), 2});
  EXPECT_EQ(Get(2000040), 3);
  EXPECT_EQ(Get(2000042), 0);

  // A run whose last offset is negative has its first target only; a string
  // there is still a target of a run and is passed over. A run of offset 0 is
  // a single target and joins the texts.
  const struct {
    int32_t lastOffset;
    const char* text;
  } stringRuns[] = {{-1, "old"}, {-5, "old"}, {0, "oldA"}};
  GameVariables.SetString(S0, "A");
  for (const auto& c : stringRuns) {
    SCOPED_TRACE(c.lastOffset);
    GameVariables.SetString(S0 + 9, "old");
    Run(121, {S0 + 9, S0, 0, SETVAR_RUN | (1 << 8), c.lastOffset});
    EXPECT_EQ(GameVariables.GetString(S0 + 9), c.text);
  }
}

// Below the map self variables lie two billion IDs that name nothing (a read
// gives the number itself), between the common self variables and the user
// database another billion, and a database type that does not exist holds a
// million IDs that name no number. A run through them reaches the cells after
// them as a run over every ID would, without working through each of them.
class RunsAcrossEmptyIds : public SetVariable {
 protected:
  // The user database: one type of one number item and two rows.
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(QuietGameWithUserType("Cells", "N", "number", 2));
    ASSERT_TRUE(game_->Start());
    ASSERT_EQ(game_->RunFrames(1), 1);
  }
};

TEST_F(RunsAcrossEmptyIds, ReachTheCellsBeyond) {
  // User database type 0, rows 0 and 1; variable database type 0, row 0, item 0.
  constexpr int32_t kRow0 = 1000000000, kRow1 = 1000000100, kVariableCell = 1100000000;
  struct RunCase {
    const char* name;
    int32_t first, count;           // the run: first .. first + count
    int32_t a, options;             // operand 1, and how it is read
    int32_t row0, row1, variable;  // the three cells afterwards
  };
  const RunCase cases[] = {
      {"from the last common self ID to row 1", 15999999, kRow1 - 15999999, 7, 4, 7, 7, 0},
      {"from the first empty ID to row 0 exactly", 16000000, kRow0 - 16000000, 8, 4, 8, 0, 0},
      {"from the last empty ID", 999999999, 1, 9, 4, 9, 0, 0},
      {"ending among the empty IDs", 16000000, 1000, 6, 4, 0, 0, 0},
      {"the right side read from a normal variable", 500000000, kRow1 - 500000000, V10, 0, 5, 5, 0},
      {"over the missing user types into the variable database", 1001000000, kVariableCell - 1001000000, 3, 4, 0,
       0, 3},
      {"from a missing type's last ID", kVariableCell - 1, 1, 4, 4, 0, 0, 4},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t cell : {kRow0, kRow1, kVariableCell}) Put(cell, 0);
    Put(V10, 5);
    Run(121, {c.first, c.a, 0, SETVAR_RUN | SETVAR_LITERAL_2 | c.options, c.count});
    EXPECT_EQ(Get(kRow0), c.row0);
    EXPECT_EQ(Get(kRow1), c.row1);
    EXPECT_EQ(Get(kVariableCell), c.variable);
    EXPECT_EQ(LastError(), "");
  }
}

TEST_F(RunsAcrossEmptyIds, ReachTheCellsBeyondWithARightSideThatNamesNothing) {
  // Operand 1 read from IDs that name nothing: 0 between the string variables
  // and the random numbers, the number itself below the map self variables.
  constexpr int32_t kRow0 = 1000000000, kRow1 = 1000000100;
  for (const auto& [operand, want] : {std::pair{5000000, 0}, std::pair{-17, -17}, std::pair{999999, 999999}}) {
    SCOPED_TRACE(operand);
    Put(kRow0, 5);
    Put(kRow1, 5);
    Run(121, {500000000, operand, 0, SETVAR_RUN | SETVAR_LITERAL_2, kRow1 - 500000000});
    EXPECT_EQ(Get(kRow0), want);
    EXPECT_EQ(Get(kRow1), want);
    EXPECT_EQ(LastError(), "");
  }
}

TEST_F(RunsAcrossEmptyIds, WriteWatchedIdsAmongThemToTheDebugLog) {
  // A write to an ID that names nothing changes nothing, but a watched one is
  // still logged while the debug window is open, wherever it lies in the run.
  DebugWindowOpen = true;
  WatchedVariables = {4000003, 7999999, 16000000, 16000007, 600000000, 700000000};
  GameErrorContext.debugLog.clear();
  Run(121, {4000000, 7, 0, SETVAR_RUN | SETVAR_LITERAL_1, 7999999 - 4000000});
  Run(121, {16000000, 8, 0, SETVAR_RUN | SETVAR_LITERAL_1, 600000000 - 16000000});
  WatchedVariables.insert({-1999999999, -5, 0, 999999});
  Run(121, {-2000000000, 9, 0, SETVAR_RUN | SETVAR_LITERAL_1, 2000000000 + 999999});
  const std::string& log = GameErrorContext.debugLog;
  for (const char* entry : {"4000003 = 7", "7999999 = 7", "16000000 = 8", "16000007 = 8", "600000000 = 8",
                            "-1999999999 = 9", "-5 = 9", "0 = 9", "999999 = 9"})
    EXPECT_NE(log.find(entry), std::string::npos) << entry << " in " << log;
  EXPECT_EQ(log.find("700000000 ="), std::string::npos) << "beyond the run: " << log;
  DebugWindowOpen = false;
  WatchedVariables.clear();
}

TEST_F(SetVariable, StringTargetsJoinTexts) {
  GameVariables.SetString(S0, "A");
  GameVariables.SetString(S0 + 1, "B");
  Run(121, {S0 + 2, S0, S0 + 1, 0});
  EXPECT_EQ(GameVariables.GetString(S0 + 2), "AB");
  Run(121, {S0 + 2, S0, S0 + 1, 1 << 8});
  EXPECT_EQ(GameVariables.GetString(S0 + 2), "ABAB");
  // Only the + calculation joins the second operand.
  Run(121, {S0 + 2, S0, S0 + 1, 1 << 12});
  EXPECT_EQ(GameVariables.GetString(S0 + 2), "A");
  // Indirect operands name the string variables.
  Put(2000050, S0 + 1);
  Run(121, {S0 + 3, 2000050, 0, 1 << 5});
  EXPECT_EQ(GameVariables.GetString(S0 + 3), "B");
  // A number into a string target is refused with a report.
  GameErrorContext.lastErrorText.clear();
  Run(121, {S0 + 3, 5, 0, 0});
  EXPECT_EQ(GameVariables.GetString(S0 + 3), "B");
  EXPECT_FALSE(LastError().empty());
  // An empty first operand clears the target.
  Run(121, {S0 + 3, 0, 0, 0});
  EXPECT_EQ(GameVariables.GetString(S0 + 3), "");
}

// A join is refused past the longest string, as the string operation's
// append is: a script doubling a text with this command meets the report
// instead of taking the machine's memory, and the target keeps its text.
TEST_F(SetVariable, AJoinLongerThanTheLongestStringIsRefusedAndTheTargetKept) {
  struct JoinCase {
    const char* name;
    std::vector<int32_t> args;  // target, operand 1, operand 2, options
  };
  const JoinCase cases[] = {
      {"the two operands joined", {S0, S0, S0, 0}},
      {"the operand appended", {S0, S0, 0, 1 << 8}},
  };
  const size_t half = (size_t{128} << 20) + 1;  // twice this is just over the longest string
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameVariables.SetString(S0, std::string(half, 'a'));
    GameErrorContext.lastErrorText.clear();
    Run(121, c.args);
    EXPECT_NE(LastError().find("268435456"), std::string::npos) << LastError();
    EXPECT_EQ(GameVariables.GetString(S0).size(), half);
  }
  GameVariables.SetString(S0, "");
}

TEST_F(SetVariable, VariableDatabaseTargetTakesItsCellFromArguments) {
  Put(2000060, 2);  // the row, read through a variable
  Run(121, {SETVAR_DATABASE_TARGET, 25, 0, 1 << 8, 0, 2000060, 0});
  EXPECT_EQ(Get(1100000000 + 2 * 100), 75);  // default 50, += 25
  EXPECT_EQ(Get(1100000000 + 1 * 100), 50);
}

TEST_F(SetVariable, VariablePlusQueriesWhoseSubjectsExist) {
  Game_Interpreter& in = MainInterpreter();
  in.commonEventId = 4;
  Put(V10, 10);
  Run(124, {V10, (3 << 12) | (1 << 8), 17});  // += the common-event number
  EXPECT_EQ(Get(V10), 14);
  Run(124, {V10, (3 << 12), 14});  // the map event: none
  EXPECT_EQ(Get(V10), -1);
  Run(124, {V10, (3 << 12), 24});  // language index 1: Japanese
  EXPECT_EQ(Get(V10), 1);
  Run(124, {V10, (3 << 12), 18});  // the main interpreter runs nothing
  EXPECT_EQ(Get(V10), -1);
  Put(V10, 6);
  Run(124, {V10, (3 << 12) | (1 << 8), 99});  // kinds above 26 give 0
  EXPECT_EQ(Get(V10), 6);
  Run(124, {V10, (3 << 12) | (9 << 8), 17});  // operator 9 stores nothing
  EXPECT_EQ(Get(V10), 6);
  Run(124, {V10, (5 << 12), 17});  // no such group: nothing
  EXPECT_EQ(Get(V10), 6);
  Run(124, {V10, (3 << 12) | (4 << 8), 7});  // ÷= a mouse button that is up (0): ÷ 1
  EXPECT_EQ(Get(V10), 6);

  // An indirect target below 1,000,000 names a normal variable.
  Put(2000070, 5);
  Put(2000005, 0);
  Run(124, {2000070, (3 << 12) | (1 << 4), 17});
  EXPECT_EQ(Get(2000005), 4);
  // The limit option.
  Put(V10, 1999990);
  Run(124, {V10, (3 << 12) | (1 << 8) | 1, 17});
  EXPECT_EQ(Get(V10), 999999);

  // A picture that does not exist reads -1.
  Put(V10, 3);
  Run(124, {V10, (4 << 12), 1, 0});
  EXPECT_EQ(Get(V10), -1);
  const std::vector<int32_t> withoutHandler = CommandCodesWithoutHandler();
  EXPECT_EQ(std::count(withoutHandler.begin(), withoutHandler.end(), 121), 0);
  EXPECT_EQ(std::count(withoutHandler.begin(), withoutHandler.end(), 124), 0);
}

// Event pages are looked at again after every variable-plus command, also
// one that stores nothing: a value changed without a refresh of its own (by
// a compiled set-variable command) then shows on the pages.
TEST_F(SetVariable, VariablePlusRaisesThePageRefreshEvenWhenItStoresNothing) {
  struct RefreshCase {
    const char* name;
    int32_t options;
  };
  const RefreshCase cases[] = {
      {"no group", 0},
      {"group 5", 5 << 12},
      {"group 15", 15 << 12},
      {"operator 9", (3 << 12) | (9 << 8)},
      {"a stored value", 3 << 12},
  };
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameMap.refreshRequest = 0;
    Run(124, {V10, c.options, 17});
    EXPECT_EQ(GameMap.refreshRequest, 1);
  }
}

// A random-number variable naming the character is read once, as every other
// read of it draws one number: the random sequence goes on one step further.
TEST_F(SetVariable, VariablePlusReadsItsCharacterOnce) {
  for (int32_t field : {0, 10, 17, 20}) {
    SCOPED_TRACE(field);
    GameRandom(2, 12345);
    GameRandom(0);
    const uint32_t secondDraw = GameRandom(0);
    GameRandom(2, 12345);
    Run(124, {V10, 1 << 12, 8000003, field});
    EXPECT_EQ(GameRandom(0), secondDraw);
  }
}

TEST_F(SetVariable, CompiledFormsWrapAndGuardDivision) {
  int32_t target = 0, op1 = INT_MAX, op2 = 1;
  command_ = Data_EventCommand();
  command_.args = {121, 0, 0, 0, 0};
  command_.MutableJumpTargets() = {1, 0, 0};  // calculating form: T = op1 + op2
  command_.MutableResolvedCells() = {&target, &op1, &op2};
  MainInterpreter().currentCommand = &command_;
  ExecSetVariable(MainInterpreter());
  EXPECT_EQ(target, INT_MIN);  // 32-bit wrap, no saturation

  command_.MutableJumpTargets() = {1, 0, 3};  // T = op1 / op2
  op1 = INT_MIN;
  op2 = -1;
  ExecSetVariable(MainInterpreter());
  EXPECT_EQ(target, INT_MIN);
  op2 = 0;
  ExecSetVariable(MainInterpreter());
  EXPECT_EQ(target, INT_MIN);  // ÷ 0 gives op1

  command_.MutableJumpTargets() = {2, 4};  // plain form: T /= S
  command_.MutableResolvedCells() = {&target, &op2};
  target = 9;
  op2 = 0;
  ExecSetVariable(MainInterpreter());
  EXPECT_EQ(target, 9);
  command_.MutableJumpTargets() = {2, 5};  // T mod= 0
  ExecSetVariable(MainInterpreter());
  EXPECT_EQ(target, 0);
}

TEST(Saturation, Helpers) {
  EXPECT_EQ(ClampToTwoBillion(int64_t{3000000000}), 2000000000);
  EXPECT_EQ(ClampToTwoBillion(-int64_t{3000000000}), -2000000000);
  EXPECT_EQ(ClampToTwoBillion(2000000000), 2000000000);
  EXPECT_EQ(ClampToTwoBillion(-7), -7);
  EXPECT_EQ(ClampToMillion(true, 1000000), 999999);
  EXPECT_EQ(ClampToMillion(true, -1000000), -999999);
  EXPECT_EQ(ClampToMillion(false, 1000000), 1000000);
}

}  // namespace
}  // namespace setvar_test
