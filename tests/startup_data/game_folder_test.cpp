// Start-up reads only inside the game folder and only regular files: loading
// screen images named outside the game folder are not read, and a "Game.ini"
// or an archive key file that is a FIFO neither blocks the start nor counts as
// a file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_files.h"
#include "gamebuild.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/basic_data.h"
#include "gamedata/game_files.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "shell/loading_screen.h"
#include "shell/game_reset.h"
#include "shell/startup.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLoadingMessageWaitMs = 1500;

// A game in the folder "game" of a temporary folder, started in-process and
// headless from that folder.
class GameFolderAtStartUp : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    RunExitRoutine(0);
    Fresh();
    SetArchiveSwitch(false);
    RecordKitWaits(false);
  }
  static void Fresh() { FreshProgramForStartUp(3); }
  void Build(const nlohmann::json& settings) {
    nlohmann::json all = settings;
    all["custom_screen_size"] = 1;
    all["screen_width"] = 500;
    all["screen_height"] = 400;
    all["use_midi"] = 0;
    BuildGameWithSettings(game_, all);
  }
  int Run() {
    ::testing::internal::CaptureStderr();
    fs::current_path(game_);
    const int result = RunGame({});
    output_ = ::testing::internal::GetCapturedStderr();
    return result;
  }

  TempFolder temp_;
  fs::path game_ = temp_.path() / "game";
  ScopedCurrentFolder here_{temp_.path()};
  std::string output_;
};

TEST_F(GameFolderAtStartUp, LoadingScreenImagesOutsideTheGameFolderAreNotRead) {
  // "Data/" + "../../x.png" names the folder above the game folder, where a
  // real image lies; the gauge's ".." stays inside and is read.
  temp_.Write("x.png", SolidBmp(8, 8, 0xFF0000));
  Build({{"loading_background", "../../x.png"}, {"loading_gauge", "Picture/../Gauge.bmp"}});
  temp_.Write("game/Data/Gauge.bmp", SolidBmp(4, 2, 0x00FF00));
  RecordKitWaits(true);
  ASSERT_EQ(Run(), 0) << output_;
  // The missing image was named on the screen for a moment.
  const std::vector<int>& waits = KitRecordedWaits();
  EXPECT_NE(std::find(waits.begin(), waits.end(), kLoadingMessageWaitMs), waits.end());
  // The title point released the images; loading them again in the running
  // game reads the same names the same way.
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  EXPECT_EQ(LoadingImages.background, -1);
  EXPECT_NE(LoadingImages.gauge, -1);
  EXPECT_EQ(LoadingImages.gaugeWidth, 4);
}

TEST_F(GameFolderAtStartUp, FifosNamedLikeGameIniOrAKeyFileAreNoFiles) {
  // Opening either for reading would wait for a writer that never comes.
  Build({});
  ASSERT_EQ(::mkfifo((game_ / "Game.ini").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((game_ / "Game.vesk").c_str(), 0600), 0);
  // Nor may writing the settings wait on a FIFO where their temporary copy goes.
  ASSERT_EQ(::mkfifo((game_ / "Game.ini.tmp").c_str(), 0600), 0);
  ASSERT_EQ(Run(), 0) << output_;
  EXPECT_EQ(ScreenPixelWidth, 500) << output_;
  EXPECT_EQ(output_.find("[message box]"), std::string::npos) << output_;
  // The settings written at start-up replaced the FIFO with a file.
  EXPECT_TRUE(fs::is_regular_file(game_ / "Game.ini"));
}

}  // namespace
