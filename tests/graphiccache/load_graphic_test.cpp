// Loading into the graphic cache: divisions, handle lists, shared names,
// empty names, and the checked lookups.
#include "graphic_cache_fixture.h"
#include "gamedata/game_files_for_tests.h"

#include <algorithm>
#include <climits>

namespace graphic_cache_test {
namespace {

// The tests write PNGs whose pixel colours encode their position, load them with LoadGraphic, then
// check the global GraphicCache directly or through the id and handle lookups. A name maps to an
// id in load order, and the id indexes the column, row and handle lists. Element 0 of a handle
// list is the whole image, and the cells follow row by row. The fixture's counters show how often
// files were opened and how many images are alive. In the division table, an expected 0, 0 still
// means a successful load, with the whole image alone.
struct DivisionCase {
  const char* what;
  int width, height;
  // With sizesGiven 1, a and b are the pixel width and height of a cell; otherwise they are column
  // and row counts. For a 96 x 128 image, 32, 32, 1 and 3, 4, 0 both give 3 x 4 cells.
  int32_t a, b, sizesGiven;
  int32_t columns, rows;  // expected; 0, 0 for an entry without cells
};

const DivisionCase kDivisions[] = {
    {"cells of 32 x 32 pixels", 96, 128, 32, 32, 1, 3, 4},
    {"3 columns and 4 rows", 96, 128, 3, 4, 0, 3, 4},
    {"pixel sizes round the count down", 100, 64, 32, 32, 1, 3, 2},
    {"one cell covers the image", 40, 30, 1, 1, 0, 1, 1},
    {"any sizes flag but 1 means counts", 40, 30, 2, 3, 2, 2, 3},
    {"one cell per pixel", 40, 30, 40, 30, 0, 40, 30},
    {"cell width 0", 40, 30, 0, 8, 1, 0, 0},
    {"negative cell height", 40, 30, 8, -5, 1, 0, 0},
    {"cell wider than the image", 40, 30, 64, 8, 1, 0, 0},
    {"0 columns", 40, 30, 0, 2, 0, 0, 0},
    {"negative rows", 40, 30, 2, -1, 0, 0, 0},
    {"more columns than pixels", 40, 30, 41, 1, 0, 0, 0},
    {"more rows than pixels", 40, 30, 1, 31, 0, 0, 0},
    {"huge counts", 40, 30, INT_MAX, INT_MAX, 0, 0, 0},
    {"more cells than the cache cuts", 300, 300, 1, 1, 1, 0, 0},
};

TEST_F(GraphicCacheTest, DivisionsGiveTheirCellsRowByRow) {
  for (const DivisionCase& c : kDivisions) {
    SCOPED_TRACE(c.what);
    // All cases share one name, so without this clear the second case would get the first entry
    // back and its new file would not be read.
    ClearGraphicCache();
    const int before = NewImages();
    Image("sheet.png", c.width, c.height, 7);
    ASSERT_TRUE(LoadGraphic(c.a, c.b, c.sizesGiven, "sheet.png"));
    const int32_t id = FindGraphicId("sheet.png");
    ASSERT_EQ(id, 0);
    EXPECT_EQ(GetGraphicColumns(id), c.columns);
    EXPECT_EQ(GetGraphicRows(id), c.rows);
    // 3 x 4 cells make 13 handles; a case without cells makes 1.
    const int32_t count = 1 + c.columns * c.rows;
    ASSERT_EQ(GetGraphicHandleCount(id), count);
    EXPECT_EQ(NewImages() - before, count);
    EXPECT_EQ(Size(GetGraphicHandle(id, 0)), std::make_pair(c.width, c.height));
    // Also keeps the next line from dividing by zero.
    if (c.columns == 0) continue;
    // The cell size follows from the count, not from the requested pixels: 100 / 32 gives 3
    // columns, and 100 / 3 gives cells 33 pixels wide, so the second column starts at x = 33.
    const int cw = c.width / c.columns, ch = c.height / c.rows;
    for (int32_t r = 0; r < c.rows; ++r)
      for (int32_t col = 0; col < c.columns; ++col) {
        const int32_t handle = GetGraphicHandle(id, 1 + r * c.columns + col);
        ASSERT_EQ(Size(handle), std::make_pair(cw, ch)) << "cell " << col << "," << r;
        // Green holds x and blue holds y, 8 bits each. The images that get cells are at most 128
        // pixels a side, so no two cut positions share a colour.
        ASSERT_EQ(FirstPixel(handle), PixelColour(col * cw, r * ch, 7)) << "cell " << col << "," << r;
      }
  }
  // A division that does not fit is not an error, so even the cases without cells report nothing.
  EXPECT_TRUE(Reports().empty());
}

TEST_F(GraphicCacheTest, ANameIsReadOnceAndKeepsItsFirstDivision) {
  Image("chara.png", 96, 128);
  ASSERT_TRUE(LoadGraphic(32, 32, 1, "chara.png"));
  EXPECT_EQ(Opens(), 1);
  EXPECT_EQ(CountOpenGameFiles(), 0);
  const std::vector<int32_t> first = Handles("chara.png");
  ASSERT_EQ(first.size(), 13u);

  // Another division, and even the file gone: the entry answers as it was.
  std::filesystem::remove(Path("chara.png"));
  EXPECT_TRUE(LoadGraphic(2, 2, 0, "chara.png"));
  EXPECT_TRUE(LoadGraphic(1, 1, 0, "chara.png"));
  EXPECT_EQ(Opens(), 1);
  EXPECT_EQ(Handles("chara.png"), first);
  EXPECT_EQ(GetGraphicColumns(0), 3);
  EXPECT_EQ(GetGraphicRows(0), 4);
  EXPECT_EQ(GraphicCache.indexByName.size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

// The names are loaded against their byte order, so ids 0 and 1 cannot come from sorting.
TEST_F(GraphicCacheTest, EntriesAreAppendedInLoadOrder) {
  Image("b.png", 8, 8);
  Image("a.png", 16, 8);
  ASSERT_TRUE(LoadGraphic(1, 1, 0, "b.png"));
  ASSERT_TRUE(LoadGraphic(2, 1, 0, "a.png"));
  EXPECT_EQ(FindGraphicId("b.png"), 0);
  EXPECT_EQ(FindGraphicId("a.png"), 1);
  // A 1 x 1 entry holds the whole image twice: as itself and as its one cell.
  EXPECT_EQ(GetGraphicHandleCount(0), 2);
  EXPECT_EQ(Size(GetGraphicHandle(0, 1)), std::make_pair(8, 8));
  EXPECT_EQ(GetGraphicHandleCount(1), 3);
  EXPECT_EQ(GraphicCache.cellColumns, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(GraphicCache.cellRows, (std::vector<int32_t>{1, 1}));
}

TEST_F(GraphicCacheTest, NamesAreByteExactKeys) {
  Image("Hero.png", 8, 8);
  ASSERT_TRUE(LoadGraphic(1, 1, 0, "Hero.png"));
  // The file layer finds the file in any letter case, but the cache keeps
  // each spelling as a name of its own; looking a name up never adds it.
  EXPECT_EQ(FindGraphicId("hero.png"), -1);
  EXPECT_EQ(GraphicCache.indexByName.size(), 1u);
  ASSERT_TRUE(LoadGraphic(1, 1, 0, "hero.png"));
  EXPECT_FALSE(LoadGraphic(1, 1, 0, "Hero.png ")) << "a trailing blank names another file";
  EXPECT_EQ(FindGraphicId("Hero.png"), 0);
  EXPECT_EQ(FindGraphicId("hero.png"), 1);
  EXPECT_EQ(FindGraphicId("Hero.png "), -1);
  EXPECT_NE(GetGraphicHandle(0, 0), GetGraphicHandle(1, 0));
  // The two spellings open the same file once each, and the name with the blank counts too,
  // because the counter rises before the open is tried.
  EXPECT_EQ(Opens(), 3);
  ASSERT_EQ(Reports().size(), 1u);
}

TEST_F(GraphicCacheTest, AnEmptyNameLoadsNothing) {
  EXPECT_TRUE(LoadGraphic(32, 32, 1, ""));
  EXPECT_TRUE(GraphicCache.indexByName.empty());
  EXPECT_TRUE(GraphicCache.handleLists.empty());
  std::vector<int32_t> cells = {5, 6};
  // An empty name gives -1 here but true from LoadGraphic, and the caller's list is left
  // untouched.
  EXPECT_EQ(LoadDividedGraphic(3, 3, &cells, false, ""), -1);
  EXPECT_EQ(cells, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Opens(), 0);
  EXPECT_EQ(NewImages(), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(GraphicCacheTest, ClearingDeletesEveryImageAndEmptiesTheTable) {
  Image("a.png", 32, 32);
  Image("b.png", 16, 16);
  ASSERT_TRUE(LoadGraphic(2, 2, 0, "a.png"));
  ASSERT_TRUE(LoadGraphic(8, 8, 1, "b.png"));
  const std::vector<int32_t> old = Handles("b.png");
  // Each file gives the whole image and 2 x 2 cells: a.png by counts, b.png by size, as 16 / 8 =
  // 2.
  EXPECT_EQ(NewImages(), 5 + 5);

  EXPECT_TRUE(ClearGraphicCache());
  EXPECT_EQ(NewImages(), 0);
  EXPECT_TRUE(GraphicCache.indexByName.empty());
  EXPECT_TRUE(GraphicCache.cellColumns.empty());
  EXPECT_TRUE(GraphicCache.cellRows.empty());
  EXPECT_TRUE(GraphicCache.handleLists.empty());
  // Ids handed out before read as nothing.
  EXPECT_EQ(GetGraphicHandle(1, 0), -1);
  EXPECT_EQ(GetGraphicHandleCount(1), 0);
  EXPECT_EQ(GetGraphicColumns(1), 0);
  EXPECT_EQ(GetGraphicRows(0), 0);

  // The next load reads the file again into new handles, from id 0.
  ASSERT_TRUE(LoadGraphic(8, 8, 1, "b.png"));
  EXPECT_EQ(FindGraphicId("b.png"), 0);
  EXPECT_EQ(Opens(), 3);
  for (const int32_t h : Handles("b.png")) EXPECT_EQ(std::count(old.begin(), old.end(), h), 0);
}

TEST_F(GraphicCacheTest, LookupsStayInsideTheTable) {
  Image("a.png", 16, 16);
  ASSERT_TRUE(LoadGraphic(2, 2, 0, "a.png"));
  EXPECT_EQ(FindGraphicId("missing.png"), -1);
  EXPECT_EQ(FindGraphicId(""), -1);
  // Element 4 is the last one: the whole image is 0 and the four cells are 1 to 4.
  EXPECT_GT(GetGraphicHandle(0, 4), 0);
  for (const auto& [id, element] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 5}, {0, -1}, {0, INT_MAX}, {1, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 1}})
    EXPECT_EQ(GetGraphicHandle(id, element), -1) << id << ", " << element;
  EXPECT_EQ(GetGraphicHandleCount(-1), 0);
  EXPECT_EQ(GetGraphicColumns(7), 0);
  EXPECT_TRUE(GraphicCache.indexByName.count("missing.png") == 0);
}

TEST_F(GraphicCacheTest, ImagesAreReadThroughTheGameFileLayer) {
  // Windows separators and another letter case reach the file.
  Image("CharaChip/Hero.png", 24, 32);
  ASSERT_TRUE(LoadGraphic(3, 4, 0, "charachip\\hero.PNG"));
  // The lookup needs the spelling used for the load, since the file layer's path matching does not
  // change the key.
  EXPECT_EQ(GetGraphicHandleCount(FindGraphicId("charachip\\hero.PNG")), 13);
  EXPECT_EQ(CountOpenGameFiles(), 0);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace graphic_cache_test
