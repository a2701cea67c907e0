// `cmake --install` of the build tree into a prefix of its own: the program
// without debug information, a menu entry that names it wherever it went, and
// the sample game as its description makes it, whatever a run left in the
// build's sample folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

TEST(Install, APrefixGetsAStrippedProgramAWorkingMenuEntryAndACleanSample) {
  TempFolder prefix;
  // What a run of the build's sample may leave in its folder.
  const std::filesystem::path left = std::filesystem::path(VESK_BINARY_DIR) / "samples/game/Data/Picture" /
                                     ("left_by_a_run_" + prefix.path().filename().string() + ".png");
  WriteFileBytes(left, {'n', 'o', 't'});
  const ProcessResult r = RunProcess({"cmake", "--install", VESK_BINARY_DIR, "--prefix", prefix.str()});
  std::filesystem::remove(left);
  ASSERT_EQ(r.exitCode, 0) << r.output;

  const std::string program = prefix.str() + "/bin/vesk-game";
  const ProcessResult sections = RunProcess({"readelf", "-S", "-W", program});
  ASSERT_EQ(sections.exitCode, 0) << sections.output;
  EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos);

  const std::string entry = ReadFileText(prefix.path() / "share/applications/vesk-game.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + program + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=inode/directory;\n"), std::string::npos) << entry;

  const std::filesystem::path sample = prefix.path() / "share/vesk-game/sample/Data";
  EXPECT_TRUE(std::filesystem::is_directory(sample / "BasicData"));
  EXPECT_FALSE(std::filesystem::exists(sample / "Picture" / left.filename()));
}

// The entry's Exec line is read as a quoted argument whose own characters are
// escaped, twice: a prefix with quotes, '$', '`' or '%' must not end the quote,
// expand or stand for an argument.
TEST(Install, TheMenuEntryEscapesThePrefixItNames) {
  TempFolder parent;
  const std::string prefix = parent.str() + "/my \"games\" $HOME `x` 100%";
  const ProcessResult r = RunProcess({"cmake", "--install", VESK_BINARY_DIR, "--prefix", prefix});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string entry = ReadFileText(std::filesystem::path(prefix) / "share/applications/vesk-game.desktop");
  const std::string exec =
      "\nExec=\"" + parent.str() + "/my \\\\\"games\\\\\" \\\\$HOME \\\\`x\\\\` 100%%/bin/vesk-game\" %f\n";
  EXPECT_NE(entry.find(exec), std::string::npos) << entry;
}

}  // namespace
