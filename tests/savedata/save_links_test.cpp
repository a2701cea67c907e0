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

void WriteTextAt(const fs::path& file, const std::string& text) {
  WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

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

// Whatever holds the save's place, a save never writes outside the game
// folder, never leaves a temporary file, and says whether it was written.
TEST_F(SaveLinks, OddSavePlacesAreRefusedOrReplacedWithoutHarm) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& game, const fs::path& outside);
    bool written;
  };
  const Case cases[] = {
      {"save folder is a file", [](const fs::path& g, const fs::path&) { WriteTextAt(g / "Save", "x"); }, false},
      {"save folder is a dangling link",
       [](const fs::path& g, const fs::path&) { fs::create_directory_symlink("nowhere", g / "Save"); }, false},
      {"save folder is a dangling link outside",
       [](const fs::path& g, const fs::path& o) { fs::create_directory_symlink(o / "none", g / "Save"); }, false},
      {"save file is a link to a file outside",
       [](const fs::path& g, const fs::path& o) {
         fs::create_directories(g / "Save");
         fs::create_symlink(o / "victim.sav", g / "Save" / "SaveData01.sav");
       },
       false},
      {"save file is a folder",
       [](const fs::path& g, const fs::path&) { fs::create_directories(g / "Save" / "SaveData01.sav"); }, false},
      // A link that stays inside is replaced by the save; what it led to stays.
      {"save file is a link inside",
       [](const fs::path& g, const fs::path&) {
         fs::create_directories(g / "Save");
         WriteTextAt(g / "kept.sav", "kept");
         fs::create_symlink("../kept.sav", g / "Save" / "SaveData01.sav");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("Save"));
    fs::remove_all(Path("kept.sav"));
    fs::remove_all(outside_.path() / "none");
    WriteTextAt(outside_.path() / "victim.sav", "victim");
    c.make(here_.folder().path(), outside_.path());
    Reports().clear();
    GameVariables.SetNumber(kSavedId, 444);
    EXPECT_EQ(Save(1), c.written);
    EXPECT_EQ(Reports().size(), c.written ? 0u : 1u);
    EXPECT_EQ(ReadFileText(outside_.path() / "victim.sav"), "victim");
    EXPECT_FALSE(fs::exists(outside_.path() / "none"));
    if (fs::exists(Path("kept.sav"))) {
      EXPECT_EQ(ReadFileText(Path("kept.sav")), "kept");
    }
    if (fs::is_directory(Path("Save"))) {
      for (const auto& e : fs::directory_iterator(Path("Save"))) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
      }
    }
    EXPECT_EQ(SavedValue(), c.written ? 444 : 0);
  }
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
