// Starting the program again in place of the running process: the arguments,
// the folder, no inherited descriptors, and a start that fails ends the
// process with exit code 1. Each start runs in a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_relaunch.h"
#include "platform/process_relaunch_for_tests.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell in place of this process that ends with 7 when it got the
// arguments, the folder and none of this process's descriptors.
void StartCheckingShell(const std::string& folder) {
  const int fd = ::dup2(::open("/dev/null", O_RDONLY), 57);  // without close-on-exec
  const std::string script = "[ \"$0\" = checker ] && [ \"$1\" = 'two words' ] && [ \"$(pwd -P)\" = '" + folder +
                             "' ] && [ ! -e /proc/self/fd/" + std::to_string(fd) + " ] && exit 7; exit 3";
  std::string why;
  ExecInPlace("/bin/sh", {"sh", "-c", script, "checker", "two words"}, folder, &why);
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(9);
}

// This test program, started again with a filter that selects no test, runs
// nothing and ends with 0.
void StartThisProgramRunningNothing() {
  const char* argv[] = {"test_kit", "--gtest_filter=NoSuchSuite.NoSuchTest"};
  RememberProgramArguments(2, argv);
  RelaunchThisProgram("");
  std::exit(9);
}

TEST(ProcessRelaunchDeathTest, TheNewProgramGetsTheArgumentsTheFolderAndNoDescriptors) {
  TempFolder dir;
  const std::string folder = fs::canonical(dir.path()).string();
  EXPECT_EXIT(StartCheckingShell(folder), ::testing::ExitedWithCode(7), "");
}

TEST(ProcessRelaunchDeathTest, ThisProgramStartsAgainWithItsOwnArguments) {
  EXPECT_EXIT(StartThisProgramRunningNothing(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessRelaunchDeathTest, AFailedStartIsReportedAndEndsWithOne) {
  EXPECT_EXIT(RelaunchThisProgram("/no/such/folder"), ::testing::ExitedWithCode(1),
              "cannot start the game again: /no/such/folder");
}

TEST(ProcessRelaunch, TheStartingStepCanBeReplaced) {
  static std::vector<std::string> seenArguments;
  static std::string seenFolder;
  const char* argv[] = {"vesk-game", "Test_Of_Main", "-f", "Data"};
  RememberProgramArguments(4, argv);
  SetRelaunchExecForTests([](const std::vector<std::string>& arguments, const std::string& folder) {
    seenArguments = arguments;
    seenFolder = folder;
  });
  RelaunchThisProgram("/game/");
  SetRelaunchExecForTests(nullptr);
  EXPECT_EQ(seenArguments, (std::vector<std::string>{"vesk-game", "Test_Of_Main", "-f", "Data"}));
  EXPECT_EQ(seenFolder, "/game/");
  RememberProgramArguments(0, nullptr);
  EXPECT_TRUE(ProgramArguments().empty());
}

}  // namespace
