// Icons: the list file (also from the middle of a line set without a final
// line feed), the folder search and its name rules, reloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/game_files.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/font_table.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

// Loads icons from a temporary game folder and checks which numbers and sizes end up in
// GameFontTable. Tests write PNGs under Data/BasicData, optionally add a list file, call
// LoadIconGraphics and read the handles and sizes back. Each icon gets its own width and height
// where it matters which file was taken. The list parser is tested directly, without kit or
// folder.
class IconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    SetGameFolder(game_.str());
    BasePath = game_.str() + "/Data/";
  }
  void TearDown() override { ResetProgramState(); }

  // A w x h PNG under Data/BasicData.
  void Icon(const std::string& name, int w, int h) {
    KitSurface s = MakeSurface(w, h, true);
    ASSERT_FALSE(s.Empty());
    const std::filesystem::path file = game_.path() / "Data" / "BasicData" / name;
    std::filesystem::create_directories(file.parent_path());
    std::string why;
    // A failed ASSERT leaves this helper only; the test goes on and then misses the icon in its
    // own checks.
    ASSERT_TRUE(WriteSurfacePng(s, file.string(), 1, &why)) << why;
  }
  // The index in iconHandles is the icon's number, so the result is ascending whatever the order
  // of loading.
  static std::vector<int> Loaded() {
    std::vector<int> numbers;
    for (size_t n = 0; n < GameFontTable.iconHandles.size(); ++n)
      if (GameFontTable.iconHandles[n] > 0) numbers.push_back(static_cast<int>(n));
    return numbers;
  }

  TempCurrentFolder here_;
  TempFolder game_;
};

struct LineCase {
  const char* text;
  std::vector<int> numbers;
  std::vector<std::string> files;
};

// The number is read from the fifth character on, whatever the first four are: " 42x.png" gives 42
// and "-7" gives -7. The file keeps the whole line behind the folder name, without its line end.
TEST(IconList, LinesAndNumbers) {
  const LineCase cases[] = {
      {"icon0003.png\r\nicon0012.png\n", {3, 12}, {"BasicData\\icon0003.png", "BasicData\\icon0012.png"}},
      {"icon0003.png\nicon0500.png", {3, 500}, {"BasicData\\icon0003.png", "BasicData\\icon0500.png"}},
      {"abcd 42x.png", {42}, {"BasicData\\abcd 42x.png"}},
      {"abcd-7", {-7}, {"BasicData\\abcd-7"}},
      {"abc", {0}, {"BasicData\\abc"}},  // shorter than the number's place
      {"abcd12", {12}, {"BasicData\\abcd12"}},
      {"", {}, {}},
  };
  for (const LineCase& c : cases) {
    std::vector<int> numbers;
    std::vector<std::string> files;
    for (const IconFileEntry& e : ParseIconList(c.text)) numbers.push_back(e.number), files.push_back(e.file);
    EXPECT_EQ(numbers, c.numbers) << c.text;
    EXPECT_EQ(files, c.files) << c.text;
  }
}

TEST_F(IconTest, FolderSearchKeepsThreeDigitNamesAndFourDigitNamesFromAThousand) {
  Icon("icon500.png", 4, 6);
  // Also number 500, but a four-digit name below 1000 is passed over; the 4 x 6 size checked below
  // belongs to icon500.png.
  Icon("icon0500.png", 8, 8);
  Icon("icon1500.png", 5, 5);
  Icon("ICON007.PNG", 3, 2);
  Icon("icon12.png", 2, 2);   // too short a name
  Icon("icon00012.png", 2, 2);  // too long
  LoadIconGraphics();
  EXPECT_EQ(Loaded(), (std::vector<int>{7, 500, 1500}));
  EXPECT_EQ(GameFontTable.IconWidth(500), 4);
  EXPECT_EQ(GameFontTable.IconHeight(500), 6);
  EXPECT_EQ(GameFontTable.IconWidth(7), 3);
  // The table has its full length although the highest icon here is 1500.
  EXPECT_EQ(GameFontTable.iconWidths.size(), 10000u);
  // A reload deletes the old images and loads them again.
  const int before = CountLiveImages();
  LoadIconGraphics();
  // Had the old images stayed alive, the count would be three higher.
  EXPECT_EQ(CountLiveImages(), before);
  EXPECT_EQ(Loaded(), (std::vector<int>{7, 500, 1500}));
}

TEST_F(IconTest, TheListFileWinsOverTheFolderAndMissingFilesAreSkipped) {
  Icon("icon0001.png", 4, 4);
  Icon("icon0002.png", 6, 2);
  // Present in the folder but not in the list: its absence from the result shows that the folder
  // was not searched.
  Icon("icon500.png", 4, 6);
  // The last line has no line end.
  BuildGameFolder({{"defaults", false},
                   {"files", {{{"path", "Data/BasicData/EncodedIconList.xxxxx"}, {"format", "icon_list"},
                               {"lines", {"icon0001.png", "icon0009.png", "icon0002.png"}},
                               {"final_line_end", false}}}}},
                  game_.path());
  LoadIconGraphics();
  EXPECT_EQ(Loaded(), (std::vector<int>{1, 2}));
  // Icon 2 stands on the last line, so its width shows that a line without an end is read whole.
  EXPECT_EQ(GameFontTable.IconWidth(2), 6);
  // Number 9 is listed but has no file; it gives 0, as do a negative number and one past the
  // table's 10000 entries.
  EXPECT_EQ(GameFontTable.IconHandle(9), 0);
  EXPECT_EQ(GameFontTable.IconHandle(-1), 0);
  EXPECT_EQ(GameFontTable.IconHandle(20000), 0);
}

}  // namespace
