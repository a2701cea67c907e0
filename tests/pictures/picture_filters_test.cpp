// Picture filters: each Effect filter kind against the kit's own filter on a
// fresh copy of the same image, the private filter copy (hardware, software
// and capture paths), short rows, pictures that take no filters, removal,
// copies of filtered pictures and captures cut again.
#include <filesystem>

#include "picture_fixture.h"
#include "presentation/picture_effects.h"
#include "shellstate/game_ini.h"
#include "support/image_pixels.h"

namespace picture_test {
namespace {

constexpr int kW = 24, kH = 12;

class FilterTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // Every pixel its own opaque colour, so a filter shows in every channel.
    KitSurface s = MakeSurface(kW, kH, true);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        s.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 10) << 16 | static_cast<uint32_t>(y * 20) << 8 |
                      static_cast<uint32_t>(255 - x * 5 - y * 3);
    WriteImage("pix.png", s);
  }
  // Shows "pix.png" in two columns.
  static Game_Picture Shown() {
    Game_Picture p;
    Show{.columns = 2, .rows = 1, .name = "pix.png"}.On(p);
    return p;
  }
  // The file loaded afresh and run through one kit filter.
  int Expected(int kind, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    const int image = LoadImageFile((BasePath + "pix.png").c_str(), 0);
    EXPECT_EQ(ApplyImageFilter(image, kind, a, b, c, d, e), 0);
    return image;
  }
  static const PictureFileEntry& Cached() { return PictureFileEntries().front(); }
};

struct FilterCase {
  std::vector<int32_t> command;  // kind, p1, p2, p3, frames
  std::vector<int> kit;          // filter number and values
};

TEST_F(FilterTest, EachFilterKindRunsTheKitFilterOnAPrivateCopy) {
  const FilterCase cases[] = {
      {{21, 270, 10, -20, 0}, {5, 0, -90, 10, -20}},  // relative hue 270 is -90
      {{21, 30, 0, 0, 0}, {5, 0, 30, 0, 0}},
      {{21, -270, 0, 0, 0}, {5, 0, -270, 0, 0}},       // remainders keep the dividend's sign
      {{22, 120, 50, -30, 0}, {5, 1, 120, 50, -30}},
      {{23, 5, 0, 0, 0}, {1, 8, 300}},
      {{23, 9, 0, 0, 0}, {1, 16, 900}},
      {{23, 20, 0, 0, 0}, {1, 32, 3360}},
      {{23, -4, 0, 0, 0}, {1, 8, 0}},
      {{24, 0, 0, 0, 0}, {6}},
      {{26, -5, 300, 200, 100}, {7, 0, 255, 100, 200, 100}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command[0] << " " << c.command[1]);
    ReleaseAllPictureFiles();
    Game_Picture p = Shown();
    const int cachedImage = Cached().image;
    const std::vector<int32_t> cachedPatterns = Cached().patterns;
    const std::vector<uint32_t> original = ImagePixels(cachedImage);
    p.StepEffect(c.command[0], c.command[1], c.command[2], c.command[3], c.command[4]);

    std::vector<int> k = c.kit;
    k.resize(6, 0);
    const int expected = Expected(k[0], k[1], k[2], k[3], k[4], k[5]);
    EXPECT_NE(p.handle, cachedImage);
    EXPECT_EQ(p.filterCopy, p.handle);
    EXPECT_EQ(p.handleBeforeFilter, cachedImage);
    EXPECT_EQ(p.patternsBeforeFilter, cachedPatterns);
    EXPECT_EQ(ImagePixels(p.handle), ImagePixels(expected));
    EXPECT_EQ(ImagePixels(cachedImage), original);  // the shared image is untouched
    ASSERT_EQ(p.patterns.size(), 2u);
    EXPECT_EQ(Size(p.patterns[1]), std::make_pair(kW / 2, kH));
    EXPECT_EQ(FindImageSurface(p.patterns[1])->Row(0)[0], FindImageSurface(expected)->Row(0)[kW / 2]);
    const std::vector<int32_t> row{c.command[0] - 21, c.command[1], c.command[2], c.command[3], c.command[4]};
    EXPECT_EQ(p.filterRows, std::vector<std::vector<int32_t>>{row});
  }
}

