// Every report of the graphic cache, word for word in Japanese, with the flag
// that writes pending saves first; a failed load leaves no entry and reports
// again next time.
#include "graphic_cache_fixture.h"
#include "gamedata/game_files_for_tests.h"

namespace graphic_cache_test {
namespace {

// Each test makes LoadGraphic, LoadDividedGraphic or ReLoadGraphic fail and compares the recorded
// report with its full text. ExpectOneReport requires exactly one report, checks it and clears the
// record, so it can be called again after the next failure. ExpectNoEntry then checks that the
// failures left no name, handle list, live image or open file behind. The message language is a
// global: the setup selects Japanese with 0, and the English test switches it to 1.
class GraphicCacheReportTest : public GraphicCacheTest {
 protected:
  void SetUp() override {
    GraphicCacheTest::SetUp();
    MessageLanguage = 0;
  }
  void ExpectOneReport(const std::string& l1, const std::string& l2, const std::string& l3) {
    // A failed ASSERT leaves this helper before Reports()[0] is read from an empty list, but the
    // calling test goes on.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].flush, 1);
    EXPECT_EQ(Reports()[0].line1, l1);
    EXPECT_EQ(Reports()[0].line2, l2);
    EXPECT_EQ(Reports()[0].line3, l3);
    Reports().clear();
  }
  void ExpectNoEntry() {
    EXPECT_TRUE(GraphicCache.indexByName.empty());
    EXPECT_TRUE(GraphicCache.handleLists.empty());
    EXPECT_EQ(NewImages(), 0);
    EXPECT_EQ(CountOpenGameFiles(), 0);
  }
};

TEST_F(GraphicCacheReportTest, AMissingFile) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(LoadGraphic(32, 32, 1, "CharaChip/nobody.png"));
    ExpectOneReport("■LoadGraphic error:以下のファイルが見つかりません",
                    "■エラー:「" + BasePath + "CharaChip/nobody.png」が見つかりません\n",
                    "ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります");
  }
  ExpectNoEntry();
  // One open per attempt shows that a failure is not remembered and the file is looked for again.
  EXPECT_EQ(Opens(), 2);
}

