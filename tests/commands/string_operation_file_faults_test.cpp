// The string operation's file operations where the process gets in the way:
// a file larger than the memory the process may take reads as "<NoFile>"
// (as one that cannot be opened) and the game goes on, one that fits three
// times over is read whole; a folder list goes by path and leaves the
// current folder alone.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "interpreter/interpreter_fixture.h"
#include "support/address_space.h"

namespace interp_test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMiB = int64_t{1} << 20;

class StringOperationFiles : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    ExeFolder = fs::current_path().string() + "/";
    SetGameFolder(fs::current_path().string());
  }
  // Runs in the child of a death test: limits the address space to 256 MiB
  // more than in use, reads "huge.bin" with the operation and then a literal;
  // exits with 0 when the read gave "<NoFile>" and the next command ran.
  void ReadUnderAMemoryLimit(int32_t flags) {
    const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse() + 256 * kMiB);
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    Common(0, {Cmd(CMD_STRING_OPERATION, {S + 1, flags, 0}, 0, {"huge.bin"}),
               Cmd(CMD_STRING_OPERATION, {S + 2, 0, 0}, 0, {"after"})});
    Start(0);
    Frame();
    _exit(Str(1) == "<NoFile>" && Str(2) == "after" ? 0 : 1);
  }
};

TEST_F(StringOperationFiles, AFileLargerThanTheMemoryLeftReadsAsNoFile) {
  // The sanitizer reserves far more address space than a limit could allow.
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  // A sparse file of 1 GiB: no disk is used, but reading it needs the memory.
  {
    std::ofstream("huge.bin");
    fs::resize_file("huge.bin", 1024 * kMiB);
  }
  // The child is a fork: it shares this fixture's game folder and file.
  struct Case {
    const char* what;
    int32_t flags;
  };
  const Case cases[] = {{"read as text", 0x500}, {"Base64", 0xE00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(ReadUnderAMemoryLimit(c.flags), ::testing::ExitedWithCode(0), "");
  }
  fs::remove("huge.bin");
}

// A text read whole needs little more than twice its size on its way into
// the variable (its decoded text and the expanded one), not a copy at every step.
TEST_F(StringOperationFiles, ATextFileIsReadWithinThreeTimesItsSize) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  const std::string line = "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
  const int64_t size = 48 * kMiB / static_cast<int64_t>(line.size()) * static_cast<int64_t>(line.size());
  {
    std::ofstream out("text.txt", std::ios::binary);
    for (int64_t written = 0; written < size; written += static_cast<int64_t>(line.size())) out << line;
  }
  auto readUnderALimit = [&] {
    const rlim_t most = static_cast<rlim_t>(test_support::AddressSpaceInUse() + 3 * size);
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    Common(0, {Cmd(CMD_STRING_OPERATION, {S + 1, 0x500, 0}, 0, {"text.txt"})});
    Start(0);
    Frame();
    _exit(static_cast<int64_t>(Str(1).size()) == size ? 0 : 1);
  };
  EXPECT_EXIT(readUnderALimit(), ::testing::ExitedWithCode(0), "");
  fs::remove("text.txt");
}

TEST_F(StringOperationFiles, FolderListGoesByPathFromTheGameFolder) {
  // The game folder is not the current folder: the list is the game's own,
  // and the current folder is never changed (other threads open relative paths).
  here_.folder().Write("game/list/one.txt", "1");
  here_.folder().Write("list/decoy.txt", "1");
  const fs::path before = fs::current_path();
  ExeFolder = (before / "game").string() + "/";
  SetGameFolder((before / "game").string());
  Common(0, {Cmd(CMD_STRING_OPERATION, {S + 0, 0x700, 0}, 0, {"list"})});
  Start(0);
  Frame();
  EXPECT_EQ(Str(0), "one.txt");
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace interp_test