TEST_F(FilterTest, RowsAccumulateOnOneCopy) {
  Game_Picture p = Shown();
  const std::vector<uint32_t> original = ImagePixels(p.handle);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  const int32_t copy = p.handle;
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  EXPECT_EQ(p.handle, copy);
  EXPECT_EQ(ImagePixels(p.handle), original);
  EXPECT_EQ(p.filterRows.size(), 2u);
}

TEST_F(FilterTest, TheFramesOfAFilterRowAreDividedByTheFrameStep) {
  FramesPerTick = 2;
  Game_Picture p = Shown();
  p.StepEffect(PEFFECT_FILTER_LEVELS, 0, 255, 0, 255);
  ASSERT_EQ(p.filterRows.size(), 1u);
  EXPECT_EQ(p.filterRows[0][4], 127);
  EXPECT_EQ(ImagePixels(p.handle), ImagePixels(Expected(7, 0, 255, 100, 0, 127)));
}

// Saves may hold rows of any length: missing values read as 0, and a row
// without a kind applies nothing (and makes no copy).
TEST_F(FilterTest, ShortRowsReadMissingValuesAsZero) {
  Game_Picture p = Shown();
  const int32_t cached = p.handle;
  p.ApplyFilter({});
  EXPECT_EQ(p.handle, cached);
  EXPECT_EQ(p.filterCopy, -1);
  p.ApplyFilter({PFILTER_LEVELS, 10});
  EXPECT_EQ(ImagePixels(p.handle), ImagePixels(Expected(7, 10, 0, 100, 0, 0)));
  Game_Picture q = Shown();
  q.ApplyFilter({PFILTER_INVERT});
  EXPECT_EQ(ImagePixels(q.handle), ImagePixels(Expected(6)));
  Game_Picture r = Shown();
  r.ApplyFilter({PFILTER_NONE, 1, 2, 3, 4});  // a copy, unchanged
  EXPECT_NE(r.handle, cached);
  EXPECT_EQ(ImagePixels(r.handle), ImagePixels(cached));
}

// The filter copy keeps the image's transparency: clear and half-clear
// pixels come out of a filter that changes nothing exactly as they went in.
TEST_F(FilterTest, TheCopyKeepsTranslucentPixels) {
  KitSurface s = MakeSurface(4, 1, true);
  const uint32_t pixels[4] = {0x00000000u, 0x80FF0000u, 0xFF00FF00u, 0x4010A0F0u};
  for (int x = 0; x < 4; ++x) s.Row(0)[x] = pixels[x];
  WriteImage("clear.png", s);
  Game_Picture p;
  Show{.name = "clear.png"}.On(p);
  const std::vector<uint32_t> before = ImagePixels(p.handle);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  ASSERT_NE(p.filterCopy, -1);
  EXPECT_EQ(ImagePixels(p.handle)[1], 0x8000FFFFu);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  EXPECT_EQ(ImagePixels(p.handle), before);
}

TEST_F(FilterTest, StringsShapesAndMoviesTakeNoFilters) {
  Game_Picture text;
  text.ShowText(0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0, "abc");
  Game_Picture shape;
  Show{.columns = 40, .rows = 40, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "<SQUARE>"}.On(shape);
  Game_Picture movie = Shown();
  movie.movie = 1;
  for (Game_Picture* p : {&text, &shape, &movie}) {
    for (int32_t kind : {21, 22, 23, 24, 26}) p->StepEffect(kind, 5, 5, 5, 5);
    EXPECT_TRUE(p->filterRows.empty());
    EXPECT_EQ(p->filterCopy, -1);
  }
  // Rows kept by a save are not applied to a string or shape picture either.
  text.ApplyFilter({PFILTER_INVERT});
  shape.ApplyFilter({PFILTER_INVERT});
  EXPECT_EQ(text.filterCopy, -1);
  EXPECT_EQ(shape.filterCopy, -1);
}

TEST_F(FilterTest, AFrameIsCopiedInNineCellsAndKeepsItsSize) {
  Game_Picture p;
  Show{.columns = 90, .rows = 60, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "pix.png"}.On(p);
  ASSERT_TRUE(p.frameOrShape);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  EXPECT_EQ(p.patterns.size(), 9u);
  EXPECT_EQ(std::make_pair(p.columns, p.rows), std::make_pair(90, 60));
  EXPECT_EQ(Size(p.patterns[8]), std::make_pair(kW / 3, kH / 3));
}

