// scripts/play.sh takes a first argument that is no folder for a folder
// misspelt: it says so before installing or building anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

TEST(PlayScript, AFirstArgumentThatIsNeitherAFolderNorTheGamesOwnIsRefusedAtOnce) {
  const struct {
    const char* argument;
    const char* said;
  } cases[] = {
      {"MyGame", "play.sh: MyGame: no such folder"},
      {"test_of_main", "play.sh: test_of_main: no such folder"},
      {"--fullscreen", "play.sh: unknown option '--fullscreen'"},
      {"Games/MyGame", "play.sh: Games/MyGame: no such folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    TempFolder startedIn;
    ProcessOptions o;
    o.workingDirectory = startedIn.str();
    // Nothing to install or build with: a script that went on would fail
    // with another message.
    o.environment["PATH"] = startedIn.str();
    const ProcessResult r = RunProcess({"/bin/bash", VESK_SOURCE_DIR "/scripts/play.sh", c.argument}, o);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_EQ(r.output.rfind(c.said, 0), 0u) << r.output;
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
  }
}

// A folder is played whatever its name looks like: the script goes on to
// installing (which fails here, with nothing on PATH) instead of refusing it.
TEST(PlayScript, AFolderNamedLikeAnOptionIsTakenForTheGame) {
  TempFolder startedIn;
  std::filesystem::create_directory(startedIn.path() / "-My Game");
  ProcessOptions o;
  o.workingDirectory = startedIn.str();
  o.environment["PATH"] = startedIn.str();
  const ProcessResult r = RunProcess({"/bin/bash", VESK_SOURCE_DIR "/scripts/play.sh", "-My Game"}, o);
  EXPECT_NE(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.rfind("play.sh:", 0), 0u) << r.output;
}

}  // namespace
