// The picture record and the list container: resting values, what a reset
// keeps, the frame step, the filter copy, the immediate erase, and the ID
// index of the list.
#include "picture_fixture.h"
#include "presentation/picture_files_for_tests.h"

namespace picture_test {
namespace {

// Checks single Game_Picture records outside the global list, then a local Game_PictureList with
// its index. The record tests set fields by hand, often with made-up handles, call one method and
// compare what it changed with what it left alone. The list test also shows that the cache of
// picture files is shared: a picture outside the list fills it, and Reset(true) on the list
// empties it.
TEST_F(PictureTest, AResetKeepsOnlyTheFieldsThatOutliveAShow) {
  // The resting effect values go into every save: the comparison of a saved
  // picture that was never shown with the builder's defaults holds them.
  Game_Picture p;
  EXPECT_EQ(p.id, -1);
  EXPECT_TRUE(p.hidden);
  // Two groups of fields get values other than the resting ones. Reset must undo id, xTarget,
  // hidden and both delayed queues; the name, patterns, cornerXStart, movieVolume and filterRows
  // must survive it.
  p.id = 3;
  p.fileName = "kept.png";
  p.patterns = {7, 8};
  p.cornerXStart = {1, 2, 3, 4};
  p.movieVolume = 40;
  p.filterRows = {{1}};
  p.xTarget = 50;
  p.hidden = false;
  p.delayedNumberRows = {{1, 2}};
  p.delayedTextRows = {{"x"}};
  p.Reset();
  EXPECT_EQ(p.id, -1);
  EXPECT_EQ(p.xTarget, 0.0);
  EXPECT_TRUE(p.hidden);
  EXPECT_EQ(p.fileName, "kept.png");
  EXPECT_EQ(p.patterns, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(p.cornerXStart, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(p.movieVolume, 40);
  EXPECT_EQ(p.filterRows.size(), 1u);
  // Both delayed queues go together.
  EXPECT_TRUE(p.delayedNumberRows.empty());
  EXPECT_TRUE(p.delayedTextRows.empty());
}

TEST_F(PictureTest, TheTransitionCountsDownByTheFrameStepAndRestsAtMinusOne) {
  struct Case {
    int32_t remaining, step, after;
  };
  // 1 - 2 ends at -1, and a transition already at -1 stays there. INT32_MIN - 4 does not fit
  // int32_t, so a finished transition must be set to -1 without the subtraction.
  for (const Case& c : {Case{10, 1, 9}, Case{10, 4, 6}, Case{1, 2, -1}, Case{-1, 1, -1}, Case{INT32_MIN, 4, -1}}) {
    FramesPerTick = c.step;
    Game_Picture p;
    p.framesRemaining = c.remaining;
    EXPECT_TRUE(p.StepElapsed());
    EXPECT_EQ(p.framesRemaining, c.after) << c.remaining << " " << c.step;
  }
}

TEST_F(PictureTest, DroppingTheFilterCopyRestoresTheOwnImage) {
  Game_Picture p;
  p.handle = CreateBlankImage(4, 4);
  p.patterns = {DeriveSubImage(0, 0, 2, 2, p.handle)};
  p.filterCopy = p.handle;
  p.handleBeforeFilter = 99;
  p.patternsBeforeFilter = {100, 101};
  p.filterRows = {{1, 2}};
  // Kept in locals because DropFilterCopy overwrites both fields, and the deleted images are
  // looked up by these numbers afterwards.
  const int copy = p.filterCopy, pattern = p.patterns[0];
  p.DropFilterCopy();
  EXPECT_EQ(FindImageSurface(copy), nullptr);
  EXPECT_EQ(FindImageSurface(pattern), nullptr);
  EXPECT_EQ(p.handle, 99);
  EXPECT_EQ(p.patterns, (std::vector<int32_t>{100, 101}));
  EXPECT_EQ(p.filterCopy, -1);
  EXPECT_EQ(p.handleBeforeFilter, -1);
  EXPECT_TRUE(p.filterRows.empty());
  // With filterCopy at -1 the call must not restore again, or handle would become the -1 now in
  // handleBeforeFilter.
  p.DropFilterCopy();  // nothing to drop
  EXPECT_EQ(p.handle, 99);
}

TEST_F(PictureTest, EraseNowHidesThePictureAndOffersItsFile) {
  Game_Picture p;
  p.id = 12;
  p.fileName = "f.png";
  p.handle = p.previousHandle = 5;
  p.hidden = false;
  p.EraseNow();
  EXPECT_TRUE(p.erased);
  EXPECT_TRUE(p.hidden);
  EXPECT_EQ(p.handle, 0);
  EXPECT_EQ(p.previousHandle, 0);
  EXPECT_EQ(PictureReleaseMarks().count("f.png"), 1u);
}

TEST_F(PictureTest, TheListFindsTheFirstIdOfARangeFromItsIndex) {
  Game_PictureList list;
  for (int32_t id = -50; id < 300; id += 7) {
    Game_Picture p;
    p.id = id;
    list.pictures.push_back(p);
  }
  list.RebuildIndex();
  EXPECT_EQ(list.indexCount, static_cast<int32_t>(list.pictures.size()));
  // Insertions without a rebuild still find the right place.
  Game_Picture early;
  early.id = -60;
  // Each position the index holds is now one too low: ID 6 was at 8 and is at 9. The lookup has to
  // correct for that from the records.
  list.pictures.insert(list.pictures.begin(), early);
  for (int32_t t : {-100, -60, -59, -50, 0, 1, 6, 7, 148, 291, 292, 1000}) {
    int32_t position = -1;
    const int32_t found = list.FindFirstIndex(t, position);
    EXPECT_EQ(found, position);
    const auto expected = std::find_if(list.pictures.begin(), list.pictures.end(),
                                       [&](const Game_Picture& p) { return p.id >= t; });
    EXPECT_EQ(found, expected - list.pictures.begin()) << t;
  }
  EXPECT_EQ(list.Find(-60)->id, -60);
  // FindFirstIndex gives position 1 (ID -50) for -59, but Find accepts an exact match only.
  EXPECT_EQ(list.Find(-59), nullptr);

  Image("a.png", 4, 4);
  Game_Picture shown;
  ASSERT_TRUE(shown.LoadImage(1, 1, "a.png"));
  // Reset(false) empties the list and its index and leaves the loaded file in the cache;
  // Reset(true) drops the file and deletes its image, so shown.handle is no longer valid.
  list.Reset(false);
  EXPECT_TRUE(list.pictures.empty());
  EXPECT_EQ(list.indexCount, 0);
  EXPECT_EQ(list.idIndex, (std::array<int32_t, 32>{}));
  EXPECT_EQ(CountPictureFiles(), 1);
  list.Reset(true);
  EXPECT_EQ(CountPictureFiles(), 0);
  EXPECT_EQ(FindImageSurface(shown.handle), nullptr);
}

}  // namespace
}  // namespace picture_test
