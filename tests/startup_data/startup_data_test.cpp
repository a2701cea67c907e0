// Start-up in one process, headless, with the game data loose or in
// archives: the probe's stop, the archive settings handed over, the preload
// and its release, the game's private fonts, and the loading screen's fade in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_files.h"
#include "gamebuild.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_paths_for_tests.h"
#include "gamedata/basic_data.h"
#include "gamedata/game_files.h"
#include "keyfile_writer.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "shell/loading_screen.h"
#include "shell/startup.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"
#include "shell/game_reset.h"

namespace fs = std::filesystem;

namespace {

class StartupData : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    Fresh();
    SetArchiveSwitch(false);
  }
  static void Fresh() { FreshProgramForStartUp(3); }
  // A game made by the builder below `folder`: a 500 x 400 screen, no MIDI.
  static void BuildSmallGame(const fs::path& folder) {
    BuildGameWithSettings(folder,
                          {{"custom_screen_size", 1}, {"screen_width", 500}, {"screen_height", 400}, {"use_midi", 0}});
  }
  int Run() {
    ::testing::internal::CaptureStderr();
    const int result = RunGame({});
    output_ = ::testing::internal::GetCapturedStderr();
    return result;
  }
  std::string Exe() const { return fs::canonical(game_.path()).string() + "/"; }

  TempFolder game_, source_;
  // The exit routine makes the game folder current; it stays so until the end.
  ScopedCurrentFolder here_{game_.path()};
  std::string output_;
};

TEST_F(StartupData, MissingDataStopsTheStartUpWithItsMessage) {
  EXPECT_EQ(Run(), -1);
  EXPECT_NE(output_.find("[message box] Error!\nThe game data folder below was not found."), std::string::npos)
      << output_;
  EXPECT_NE(output_.find(Exe() + "Data/"), std::string::npos) << output_;
  EXPECT_EQ(RunExitRoutine(1), 1);
}

TEST_F(StartupData, ArchivesOfEachKindAreReadPreloadedAndReleased) {
  BuildSmallGame(source_.path());
  source_.Write("Data/Picture/Title.bmp", SolidBmp(4, 4, 0x102030));
  const struct {
    const char* what;
    int kind;
    bool perFolder;
  } cases[] = {{"Data.vesk, kind 10", 10, false},
               {"Data.vesk, kind 11", 11, false},
               {"per-subfolder archives, kind 12", 12, true}};
  for (const auto& c : cases) {
    Fresh();
    fs::remove_all(game_.path() / "Data");
    fs::remove(game_.path() / "Data.vesk");
    std::vector<std::string> preloaded;
    if (c.perFolder) {
      fs::create_directories(game_.path() / "Data");
      PackFolder(source_.path() / "Data" / "BasicData", game_.path() / "Data" / "BasicData.vesk", c.kind);
      PackFolder(source_.path() / "Data" / "Picture", game_.path() / "Data" / "Picture.vesk", c.kind);
      game_.Write("Data/Empty.vesk", "");  // neither an archive nor worth a preload
      // The start map lies beside the archives, as a plain folder.
      fs::copy(source_.path() / "Data" / "MapData", game_.path() / "Data" / "MapData", fs::copy_options::recursive);
      preloaded = {Exe() + "Data/BasicData.vesk", Exe() + "Data/Picture.vesk"};
    } else {
      PackFolder(source_.path() / "Data", game_.path() / "Data.vesk", c.kind);
      preloaded = {Exe() + "Data.vesk"};
    }
    RecordKitWaits(true);
    ASSERT_EQ(Run(), 0) << c.what << "\n" << output_;
    // "Game.dat" came out of the archive with the key of its kind.
    EXPECT_EQ(ScreenPixelWidth, 500) << c.what << "\n" << output_;
    EXPECT_EQ(output_.find("[message box]"), std::string::npos) << c.what << "\n" << output_;
    EXPECT_EQ(PreloadedArchives, preloaded) << c.what;
    // An archive that no read had opened yet is now held in memory; one that
    // "Game.dat" was read from stays open from its file.
    if (c.perFolder) {
      EXPECT_TRUE(IsArchiveHeldInMemory(preloaded[1].c_str())) << c.what;
    }
    EXPECT_EQ(CountLiveArchiveSlots(), static_cast<int>(preloaded.size())) << c.what;
    // The loading screen faded in: eleven steps, 16 ms apart.
    const std::vector<int>& waits = KitRecordedWaits();
    EXPECT_GE(std::count(waits.begin(), waits.end(), 16), 11) << c.what;
    RecordKitWaits(false);

    EXPECT_EQ(RunExitRoutine(0), 0);
    EXPECT_TRUE(PreloadedArchives.empty()) << c.what;
    for (const std::string& path : preloaded) EXPECT_FALSE(IsArchiveHeldInMemory(path.c_str())) << c.what;
    EXPECT_EQ(CountLiveArchiveSlots(), 0) << c.what;
  }
}