TEST_F(GraphicCacheReportTest, ANameThatLeavesTheGameFolderReadsAsMissing) {
  // A real image beside the game folder, reached only by climbing out of it.
  TempFolder beside;
  const std::string outside = beside.path().filename().string();
  Image("../ok.png", 8, 8);  // inside the game folder, one level up from the data folder
  KitSurface s = MakeSurface(8, 8, true, 0xFF102030u);
  std::string why;
  ASSERT_TRUE(WriteSurfacePng(s, beside / "x.png", 1, &why)) << why;

  EXPECT_TRUE(LoadGraphic(1, 1, 0, "../ok.png"));
  EXPECT_TRUE(Reports().empty());
  // Drops the entry of ok.png, which loaded properly, so that ExpectNoEntry can hold at the end.
  ClearGraphicCache();
  // From the data folder, the first step up reaches the game folder and the second leaves it. Both
  // separator styles are tried because the file layer accepts both.
  for (const std::string& name : {"../../" + outside + "/x.png", "..\\..\\" + outside + "\\x.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadGraphic(1, 1, 0, name));
    ExpectOneReport("■LoadGraphic error:以下のファイルが見つかりません",
                    "■エラー:「" + BasePath + name + "」が見つかりません\n",
                    "ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります");
    EXPECT_EQ(LoadDividedGraphic(1, 1, nullptr, false, name), -1);
    ExpectOneReport("■ファイル " + BasePath + name + " (分割 1,1)が見つかりません\n", "ファイル読み込みエラー", "");
  }
  ExpectNoEntry();
}

TEST_F(GraphicCacheReportTest, AFileThatIsNoImage) {
  // The first four bytes match the PNG signature, but no image data follows, so the file opens and
  // then fails to decode.
  Bytes("broken.png", "\x89PNG but nothing after");
  Bytes("empty.bmp", "");
  for (const char* name : {"broken.png", "empty.bmp"}) {
    SCOPED_TRACE(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(LoadGraphic(1, 1, 0, name));
      ExpectOneReport("【アクセスエラー】ファイルにアクセスできませんでした。 ",
                      "ファイルの読み取り権限（ls -l で見られます）と、ファイルが壊れていないかを確認してください。", name);
    }
  }
  ExpectNoEntry();
}

TEST_F(GraphicCacheReportTest, AMovieFile) {
  for (const char* name : {"Movie/intro.mp4", "a.OGV", "b.Mpg", "c.avi"}) {
    SCOPED_TRACE(name);
    // The content is the same for all four names, so it is the extension, in any letter case, that
    // marks a movie.
    Bytes(name, "RIFF....AVI LIST");
    EXPECT_FALSE(LoadGraphic(1, 1, 0, name));
    ExpectOneReport("■LoadGraphic error:動画ファイルは読み込めません", name, "");
  }
  // A name that only looks like one ends otherwise.
  Bytes("mp4", "x");
  // Without a dot there is no extension, so the load goes on to decoding and fails there instead.
  EXPECT_FALSE(LoadGraphic(1, 1, 0, "mp4"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line1, "【アクセスエラー】ファイルにアクセスできませんでした。 ");
  Reports().clear();
  ExpectNoEntry();
}

TEST_F(GraphicCacheReportTest, DividedLoads) {
  EXPECT_EQ(LoadDividedGraphic(3, 4, nullptr, false, "SystemFile/cursor.png"), -1);
  ExpectOneReport("■ファイル " + BasePath + "SystemFile/cursor.png (分割 3,4)が見つかりません\n",
                  "ファイル読み込みエラー", "");
  // With the fourth argument true, a missing file is not reported, though the result is still -1.
  EXPECT_EQ(LoadDividedGraphic(3, 4, nullptr, true, "SystemFile/cursor.png"), -1);
  EXPECT_TRUE(Reports().empty());

  Bytes("SystemFile/frame.png", "no image");
  std::vector<int32_t> cells = {9};
  for (const int testPlay : {0, 1}) {
    TestPlayMode = testPlay;
    // The same flag does not silence a file that exists but cannot be decoded; that is reported
    // with test play off and on.
    EXPECT_EQ(LoadDividedGraphic(3, 3, &cells, true, "SystemFile/frame.png"), -1);
    ExpectOneReport("【ERROR】 ファイル[ SystemFile/frame.png ]が正常に読み込めませんでした。", "", ErrorLocation());
  }
  EXPECT_EQ(cells, std::vector<int32_t>{9});
  ExpectNoEntry();
}

TEST_F(GraphicCacheReportTest, AMissingFileDuringAReload) {
  Image("Panorama/sky.png", 8, 8);
  ASSERT_TRUE(LoadGraphic(1, 1, 0, "Panorama/sky.png"));
  std::filesystem::remove(Path("Panorama/sky.png"));
  EXPECT_FALSE(ReLoadGraphic(false));
  // The first line carries the file twice: the full path, then the name as it was loaded.
  ExpectOneReport("■ReLoadGraphic error:ファイル " + BasePath + "Panorama/sky.png が見つかりません\nPanorama/sky.png",
                  "ファイル読み込みエラー", "");
}

TEST_F(GraphicCacheReportTest, EnglishTexts) {
  MessageLanguage = 1;
  EXPECT_FALSE(LoadGraphic(1, 1, 0, "gone.png"));
  ExpectOneReport("LoadGraphic ERROR: Cannot find the following files", "ERROR: Cannot find [" + BasePath + "gone.png]\n",
                  "File Read Error *Continuing play can result in shutdown errors");
}

}  // namespace
}  // namespace graphic_cache_test
