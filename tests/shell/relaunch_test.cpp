// The restart's end of the running game, in one process: the exit path's
// work is done (settings written, images released, the game folder current)
// before the program is started again with its own arguments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/file_commands.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/process_relaunch.h"
#include "shell/game_scene.h"
#include "shell/program_relaunch.h"
#include "shellstate/program_exit.h"
#include "support/game_harness.h"

namespace {

namespace fs = std::filesystem;

// What the exec step saw.
struct Seen {
  std::vector<std::string> arguments;
  std::string folder;
  std::string currentFolder;
  int liveImages = -1;
  std::string gameIni;
};
Seen g_seen;

TEST(Relaunch, TheRunEndsLikeAnExitThenStartsAgainInTheGameFolder) {
  HeadlessGame game(script::Game({}));
  ASSERT_TRUE(game.Start({"Test_Of_Main"}));
  game.RunFrames(2);
  ASSERT_NE(GetRelaunchRoutine(), nullptr);
  const char* argv[] = {"vesk-game", "Test_Of_Main"};
  RememberProgramArguments(2, argv);
  fs::remove(game.folder().path() / "Game.ini");
  SetFrameRateMode(2);
  ASSERT_GT(CreateRenderTarget(8, 8), 0);
  fs::create_directory(game.folder().path() / "elsewhere");
  ASSERT_EQ(::chdir((game.folder().path() / "elsewhere").c_str()), 0);
  g_seen = Seen{};
  SetRelaunchExecForTests([](const std::vector<std::string>& arguments, const std::string& folder) {
    g_seen.arguments = arguments;
    g_seen.folder = folder;
    g_seen.currentFolder = fs::current_path().string() + "/";
    g_seen.liveImages = CountLiveImages();
    g_seen.gameIni = ReadFileText(fs::path(folder) / "Game.ini");
  });
  // The restart command's routine unwinds to the program's top, whose exit
  // path then starts the program again.
  try {
    GetRelaunchRoutine()();
    ADD_FAILURE() << "the restart returned into the frame";
  } catch (const ProgramEndRequest& end) {
    ASSERT_TRUE(end.relaunch);
    RelaunchGame();
  }
  EXPECT_EQ(g_seen.arguments, (std::vector<std::string>{"vesk-game", "Test_Of_Main"}));
  EXPECT_EQ(g_seen.folder, ExeFolder);
  EXPECT_EQ(g_seen.currentFolder, ExeFolder);
  EXPECT_EQ(g_seen.liveImages, 0);
  EXPECT_NE(g_seen.gameIni.find("FrameSkip=2"), std::string::npos) << g_seen.gameIni;
  EXPECT_NE(g_seen.gameIni.find("Start=0"), std::string::npos) << g_seen.gameIni;
  // What the restart left for the new process is not this test program's.
  ::unsetenv("VESK_RESTARTED_RUN");
  ::unsetenv("VESK_NOTICES_SAID");
}

}  // namespace
