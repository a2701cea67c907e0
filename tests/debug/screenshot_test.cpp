// The screenshot key: the frame as a PNG in the game folder, never over an
// earlier shot, and in the player's pictures folder when the game folder
// cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "debug_test_support.h"
#include "gamedata/basic_data.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/user_dirs.h"
#include "shell/screenshot_key.h"
#include "shell/system_keys.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(ScreenshotNames, FollowTheLocalTime) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(ScreenshotFileName(t), "ScreenShot_2026_0102_03_04_05.png");
}

TEST(ScreenshotNames, NeverReplaceAnEarlierShot) {
  TempFolder folder;
  const std::string dir = folder.path().string() + "/";
  const std::string name = "ScreenShot_2026_0102_03_04_05.png";
  const char* const expected[] = {"ScreenShot_2026_0102_03_04_05.png", "ScreenShot_2026_0102_03_04_05_2.png",
                                  "ScreenShot_2026_0102_03_04_05_3.png"};
  for (const char* want : expected) {
    const std::string path = UnusedScreenshotPath(dir, name);
    EXPECT_EQ(path, dir + want);
    std::ofstream(path) << "x";
  }
}

TEST(ScreenshotNames, GameTitleBecomesOneSafeFolderName) {
  struct Case {
    std::string title, want;
  } cases[] = {
      {"Quest", "Quest"},
      {"../../etc", "_.._etc"},
      {"A/B:C*?", "A_B_C__"},
      {"", "vesk-game"},
      {" . ", "vesk-game"},
      {std::string(200, 'x'), std::string(120, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFolderName(c.title), c.want) << c.title;
  std::string kana;
  for (int i = 0; i < 50; ++i) kana += "あ";
  EXPECT_EQ(SafeFolderName(kana).size(), 120u);  // 40 whole characters
}

TEST(PicturesDir, ReadsTheDesktopsLineOrNothing) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\nXDG_PICTURES_DIR=\"/media/shots/\"\r\n", "/media/shots"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},   // the home folder itself: no pictures folder
      {"XDG_PICTURES_DIR=\"relative\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/open\n", ""},  // quotes never closed
      {"XDG_PICTURES_DIR=$HOME/Bilder\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePicturesDir(c.text, "/home/p"), c.want) << c.text;
}

class ScreenshotKey : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(debugtest::QuietGame());
    ASSERT_TRUE(game_->Start());
    game_->RunFrames(1);
    SetDrawTarget(KIT_BACK_SCREEN);
    DrawRectangle(10, 10, 50, 50, PackColor(200, 30, 40), 1);
    // A wait that never ends fails the test instead of hanging it.
    SetKitFrameLimit(KitFramesSampled() + 200);
  }
  void Shoot() {
    // Z is let go first: a key still down from the previous shot is no new press.
    debugtest::ScriptFromNextSample({"+1 release Z", "+2 press Z"});
    GameInput.printScreenHeld = 1;
    HandleSystemKeys();
    GameInput.printScreenHeld = 0;
  }
  static std::vector<fs::path> Shots(const fs::path& folder) {
    std::vector<fs::path> found;
    if (!fs::exists(folder)) return found;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind("ScreenShot_", 0) == 0) found.push_back(e.path());
    return found;
  }
  std::unique_ptr<HeadlessGame> game_;
};

TEST_F(ScreenshotKey, WritesTheFrameIntoTheGameFolderAndWaitsForTheNotice) {
  const uint32_t before = KitBackScreen().Row(20)[20];
  Shoot();
  const std::vector<fs::path> shots = Shots(game_->folder().path());
  ASSERT_EQ(shots.size(), 1u);
  const int image = LoadImageFile(shots[0].c_str());
  ASSERT_GE(image, 0);
  int w = 0, h = 0;
  GetImageSize(image, &w, &h);
  EXPECT_EQ(w, ScreenPixelWidth);
  EXPECT_EQ(h, ScreenPixelHeight);
  EXPECT_EQ(FindImageSurface(image)->Row(20)[20] & 0xFFFFFFu, before & 0xFFFFFFu);
  EXPECT_EQ(GameSystem.debugInfoMode, -10);  // the title is rebuilt after the notice
}

TEST_F(ScreenshotKey, TheNoticeWaitsForDecideEscOrAClick) {
  // The first sample of the wait lets go of every key; each key comes at the
  // second, Esc at the fourth: a key that does not end the notice leaves it to Esc.
  const struct {
    const char* key;
    int samplesWaited;
  } cases[] = {
      {"Z", 2}, {"Return", 2}, {"Escape", 2}, {"MouseLeft", 2}, {"MouseRight", 2},
      {"X", 4}, {"Backspace", 4}, {"Insert", 4}, {"Left Shift", 4},
  };
  for (const auto& c : cases) {
    const int64_t before = KitFramesSampled();
    debugtest::ScriptFromNextSample({"+1 mouse 20 20", std::string("+2 press ") + c.key, "+4 press Escape"});
    GameInput.printScreenHeld = 1;
    HandleSystemKeys();
    GameInput.printScreenHeld = 0;
    EXPECT_EQ(KitFramesSampled() - before, c.samplesWaited) << c.key;
  }
}

TEST_F(ScreenshotKey, F12DuringTheNoticeResetsWithoutASecondShot) {
  // The print-screen key stays down while F12 comes: the notice hands F12 to
  // the system keys, which must not start another notice inside this one.
  debugtest::ScriptFromNextSample({"+1 press Pause", "+2 press F12"});
  GameInput.printScreenHeld = 1;
  HandleSystemKeys();
  EXPECT_EQ(Shots(game_->folder().path()).size(), 1u);
  EXPECT_EQ(GameSystem.gameState, 0);
  EXPECT_EQ(GameSystem.resetInProgress, 1);
}

TEST_F(ScreenshotKey, ForbiddenByTheSettingsTakesNothing) {
  GameIniSettings.ScreenShotFlag = 0;
  GameInput.printScreenHeld = 1;
  HandleSystemKeys();
  EXPECT_TRUE(Shots(game_->folder().path()).empty());
}

// Both a game folder that cannot be written and one that is not there.
TEST_F(ScreenshotKey, AnUnwritableGameFolderSendsShotsToThePicturesFolder) {
  TempFolder home;
  const fs::path config = home.path() / "config";
  fs::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  GameInfo.strings[GISTR_Title] = "My Game";
  // A game folder that cannot be written keeps its shots out of the folder
  // that takes its saves: players look for pictures among their pictures.
  TreatGameFolderAsReadOnly(true);
  SetGameFolder(game_->folder().str());
  TreatGameFolderAsReadOnly(false);
  Shoot();
  EXPECT_TRUE(Shots(game_->folder().path()).empty());
  EXPECT_FALSE(fs::exists(home.path() / "data"));
  ExeFolder = "/nonexistent-vesk-folder/";
  Shoot();
  EXPECT_EQ(Shots(home.path() / "Shots" / "My Game").size(), 2u);
  EXPECT_EQ(GameSystem.gameState, 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
