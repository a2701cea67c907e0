// A text that would grow past the longest string is refused before any of the
// growth is made: with a little more address space than the process holds,
// far less than the text, each refusal is the too-long report (not memory
// that ran out) and the target keeps its text.
#include <sys/resource.h>
#include <unistd.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command_table.h"
#include "set_variable_fixture.h"
#include "support/address_space.h"

namespace setvar_test {
namespace {

constexpr size_t kOneMiB = size_t{1} << 20;
constexpr size_t kHalf = 128 * kOneMiB + 1;  // twice this is just over the longest string
constexpr int32_t kNote = 1000000000;           // the user database's string cell
constexpr int32_t kFreeText = 9900051;          // a system string scripts write

// The database command's flags.
constexpr int32_t kAppendOp = 1 << 4, kUserDb = 2 << 8, kFromText = 2, kRead = 1 << 12;

struct Growth {
  const char* what;
  int32_t code;
  std::vector<int32_t> args;
  std::vector<std::string> strings;
  int32_t target = S0;
};

class RefusedGrowth : public SetVariable {
 protected:
  // The quiet game with a user database of one string cell.
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(QuietGameWithUserType("Notes", "Text", "string", 1));
    ASSERT_TRUE(game_->Start());
    ASSERT_EQ(game_->RunFrames(1), 1);
  }
  void RunCommand(const Growth& g) {
    command_ = Data_EventCommand();
    command_.args = {g.code};
    for (int32_t a : g.args) command_.args.push_back(a);
    for (const std::string& s : g.strings) command_.MutableStrings().push_back(s);
    Game_Interpreter& in = MainInterpreter();
    in.currentCommand = &command_;
    LookupCommand(g.code).handler(in);
  }
  // In the child of a death test: exits with 0 when the command was refused
  // as too long and the target kept, 2 when it ran out of memory.
  void RefuseUnderAMemoryLimit(const Growth& g) {
    const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse()) + 32 * kOneMiB;
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    GameErrorContext.lastErrorText.clear();
    try {
      RunCommand(g);
    } catch (const std::bad_alloc&) {
      _exit(2);
    }
    const bool tooLong = LastError().find("268435456") != std::string::npos;
    std::string_view target;
    _exit(tooLong && GameVariables.StoredText(g.target, target) && target.size() == kHalf ? 0 : 1);
  }
};

TEST_F(RefusedGrowth, AJoinOrReplacementTooLongIsRefusedBeforeItIsMade) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  const Growth cases[] = {
      {"set variable: the two operands joined", 121, {S0, S0, S0, 0}, {}},
      {"set variable: the operand appended", 121, {S0, S0, 0, 1 << 8}, {}},
      {"string operation: a variable appended", CMD_STRING_OPERATION, {S0, 0x101, S0}, {}},
      {"string operation: a code naming a variable appended", CMD_STRING_OPERATION, {S0, 0x100, 0}, {"\\s[0]"}},
      {"string operation: a replacement that grows", CMD_STRING_OPERATION, {S0, 0x900, 0}, {"a", "bb"}},
      {"set variable: a database cell appended", 121, {S0, kNote, 0, 1 << 8}, {}},
      {"set variable: a system string appended", 121, {S0, kFreeText, 0, 1 << 8}, {}},
      {"string operation: a database cell appended", CMD_STRING_OPERATION, {S0, 0x101, kNote}, {}},
      {"string operation: a code naming a database cell appended", CMD_STRING_OPERATION, {S0, 0x100, 0},
       {"\\udb[0:0:0]"}},
      {"string operation: a code naming a system string appended", CMD_STRING_OPERATION, {S0, 0x100, 0},
       {"\\sysS[51]"}},
      {"database: a variable appended to a cell", CMD_DATABASE, {0, 0, 0, kAppendOp | kUserDb, S0}, {}, kNote},
      {"database: a cell appended to itself", CMD_DATABASE, {0, 0, 0, kAppendOp | kUserDb, kNote}, {}, kNote},
      {"database: a code appended to a cell", CMD_DATABASE, {0, 0, 0, kFromText | kAppendOp | kUserDb, 0},
       {"\\s[0]"}, kNote},
      {"database: a cell read and appended to a variable", CMD_DATABASE, {0, 0, 0, kRead | kAppendOp | kUserDb, S0},
       {}},
  };
  for (const int32_t id : {S0, kNote, kFreeText}) GameVariables.SetString(id, std::string(kHalf, 'a'));
  for (const Growth& g : cases) {
    SCOPED_TRACE(g.what);
    EXPECT_EXIT(RefuseUnderAMemoryLimit(g), ::testing::ExitedWithCode(0), "");
  }
  for (const int32_t id : {S0, kNote, kFreeText}) GameVariables.SetString(id, "");
}

}  // namespace
}  // namespace setvar_test
