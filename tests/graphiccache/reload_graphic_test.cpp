// Reloading the cache after a lost device (same handles) or a window-mode
// change (new handles), and a file that went missing in between.
#include "graphic_cache_fixture.h"
#include "gamedata/game_files_for_tests.h"

#include <algorithm>

namespace graphic_cache_test {
namespace {

class ReloadGraphicTest : public GraphicCacheTest {
 protected:
  // a.png, b.png and c.png, 2 x 2 cells each, colour seed 1.
  void LoadThree() {
    for (const char* name : {"c.png", "a.png", "b.png"}) {
      Image(name, 16, 16, 1);
      ASSERT_TRUE(LoadGraphic(2, 2, 0, name));
    }
  }
  // Every file rewritten with colour seed 2.
  void Rewrite() {
    for (const char* name : {"a.png", "b.png", "c.png"})
      if (std::filesystem::exists(Path(name))) Image(name, 16, 16, 2);
  }
  // The seed every handle of the name shows (its first pixel's red), or -1
  // when the handles disagree or one is dead.
  int Seed(const std::string& name) {
    int seed = -2;
    const std::vector<int32_t> handles = Handles(name);
    for (size_t k = 0; k < handles.size(); ++k) {
      const KitSurface* s = FindImageSurface(handles[k]);
      if (!s) return -1;
      const int cellSeed = static_cast<int>((s->Row(0)[0] >> 16) & 0xFF);
      if (seed != -2 && cellSeed != seed) return -1;
      seed = cellSeed;
    }
    return seed;
  }
};

TEST_F(ReloadGraphicTest, WithoutRebuildEveryHandleStaysAndShowsTheNewFile) {
  LoadThree();
  const auto before = GraphicCache;
  const int images = NewImages();
  Rewrite();
  EXPECT_TRUE(ReLoadGraphic(false));
  EXPECT_EQ(GraphicCache.handleLists, before.handleLists);
  EXPECT_EQ(GraphicCache.indexByName, before.indexByName);
  EXPECT_EQ(NewImages(), images);
  for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_EQ(Seed(name), 2) << name;
  // The cells are still cut where they were.
  EXPECT_EQ(FirstPixel(GetGraphicHandle(0, 4)), PixelColour(8, 8, 2));
  EXPECT_EQ(CountOpenGameFiles(), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ReloadGraphicTest, WithRebuildEveryHandleIsNew) {
  LoadThree();
  const auto before = GraphicCache;
  const int images = NewImages();
  Rewrite();
  EXPECT_TRUE(ReLoadGraphic(true));
  EXPECT_EQ(GraphicCache.indexByName, before.indexByName);
  EXPECT_EQ(GraphicCache.cellColumns, before.cellColumns);
  EXPECT_EQ(GraphicCache.cellRows, before.cellRows);
  EXPECT_EQ(NewImages(), images) << "the old handles are deleted";
  for (size_t id = 0; id < before.handleLists.size(); ++id) {
    ASSERT_EQ(GraphicCache.handleLists[id].size(), 5u);
    for (const int32_t old : before.handleLists[id]) {
      EXPECT_EQ(FindImageSurface(old), nullptr);
      EXPECT_EQ(std::count(GraphicCache.handleLists[id].begin(), GraphicCache.handleLists[id].end(), old), 0);
    }
  }
  for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_EQ(Seed(name), 2) << name;
  EXPECT_EQ(FirstPixel(GetGraphicHandle(1, 3)), PixelColour(0, 8, 2));
  EXPECT_TRUE(Reports().empty());
}

// Names are reloaded in byte order (a, b, c), whatever order they were loaded
// in; the first missing file stops the reload.
TEST_F(ReloadGraphicTest, AMissingFileStopsTheReload) {
  for (const bool rebuild : {false, true}) {
    SCOPED_TRACE(rebuild ? "rebuild" : "in place");
    ClearGraphicCache();
    Reports().clear();
    LoadThree();
    const auto before = GraphicCache;
    std::filesystem::remove(Path("b.png"));
    Rewrite();
    EXPECT_FALSE(ReLoadGraphic(rebuild));
    EXPECT_EQ(Seed("a.png"), 2);
    EXPECT_EQ(Seed("b.png"), 1);
    EXPECT_EQ(Seed("c.png"), 1);
    EXPECT_EQ(Handles("a.png") != before.handleLists[1], rebuild);
    EXPECT_EQ(Handles("b.png"), before.handleLists[2]);
    EXPECT_EQ(Handles("c.png"), before.handleLists[0]);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1, FormatLongReportLine(TranslateText("■ReLoadGraphic error:ファイル %s が見つかりません\n%s"),
                                                       (BasePath + "b.png").c_str(), "b.png"));
    EXPECT_EQ(CountOpenGameFiles(), 0);
  }
}

TEST_F(ReloadGraphicTest, AFileThatChangedSizeKeepsTheEntry) {
  Image("sheet.png", 32, 32, 1);
  ASSERT_TRUE(LoadGraphic(4, 4, 0, "sheet.png"));
  const std::vector<int32_t> handles = Handles("sheet.png");

  // In place, a smaller file: the same handles, the cells clipped to it.
  Image("sheet.png", 12, 12, 2);
  EXPECT_TRUE(ReLoadGraphic(false));
  EXPECT_EQ(Handles("sheet.png"), handles);
  EXPECT_EQ(Size(handles[0]), std::make_pair(12, 12));
  EXPECT_EQ(Size(handles[2]), std::make_pair(4, 8));
  EXPECT_EQ(FirstPixel(handles[2]), PixelColour(8, 0, 2));

  // Rebuilt from a file too small for the division: the image without cells.
  Image("sheet.png", 3, 3, 3);
  EXPECT_TRUE(ReLoadGraphic(true));
  EXPECT_EQ(GetGraphicHandleCount(0), 1);
  EXPECT_EQ(Size(GetGraphicHandle(0, 0)), std::make_pair(3, 3));
  EXPECT_EQ(GetGraphicHandle(0, 1), -1);
  EXPECT_EQ(NewImages(), 1);

  // Rebuilt from a file large enough again: the stored division cuts it.
  Image("sheet.png", 8, 8, 4);
  EXPECT_TRUE(ReLoadGraphic(true));
  EXPECT_EQ(GetGraphicHandleCount(0), 17);
  EXPECT_EQ(Size(GetGraphicHandle(0, 16)), std::make_pair(2, 2));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ReloadGraphicTest, AFileThatNoLongerDecodesIsNotReported) {
  Image("sheet.png", 16, 16, 1);
  ASSERT_TRUE(LoadGraphic(2, 2, 0, "sheet.png"));
  const std::vector<int32_t> handles = Handles("sheet.png");
  Bytes("sheet.png", "not an image");

  // In place the old pixels stay.
  EXPECT_TRUE(ReLoadGraphic(false));
  EXPECT_EQ(Handles("sheet.png"), handles);
  EXPECT_EQ(Seed("sheet.png"), 1);

  // Rebuilt, the entry holds no image; it draws nothing and reloads later.
  EXPECT_TRUE(ReLoadGraphic(true));
  EXPECT_EQ(Handles("sheet.png"), std::vector<int32_t>{-1});
  EXPECT_EQ(NewImages(), 0);
  EXPECT_TRUE(ReLoadGraphic(false));
  Image("sheet.png", 16, 16, 5);
  EXPECT_TRUE(ReLoadGraphic(true));
  EXPECT_EQ(GetGraphicHandleCount(0), 5);
  EXPECT_EQ(Seed("sheet.png"), 5);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(ClearGraphicCache());
  EXPECT_EQ(NewImages(), 0);
}

TEST_F(ReloadGraphicTest, AnEmptyCacheReloadsNothing) {
  EXPECT_TRUE(ReLoadGraphic(false));
  EXPECT_TRUE(ReLoadGraphic(true));
  EXPECT_EQ(Opens(), 0);
}

}  // namespace
}  // namespace graphic_cache_test
