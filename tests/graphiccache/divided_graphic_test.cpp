// Uncached loads for the windows and icons: the caller's cell list, both read
// paths, and nothing kept by the cache.
#include "graphic_cache_fixture.h"
#include "gamedata/game_files_for_tests.h"

namespace graphic_cache_test {
namespace {

// Loads a 12 x 12 image through LoadDividedGraphic for a table of grids, under both values of
// TestPlayMode, and checks the caller's list, the number of new images and the last cell. Each
// round deletes what it made, so the image count must return to where it began. A second test
// shows that repeated loads share nothing with each other or with the cache.
struct DividedCase {
  const char* what;
  int32_t columns, rows;
  bool withList;
  size_t listSize;  // afterwards; the list starts as {-7}
};

// With 13 rows a cell would be 12 / 13 = 0 pixels high, so no cells are expected.
const DividedCase kDivided[] = {
    {"1 x 1 leaves the list", 1, 1, true, 1},
    {"3 x 3 fills it with the image and 9 cells", 3, 3, true, 10},
    {"one column of 4 rows", 1, 4, true, 5},
    {"without a list only the image", 3, 3, false, 1},
    {"0 columns: the image without cells", 0, 4, true, 1},
    {"more rows than pixels: the image without cells", 2, 13, true, 1},
    {"negative columns with one row leaves the list", -3, 1, true, 1},
};

TEST_F(GraphicCacheTest, DividedLoadsFillTheCallersList) {
  Image("SystemFile/cursor.png", 12, 12, 3);
  for (const int testPlay : {0, 1}) {
    TestPlayMode = testPlay;
    for (const DividedCase& c : kDivided) {
      SCOPED_TRACE(std::string(c.what) + (testPlay ? ", test play" : ""));
      std::vector<int32_t> cells = {-7};
      const int before = NewImages();
      const int32_t image = LoadDividedGraphic(c.columns, c.rows, c.withList ? &cells : nullptr, false,
                                               "SystemFile/cursor.png");
      ASSERT_GT(image, 0);
      EXPECT_EQ(Size(image), std::make_pair(12, 12));
      EXPECT_EQ(cells.size(), c.listSize);
      // One dimension above 1 is enough: 0 x 4 replaces the -7 with the image, while -3 x 1 leaves
      // it.
      const bool filled = c.withList && (c.columns > 1 || c.rows > 1);
      EXPECT_EQ(cells[0], filled ? image : -7);
      // The list holds the image and its cells, so 3 x 3 makes 10 images.
      EXPECT_EQ(NewImages() - before, filled ? static_cast<int>(c.listSize) : 1);
      // The size check also keeps the case of 0 columns away from the division below.
      if (filled && c.listSize > 1) {
        const int cw = 12 / c.columns, ch = 12 / c.rows;
        EXPECT_EQ(Size(cells.back()), std::make_pair(cw, ch));
        // For 3 x 3 the last cell starts at pixel (8, 8), for 1 x 4 at (0, 9).
        EXPECT_EQ(FirstPixel(cells.back()), PixelColour((c.columns - 1) * cw, (c.rows - 1) * ch, 3));
      }
      // The caller owns the handles.
      DeleteImage(image);
      // Starts at 1 because cells[0] is the image deleted just above.
      for (size_t k = 1; filled && k < cells.size(); ++k) DeleteImage(cells[k]);
      EXPECT_EQ(NewImages(), before);
    }
  }
  EXPECT_TRUE(GraphicCache.indexByName.empty());
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

TEST_F(GraphicCacheTest, EveryDividedLoadMakesNewImages) {
  Image("icon.png", 4, 4);
  const int32_t first = LoadDividedGraphic(1, 1, nullptr, false, "icon.png");
  const int32_t second = LoadDividedGraphic(1, 1, nullptr, false, "icon.png");
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(FindGraphicId("icon.png"), -1);
  // The cache's own load of the same file is separate from both.
  ASSERT_TRUE(LoadGraphic(1, 1, 0, "icon.png"));
  EXPECT_NE(GetGraphicHandle(0, 0), first);
  ClearGraphicCache();
  // Clearing the cache must leave both uncached images alive.
  EXPECT_NE(FindImageSurface(first), nullptr);
  EXPECT_NE(FindImageSurface(second), nullptr);
}

}  // namespace
}  // namespace graphic_cache_test