TEST_F(FilterTest, ResetKeepsFiltersAndRemovalRestoresTheImage) {
  Game_Picture p = Shown();
  const int32_t cached = p.handle;
  const std::vector<int32_t> patterns = p.patterns;
  p.StepEffect(PEFFECT_FILTER_BLUR, 5, 0, 0, 0);
  const int32_t copy = p.handle;
  p.StepEffect(PEFFECT_RESET, 0, 0, 0, 0);
  EXPECT_EQ(p.handle, copy);
  EXPECT_EQ(p.filterRows.size(), 1u);
  p.StepEffect(PEFFECT_REMOVE_FILTERS, 0, 0, 0, 0);
  EXPECT_EQ(p.handle, cached);
  EXPECT_EQ(p.patterns, patterns);
  EXPECT_TRUE(p.filterRows.empty());
  EXPECT_EQ(p.filterCopy, -1);
  EXPECT_EQ(FindImageSurface(copy), nullptr);
  // A restored list that is empty is cut again from the image, by the pattern size.
  Game_Picture q = Shown();
  q.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  q.patternsBeforeFilter.clear();
  q.StepEffect(PEFFECT_REMOVE_FILTERS, 0, 0, 0, 0);
  ASSERT_EQ(q.patterns.size(), 2u);
  EXPECT_EQ(FindImageSurface(q.patterns[1])->Row(0)[0], FindImageSurface(cached)->Row(0)[kW / 2]);
}

// A picture without an image gets no copy, however often it is asked; the
// filter then never touches an image it does not own.
TEST_F(FilterTest, ACopyThatCannotBeMadeLeavesThePictureAsItWas) {
  for (int32_t handle : {0, -1}) {
    Game_Picture p;
    p.handle = handle;
    p.patterns = {7, 8};
    for (int i = 0; i < 2; ++i) p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
    EXPECT_EQ(p.handle, handle);
    EXPECT_EQ(p.patterns, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(p.filterCopy, -1);
    EXPECT_EQ(p.handleBeforeFilter, -1);
    EXPECT_EQ(p.filterRows.size(), 2u);  // kept, to be applied once the image is back
  }
  GameIniSettings.SoftModeFlag = 1;
  Game_Picture p = Shown();
  std::filesystem::remove(game_.path() / "Data" / "pix.png");
  const int32_t cached = p.handle;
  const std::vector<int32_t> patterns = p.patterns;
  for (int i = 0; i < 2; ++i) p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  EXPECT_EQ(p.handle, cached);
  EXPECT_EQ(p.patterns, patterns);
  EXPECT_EQ(p.filterCopy, -1);
  EXPECT_EQ(ImagePixels(cached), ImagePixels(PictureFileEntries().front().image));
}

TEST_F(FilterTest, SoftwareRenderingFiltersAPrivateLoadOfTheFile) {
  GameIniSettings.SoftModeFlag = 1;
  Game_Picture p = Shown();
  const int32_t cached = p.handle;
  const std::vector<uint32_t> original = ImagePixels(cached);
  const int32_t previousWidth = p.previousPatternWidth;
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  EXPECT_NE(p.handle, cached);
  EXPECT_EQ(p.filterCopy, p.handle);
  EXPECT_EQ(p.handleBeforeFilter, cached);
  EXPECT_EQ(ImagePixels(p.handle), ImagePixels(Expected(6)));
  EXPECT_EQ(ImagePixels(cached), original);
  EXPECT_EQ(p.patterns.size(), 2u);
  EXPECT_EQ(p.previousPatternWidth, previousWidth);
  p.StepEffect(PEFFECT_REMOVE_FILTERS, 0, 0, 0, 0);
  EXPECT_EQ(p.handle, cached);
}

TEST_F(FilterTest, CapturesAreCopiedThroughARenderTarget) {
  struct Case {
    int soft;
    bool alpha;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.soft);
    GameIniSettings.SoftModeFlag = c.soft;
    Game_Picture p = Shown();
    p.captureKind = 2;
    const std::vector<int32_t> patterns = p.patterns;
    p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
    ASSERT_NE(p.filterCopy, -1);
    EXPECT_EQ(FindImageSurface(p.handle)->hasAlpha, c.alpha);
    // The capture's patterns belong to the file cache: kept, not deleted.
    EXPECT_EQ(p.patternsBeforeFilter, patterns);
    EXPECT_NE(FindImageSurface(patterns[0]), nullptr);
  }
}

