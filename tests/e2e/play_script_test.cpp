// scripts/play.sh takes a first argument that is no folder for a folder
// misspelt: it says so before installing or building anything.
#include <gtest/gtest.h>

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

}  // namespace
