// Saves and loads against a game folder whose save folder is a link leading
// out of it (put in place while the game runs) or stored in another letter
// case: nothing outside is written or read, and the folder on disk is reused.
#include <filesystem>

#include "gamedata/game_paths.h"
#include "savedata/save_fixture.h"

namespace save_test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSavedId = kVar0 + 2;  // a number variable the saves carry

class SaveLinks : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    SetGameFolder(here_.folder().str());
  }
  int32_t SavedValue() {
    GameSaveStore = Game_SaveStore();
    return GameSaveStore.ReadSavedNumber(1, kSavedId, SAVE_DEFAULT_NAME);
  }
  TempFolder outside_;
};

TEST_F(SaveLinks, ASaveFolderLeadingOutsideIsNeitherWrittenNorRead) {
  GameVariables.SetNumber(kSavedId, 111);
  ASSERT_TRUE(Save(1));
  // The save folder becomes a link to a folder outside holding a save.
  fs::rename(Path("Save"), outside_.path() / "Save");
  fs::create_directory_symlink(outside_.path() / "Save", Path("Save"));
  const std::vector<uint8_t> before = Bytes(kFirstSaveFile);
  GameVariables.SetNumber(kSavedId, 222);
  EXPECT_FALSE(Save(1));
  EXPECT_EQ(ReadFileText(outside_.path() / "Save" / "SaveData01.sav"), std::string(before.begin(), before.end()));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_.path() / "Save"), fs::directory_iterator()), 1);
  EXPECT_NE(SavedValue(), 111);  // the save outside is not loaded
}

TEST_F(SaveLinks, ASaveFolderOfAnotherLetterCaseIsReused) {
  fs::create_directories(Path("save"));
  GameVariables.SetNumber(kSavedId, 333);
  ASSERT_TRUE(Save(1));
  EXPECT_TRUE(fs::exists(Path("save/SaveData01.sav")));
  EXPECT_FALSE(fs::exists(Path("Save")));
  EXPECT_EQ(SavedValue(), 333);
}

}  // namespace
}  // namespace save_test