TEST_F(FilterTest, ACopyOfAFilteredPictureMakesItsOwnCopyFromTheUnfilteredImage) {
  Game_Picture source = Shown();
  const int32_t cached = source.handle;
  source.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  Game_Picture copy = source;
  copy.MakeOwnFilterCopy();
  EXPECT_NE(copy.handle, source.handle);
  EXPECT_EQ(copy.handleBeforeFilter, cached);
  EXPECT_EQ(ImagePixels(copy.handle), ImagePixels(source.handle));  // inverted once, not twice
  EXPECT_EQ(copy.filterRows.size(), 1u);
  source.DropFilterCopy();  // the source's erase deletes its own copy only
  EXPECT_EQ(ImagePixels(copy.handle), ImagePixels(Expected(6)));
  ASSERT_EQ(copy.patterns.size(), 2u);
  EXPECT_NE(FindImageSurface(copy.patterns[0]), nullptr);
  // An unfiltered picture has nothing to make.
  Game_Picture plain = Shown();
  plain.MakeOwnFilterCopy();
  EXPECT_EQ(plain.handle, cached);
}

TEST_F(FilterTest, ACaptureIsCutAgainFromTheKeptCapture) {
  const int image = LoadImageFile((BasePath + "pix.png").c_str(), 0);
  GameScreen.screenCaptureImage = image;
  GameScreen.mapCaptureImage = -1;
  struct Case {
    int32_t kind, columns, rows;
    int32_t handle;
    size_t patterns;
  };
  const Case cases[] = {
      {2, 2, 1, image, 2},
      {1, 2, 1, -1, 2},          // no map capture: cut from nothing
      {0, 2, 1, 55, 0},          // not a capture: untouched
      {2, 200, 100, image, 0},   // 10,000 patterns or more are refused
      {2, 0, -3, image, 1},      // below 1 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.columns);
    Game_Picture p;
    p.captureKind = c.kind;
    p.handle = 55;
    p.columns = c.columns;
    p.rows = c.rows;
    p.patternWidth = kW / 2;
    p.patternHeight = kH;
    p.RedivideCapture();
    EXPECT_EQ(p.handle, c.handle);
    EXPECT_EQ(p.patterns.size(), c.patterns);
  }
  Game_Picture p;
  p.captureKind = 2;
  p.columns = 2;
  p.patternWidth = kW / 2;
  p.patternHeight = kH;
  p.RedivideCapture();
  EXPECT_EQ(FindImageSurface(p.patterns[1])->Row(0)[0], FindImageSurface(image)->Row(0)[kW / 2]);
}

TEST_F(FilterTest, TheDrawShowsTheFilteredImage) {
  Image("grey.png", 10, 10, 0xFF404040u);
  Game_Picture p;
  Show{.x = 0, .y = 0, .name = "grey.png"}.On(p);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  p.Draw(true);
  EXPECT_EQ(Pixel(5, 5), 0xBFBFBFu);
}

// A cut selects a rectangle of each pattern: the copy is divided as the file
// was, so the filtered picture shows the same pixels, filtered.
TEST_F(FilterTest, ACutPictureKeepsItsRectangle) {
  KitSurface s = MakeSurface(40, 10, true);
  const uint32_t quarters[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF404040u};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) s.Row(y)[x] = quarters[x / 10];
  WriteImage("quarters.png", s);
  Game_Picture p;
  Show{.columns = 2, .rows = 1, .x = 0, .y = 0, .name = "<CUT/X10-20/Y0-10>quarters.png"}.On(p);
  p.Draw(true);
  ASSERT_EQ(Pixel(5, 5), 0x0000FFu);
  p.StepEffect(PEFFECT_FILTER_INVERT, 0, 0, 0, 0);
  ClearDrawScreen();
  p.Draw(true);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF00u);
  ASSERT_EQ(p.patterns.size(), 2u);
  p.patternTarget = 2;  // the second pattern's rectangle too
  ClearDrawScreen();
  p.Draw(true);
  EXPECT_EQ(Pixel(5, 5), 0xBFBFBFu);
}

}  // namespace
}  // namespace picture_test
