// A text that would grow past the longest string is refused before any of the
// growth is made: with a little more address space than the process holds,
// far less than the text, each refusal is the too-long report (not memory
// that ran out) and the target keeps its text.
#include <sys/resource.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "interpreter/command_table.h"
#include "set_variable_fixture.h"
#include "support/address_space.h"

namespace setvar_test {
namespace {

constexpr size_t kOneMiB = size_t{1} << 20;
constexpr size_t kHalf = 128 * kOneMiB + 1;  // twice this is just over the longest string

struct Growth {
  const char* what;
  int32_t code;
  std::vector<int32_t> args;
  std::vector<std::string> strings;
};

class RefusedGrowth : public SetVariable {
 protected:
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
    _exit(tooLong && GameVariables.strings[0].size() == kHalf ? 0 : 1);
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
  };
  GameVariables.SetString(S0, std::string(kHalf, 'a'));
  for (const Growth& g : cases) {
    SCOPED_TRACE(g.what);
    EXPECT_EXIT(RefuseUnderAMemoryLimit(g), ::testing::ExitedWithCode(0), "");
  }
  GameVariables.SetString(S0, "");
}

}  // namespace
}  // namespace setvar_test
