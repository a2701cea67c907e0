// Running out of memory inside a command: the command is reported like any
// other command error, at its place, and the script goes on after it; a text
// that would outgrow the longest string is refused with its own report.
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <new>

#include "interpreter_fixture.h"
#include "support/address_space.h"
#include "support/recorded_reports.h"

namespace interp_test {
namespace {

constexpr size_t kOneMiB = size_t{1} << 20;
const char* kOutOfMemoryReport = "メモリが不足したため、このコマンドを実行できませんでした。";

std::string g_locationAtThrow;

bool RunOutOfMemory(Game_Interpreter&) {
  g_locationAtThrow = ErrorLocation();
  throw std::bad_alloc();
}

Data_EventCommand AppendToItself(int32_t variable) { return Cmd(CMD_STRING_OPERATION, {variable, 0x101, variable}); }
Data_EventCommand AssignAfter() { return Cmd(CMD_STRING_OPERATION, {S + 2, 0, 0}, 0, {"after"}); }

class OutOfMemory : public InterpreterTest {
 protected:
  size_t OutOfMemoryReports() const {
    size_t n = 0;
    for (const RecordedReport& r : RecordedReports()) n += r.line1 == TranslateText(kOutOfMemoryReport) ? 1 : 0;
    return n;
  }
  // Runs in the child of a death test: 256 MiB of address space beyond what
  // the process holds, and a text doubled by appending it to itself until
  // it cannot be; exits with 0 when the failures were reported and the
  // script went on to its last command.
  void DoubleUnderAMemoryLimit() {
    const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse()) + 256 * kOneMiB;
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    RecordErrorReports();
    EventCommandList commands(12, AppendToItself(S + 1));
    commands.push_back(AssignAfter());
    Common(0, std::move(commands));
    Start(0);
    GameVariables.SetString(S + 1, std::string(kOneMiB, 'a'));
    Frame();
    const bool grewThenStopped = Str(1).size() >= 16 * kOneMiB && Str(1).size() <= 256 * kOneMiB;
    _exit(OutOfMemoryReports() >= 1 && grewThenStopped && Str(2) == "after" ? 0 : 1);
  }
  // In the child of a death test: a replacement that would make a gigabyte of
  // 1 MiB, with 960 MiB of address space to spare (the result grows by doubling up to 512 MiB, beside the half it grows from); exits with 0 when it was
  // refused as too long, not as out of memory, and the target kept.
  void ReplaceIntoAGigabyteUnderAMemoryLimit() {
    const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse()) + 960 * kOneMiB;
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    RecordErrorReports();
    Common(0, {Cmd(CMD_STRING_OPERATION, {S + 1, 0x900, 0}, 0, {"a", std::string(1000, 'b')}), AssignAfter()});
    Start(0);
    const std::string text(kOneMiB, 'a');
    GameVariables.SetString(S + 1, text);
    Frame();
    const bool refusedAsTooLong = RecordedReports().size() == 1 && OutOfMemoryReports() == 0;
    _exit(refusedAsTooLong && Str(1) == text && Str(2) == "after" ? 0 : 1);
  }
};

TEST_F(OutOfMemory, AHandlerThatRunsOutIsReportedAtItsPlaceAndTheScriptGoesOn) {
  RegisterCommandHandler(CMD_SOUND, &RunOutOfMemory);
  RecordErrorReports();
  Common(0, {Add(V + 1, 1), Cmd(CMD_SOUND), Add(V + 2, 1)});
  Start(0);
  Frame();
  ASSERT_EQ(RecordedReports().size(), 1u);
  const RecordedReport& report = RecordedReports()[0];
  EXPECT_EQ(report.line1, TranslateText(kOutOfMemoryReport));
  EXPECT_EQ(report.line2, g_locationAtThrow);
  EXPECT_EQ(report.flush, 1);
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(Var(2), 1);
  EXPECT_TRUE(Idle());
}

TEST_F(OutOfMemory, ATextDoubledEveryCommandIsReportedOnceMemoryRunsOut) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  EXPECT_EXIT(DoubleUnderAMemoryLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(OutOfMemory, AReplacementThatWouldOutgrowTheLongestStringStopsAtIt) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  EXPECT_EXIT(ReplaceIntoAGigabyteUnderAMemoryLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(OutOfMemory, ATextLongerThanTheLongestStringIsRefusedAndTheTargetKept) {
  RecordErrorReports();
  Common(0, {AppendToItself(S + 1), AssignAfter()});
  Start(0);
  const size_t half = 128 * kOneMiB + 1;  // twice this is just over the longest string
  GameVariables.SetString(S + 1, std::string(half, 'a'));
  Frame();
  ASSERT_EQ(RecordedReports().size(), 1u);
  EXPECT_EQ(RecordedReports()[0].line1,
            Format("【文字列操作】文字列が長すぎます。1つの文字列は %d バイトまでです。", 256 << 20));
  EXPECT_EQ(Str(1).size(), half);
  EXPECT_EQ(Str(2), "after");
}

}  // namespace
}  // namespace interp_test