TEST_F(StartupData, KeyFileBesideTheGameChoosesTheExtension) {
  // The key file names ".pak": the archive is found under that extension; the
  // preload looks for ".vesk" archives only.
  BuildSmallGame(source_.path());
  std::vector<uint8_t> keyFile;
  std::string error;
  ASSERT_TRUE(BuildArchiveKeyFileBytes("", 2, 99, &keyFile, &error)) << error;
  game_.Write("List.bin", std::string(keyFile.begin(), keyFile.end()));
  PackFolder(source_.path() / "Data", game_.path() / "Data.pak", 11);
  ASSERT_EQ(Run(), 0) << output_;
  EXPECT_EQ(ArchiveExtension, ".pak");
  EXPECT_EQ(ScreenPixelWidth, 500) << output_;
  EXPECT_TRUE(PreloadedArchives.empty());
  EXPECT_EQ(RunExitRoutine(0), 0);
}

TEST_F(StartupData, FontsOfTheGameAndItsDataFolderAreRegisteredUntilExit) {
  BuildSmallGame(game_.path());
  const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu Sans to stand in for a game's font";
  fs::copy_file(font, game_.path() / "Game Font.ttf");
  fs::copy_file(font, game_.path() / "Data" / "Second.TTF");
  game_.Write("Data/notes.txt", "not a font");
  ASSERT_EQ(Run(), 0) << output_;
  // Registered by the descriptors they were opened by beneath the game folder.
  std::vector<fs::path> opened;
  for (const std::string& path : PrivateFontFiles) opened.push_back(fs::read_symlink(path));
  EXPECT_EQ(opened, (std::vector<fs::path>{fs::canonical(Exe() + "Game Font.ttf"),
                                           fs::canonical(Exe() + "Data/Second.TTF")}));
  const std::vector<std::string> registered = PrivateFontFiles;
  EXPECT_EQ(RunExitRoutine(0), 0);
  EXPECT_TRUE(PrivateFontFiles.empty());
  // Gone at exit: removing them again finds nothing.
  for (const std::string& path : registered) EXPECT_FALSE(RemovePrivateFontFile(path.c_str())) << path;
}

TEST_F(StartupData, TheResetClosesTheGameFontsDescriptors) {
  BuildSmallGame(game_.path());
  const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu Sans to stand in for a game's font";
  fs::copy_file(font, game_.path() / "Game Font.ttf");
  ASSERT_EQ(Run(), 0) << output_;
  ASSERT_EQ(PrivateFontFiles.size(), 1u);
  const std::string descriptor = PrivateFontFiles[0];
  const fs::path fontFile = fs::canonical(Exe() + "Game Font.ttf");
  ResetProgramState();  // a run that ends without the exit routine, as a test's
  std::error_code ec;
  EXPECT_NE(fs::read_symlink(descriptor, ec), fontFile) << "the font's descriptor stayed open";
}

}  // namespace
