// The picture front ends over ID ranges: creation in ID order, the walk over
// ranges with gaps, the wide-range warning and refusal, the copies and the
// property reads for scripts.
#include <algorithm>
#include <climits>
#include <functional>
#include <random>

#include "gamedata/game_files.h"
#include "interpreter/world_hooks.h"
#include "platform/kit_image.h"
#include "messages/messages.h"
#include "presentation/picture_ranges.h"
#include "picture_fixture.h"

namespace picture_test {
namespace {

// Runs the picture front ends (show, move, erase, effect, copy, property read) over ID ranges on
// the global GamePictureList and checks the list that results: its IDs, its fields and its lookup
// index. ShowRange and MoveRange shorten the long calls to the range, the name and x; Ids flattens
// the list, duplicates included, and ExpectLookupsAgree holds the index against it. SetUp fills
// the error context and the map hook with the numbers kHere repeats, so a record stamped by a call
// can be told from others. Erased pictures stay in the list until UpdatePictures removes them.
class RangeTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Image("a.png", 40, 20);
    GameErrorContext.mapEventId = 7;
    GameErrorContext.commonEventId = -1;
    GameErrorContext.line = 12;
    InterpreterWorldHooks hooks = InstalledInterpreterWorldHooks;
    hooks.currentMapId = [] { return int32_t{3}; };
    InstalledInterpreterWorldHooks = hooks;
  }
  static void ShowRange(int32_t first, int32_t last, const std::string& name = "a.png", int32_t x = 0) {
    ShowPictureImages(first, last, name, 1, 1, x, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
  }
  static void MoveRange(int32_t first, int32_t last, int32_t x) {
    MovePictures(first, last, x, 0, 1, 255, 0, 0, 100, 100, 0, NEUTRAL, 0, false);
  }
  static std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const Game_Picture& p : GamePictureList.pictures) ids.push_back(p.id);
    return ids;
  }
  // Every lookup the index gives agrees with a lower bound over the IDs.
  static void ExpectLookupsAgree(const char* when) {
    // The IDs come from the records and not from the index, so a stale index shows. With 5, 6 and
    // 7 in the list the probes run from -3 to 10: before the first ID, on each one and past the
    // end. A failed assertion leaves this helper only; the calling test goes on.
    const std::vector<int32_t> ids = Ids();
    ASSERT_TRUE(std::is_sorted(ids.begin(), ids.end())) << when;
    for (int32_t id = -3; id <= (ids.empty() ? 3 : ids.back() + 3); ++id) {
      int32_t position = -1;
      GamePictureList.FindFirstIndex(id, position);
      const auto expected = std::lower_bound(ids.begin(), ids.end(), id) - ids.begin();
      ASSERT_EQ(position, expected) << when << ", ID " << id;
    }
  }
  static constexpr std::array<int32_t, 4> kHere{3, 7, -1, 12};
};

TEST_F(RangeTest, ShowsCreateTheMissingIdsInOrderAndRecordWhoShowedThem) {
  ShowRange(6, 6, "a.png", 99);
  // Wiped so that the stamp found on 6 can only come from the second show.
  GamePictureList.pictures[0].shownBy = {0, 0, 0, 0};
  ShowRange(5, 7, "a.png", 11);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 6, 7}));
  for (const Game_Picture& p : GamePictureList.pictures) {
    EXPECT_EQ(p.xTarget, 11.0) << p.id;  // 6 is shown again with the new values
    EXPECT_EQ(p.fileName, "a.png") << p.id;
    EXPECT_EQ(p.shownBy, kHere) << p.id;
  }
  EXPECT_EQ(GamePictureList.indexCount, 3);  // the index was rebuilt
  ExpectLookupsAgree("after the show");
}

// A show of new IDs brings the index up to date from its own place on: the
// index entries before it are not written again (showing pictures one by one
// rewrote the whole index each time), and the index ends as a rebuild makes it.
TEST_F(RangeTest, AShowOfNewIdsWritesTheIndexFromItsPlaceOnly) {
  struct Case {
    const char* what;
    int32_t first, last;
  };
  const Case cases[] = {{"one after the end", 500, 500},
                        {"one in a gap", 201, 201},
                        {"a range over old and new IDs", 195, 215},
                        {"a range after the end", 400, 430}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GamePictureList.Reset(false);
    // The even IDs 0 to 398 give 200 records, so each case starts writing well behind position 0:
    // 195 goes in at position 98, 201 at 101, 400 and 500 at 200.
    for (int32_t id = 0; id < 400; id += 2) Picture(id);
    GamePictureList.RebuildIndex();
    constexpr int32_t kMarker = INT32_MIN;  // sorts first, so lookups stay sound
    // A rewrite of the whole index would put ID 0 back here, so the marker survives only if the
    // show starts at its own place.
    GamePictureList.ids[0] = kMarker;
    ShowRange(c.first, c.last);
    EXPECT_EQ(GamePictureList.ids[0], kMarker);
    // The copy carries the marker too, and RebuildIndex replaces it with the real ID 0. That is
    // why the comparison of the IDs starts at the second entry.
    Game_PictureList rebuilt = GamePictureList;
    rebuilt.RebuildIndex();
    EXPECT_TRUE(std::equal(rebuilt.ids.begin() + 1, rebuilt.ids.end(), GamePictureList.ids.begin() + 1,
                           GamePictureList.ids.end()));
    EXPECT_EQ(GamePictureList.ids.size(), rebuilt.ids.size());
    EXPECT_EQ(GamePictureList.indexCount, rebuilt.indexCount);
    EXPECT_EQ(GamePictureList.idIndex, rebuilt.idIndex);
  }
}

// A show over a range reads its file once, whether it loads or not; every
// picture of the range still fails with its own report when it does not.
TEST_F(RangeTest, AShowOverARangeReadsItsFileOnce) {
  Bytes("bad.png", "no image at all");
  int reads = 0;
  SetImageFileReader([&reads](const std::string& path, std::vector<uint8_t>* bytes) {
    ++reads;
    return ReadWholeGameFile(path, *bytes);
  });
  struct Case {
    const char* name;
    size_t reports;
  };
  const Case cases[] = {{"a.png", 0}, {"bad.png", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset(true) also drops the cached files, so each case has to read its file anew.
    GamePictureList.Reset(true);
    Reports().clear();
    reads = 0;
    ShowPictureFreeTransforms(0, 999, c.name, 1, 1, 0, 0, 40, 0, 0, 20, 40, 20, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL,
                              0, false);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(Reports().size(), c.reports);
    for (const Report& r : Reports()) EXPECT_EQ(r, Reports().front());
    EXPECT_EQ(GamePictureList.pictures.size(), 1000u);
  }
}

TEST_F(RangeTest, AShowOfManyNewIdsAmongOldOnesKeepsTheOldPicturesAndTheOrder) {
  // 2 and 9 lie inside the coming range, the other three outside it. Each holds its own ID as x
  // target, so a record the merge moved can still be recognised. The result is 1 + 21 + 2 = 24
  // pictures.
  for (int32_t id : {-4, 2, 9, 30, 31}) Picture(id).xTarget = id;
  ShowRange(0, 20, "a.png", 500);
  std::vector<int32_t> expected{-4};
  for (int32_t id = 0; id <= 20; ++id) expected.push_back(id);
  expected.insert(expected.end(), {30, 31});
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(GamePictureList.Find(-4)->xTarget, -4.0);
  EXPECT_EQ(GamePictureList.Find(30)->xTarget, 30.0);
  EXPECT_EQ(GamePictureList.Find(31)->xTarget, 31.0);
  EXPECT_EQ(GamePictureList.Find(9)->xTarget, 500.0);
  ExpectLookupsAgree("after the merge");
}

TEST_F(RangeTest, WideShowsWarnFromTenThousandIdsAndAreRefusedFromAMillion) {
  struct Case {
    const char* name;
    int32_t first, last;
    bool warns;
    size_t created;
  };
  // 0 to 9999 is 10000 IDs and passes quietly; one ID more warns but is still created; a million
  // IDs warn and create nothing. INT_MIN to INT_MAX differs by 4294967295, too much for int32_t,
  // so the width needs a wider type. The reversed range warns too, though it has no ID to create.
  const Case cases[] = {
      {"0 to 9999", 0, 9999, false, 10000},
      {"0 to 10000", 0, 10000, true, 10001},
      {"999,999 IDs", 0, 999999, true, 0},
      {"the widest range", INT_MIN, INT_MAX, true, 0},
      {"last below first", 20000, 5, true, 0},
  };
  for (const Case& c : cases) {
    GamePictureList.Reset(true);
    Reports().clear();
    ShowRange(c.first, c.last);
    EXPECT_EQ(GamePictureList.pictures.size(), c.created) << c.name;
    ASSERT_EQ(Reports().size(), c.warns ? 1u : 0u) << c.name;
    if (!c.warns) continue;
    EXPECT_EQ(Reports()[0].line1, TranslateText("[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"));
    EXPECT_EQ(Reports()[0].line2, std::to_string(c.first) + " - " + std::to_string(c.last)) << c.name;
    // The 7 is the map event ID from SetUp: the third line names the place of the call.
    EXPECT_NE(Reports()[0].line3.find("7"), std::string::npos) << Reports()[0].line3;
  }
}

TEST_F(RangeTest, TheOtherFrontEndsWalkOnlyTheExistingPicturesOfTheRange) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<int32_t> touched;  // IDs whose x target became 77
  };
  // The list holds 0, 2, 4 and 10, so 1 to 3 reaches 2 alone and 3 to 4 reaches 4 alone. The
  // widest range is accepted here, unlike in a show, as a move has no pictures to create.
  const Case cases[] = {
      {"a gap inside", [] { MoveRange(1, 3, 77); }, {2}},
      {"the whole list", [] { MoveRange(INT_MIN, INT_MAX, 77); }, {0, 2, 4, 10}},
      {"last below first", [] { MoveRange(4, 2, 77); }, {}},
      {"above every picture", [] { MoveRange(11, 20, 77); }, {}},
      {"free corners", [] { MovePictureFreeTransforms(3, 4, 77, 0, 1, 0, 0, 1, 1, 1, KEEP, KEEP, 15, 0, KEEP, KEEP,
                                                      KEEP, PICTURE_KEEP_COLOUR, 0, false); },
       {4}},
  };
  for (const Case& c : cases) {
    GamePictureList.Reset(true);
    ShowRange(0, 0);
    ShowRange(2, 2);
    ShowRange(4, 4);
    ShowRange(10, 10);
    c.run();
    for (Game_Picture& p : GamePictureList.pictures) {
      const bool touched = std::count(c.touched.begin(), c.touched.end(), p.id) > 0;
      // A picture with free corners has its x in cornerXTarget[0]. The shows left x at 0, so 77
      // marks the pictures the move reached.
      const double x = p.freeTransform ? p.cornerXTarget[0] : p.xTarget;
      EXPECT_EQ(x == 77.0, touched) << c.name << ", picture " << p.id;
      EXPECT_EQ(p.movedBy == kHere, touched) << c.name << ", picture " << p.id;
    }
    EXPECT_EQ(GamePictureList.pictures.size(), 4u) << c.name;  // moves create nothing
  }
}

TEST_F(RangeTest, EraseAndClearDelaysReachTheRangeOnly) {
  ShowRange(1, 3);
  ErasePictures(2, 9, 0, 0, PICTURE_KEEP_COLOUR);
  EXPECT_FALSE(GamePictureList.Find(1)->erased);
  EXPECT_TRUE(GamePictureList.Find(2)->erased);
  EXPECT_TRUE(GamePictureList.Find(3)->erased);
  // A finished picture with a queued command stays until its queue is emptied.
  GamePictureList.Find(2)->Move(0, 0, 1, 255, 0, 0, 100, 100, 0, NEUTRAL, 50, false);
  UpdatePictures();
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));
  // Emptying the queue removes nothing by itself; picture 2 goes with the next UpdatePictures.
  ClearPictureDelays(2, 2);
  EXPECT_TRUE(GamePictureList.Find(2)->delayedNumberRows.empty());
  UpdatePictures();
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1}));
}

TEST_F(RangeTest, MaskKindsSetMaskUseOnTheRangeOnly) {
  for (int32_t id : {5, 10, 15, 20, 25}) Picture(id);
  // Kind 1001 turns mask use on and 1002 turns it off. 10 to 20 marks 10, 15 and 20; 15 to 30 then
  // takes it from 15 and 20, which leaves 10.
  ApplyPictureEffect(10, 20, 1001, 0, 0, 0, 0);
  std::vector<int32_t> masked;
  for (const Game_Picture& p : GamePictureList.pictures)
    if (p.maskUse == 1) masked.push_back(p.id);
  EXPECT_EQ(masked, (std::vector<int32_t>{10, 15, 20}));
  ApplyPictureEffect(15, 30, 1002, 0, 0, 0, 0);
  masked.clear();
  for (const Game_Picture& p : GamePictureList.pictures)
    if (p.maskUse == 1) masked.push_back(p.id);
  EXPECT_EQ(masked, (std::vector<int32_t>{10}));
  ApplyPictureEffect(20, 10, 1001, 0, 0, 0, 0);  // last below first: nothing
  EXPECT_EQ(GamePictureList.Find(15)->maskUse, 0);
}

TEST_F(RangeTest, CopyWithEraseSourceLeavesOldPicturesBehindTheirCopies) {
  ShowRange(4, 4, "a.png", 40);
  ShowRange(11, 11, "a.png", 110);
  ShowRange(20, 20, "a.png", 200);
  // The source is wiped as well: a copy that took over its stamp would show zeros instead of
  // kHere.
  for (Game_Picture& p : GamePictureList.pictures) p.shownBy = {0, 0, 0, 0};
  // Kind 16 copies picture 4 onto 10, 11 and 12. The new 11 goes in front of the old one, because
  // a lookup gives the first picture with an ID; the old one is marked erased and stays until
  // UpdatePictures.
  ApplyPictureEffect(10, 12, 16, 4, 0, 0, 0);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 10, 11, 11, 12, 20}));
  const auto& list = GamePictureList.pictures;
  EXPECT_TRUE(list[0].erased);  // the source, at once
  for (size_t i : {1u, 2u, 4u}) {
    EXPECT_FALSE(list[i].erased) << i;
    EXPECT_EQ(list[i].xTarget, 40.0) << i;
    EXPECT_EQ(list[i].fileName, "a.png") << i;
    EXPECT_EQ(list[i].shownBy, kHere) << i;
  }
  EXPECT_TRUE(list[3].erased);  // the old 11, behind the new one
  EXPECT_EQ(list[3].xTarget, 110.0);
  EXPECT_EQ(GamePictureList.Find(11), &list[2]);
  EXPECT_FALSE(list[5].erased);
  UpdatePictures();
  EXPECT_EQ(Ids(), (std::vector<int32_t>{10, 11, 12, 20}));
  ExpectLookupsAgree("after the copy");
}

TEST_F(RangeTest, CopiesThatDoNothing) {
  struct Case {
    const char* name;
    int32_t first, last, source;
  };
  // The call below asks for the source to be erased, so picture 4 has to come through each case
  // unerased as well as uncopied.
  const Case cases[] = {
      {"onto its own ID", 4, 4, 4},
      {"from a missing source", 10, 12, 5},
      {"from above every picture", 10, 12, 50},
      {"a million IDs", 0, 999999, 4},
  };
  for (const Case& c : cases) {
    GamePictureList.Reset(true);
    ShowRange(4, 4);
    CopyPictureRange(c.first, c.last, c.source, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{4})) << c.name;
    EXPECT_FALSE(GamePictureList.pictures[0].erased) << c.name;
  }
  GamePictureList.Reset(true);
  CopyPictureRange(1, 2, 1, false);  // an empty list
  EXPECT_TRUE(GamePictureList.pictures.empty());
}

TEST_F(RangeTest, CopiesOverOldDuplicatesKeepTheListSorted) {
  ShowRange(10, 10, "a.png", 10);
  ShowRange(30, 30, "a.png", 30);
  CopyPictureRange(10, 10, 30, false);  // 10 is now a copy, the old 10 behind it
  ASSERT_EQ(Ids(), (std::vector<int32_t>{10, 10, 30}));
  CopyPictureRange(10, 12, 30, false);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{10, 10, 10, 11, 12, 30}));
  // Only 9 and 13 are missing from this range. The show reuses the first of the three 10s and
  // leaves the two behind it in place, so the list grows from six to eight.
  ShowRange(9, 13, "a.png", 5);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{9, 10, 10, 10, 11, 12, 13, 30}));
  EXPECT_EQ(GamePictureList.Find(10)->xTarget, 5.0);
  ExpectLookupsAgree("after copies and shows over duplicates");
}

TEST_F(RangeTest, ACopyOfAFilteredPictureStartsFromTheUnfilteredImage) {
  ShowRange(1, 1);
  Game_Picture& source = GamePictureList.pictures[0];
  const int32_t plain = source.handle;
  const std::vector<int32_t> plainPatterns = source.patterns;
  // The source as a filtered picture shows it: a filter copy in its place.
  source.handleBeforeFilter = plain;
  source.patternsBeforeFilter = plainPatterns;
  // The number plays the handle of a filter copy. If the copies took it over, several pictures
  // would hold one image, and the first to drop its filter copy would delete it for the others.
  source.filterCopy = source.handle = 987654;
  source.patterns = {987654};
  CopyPictureRange(2, 3, 1, false);
  for (int32_t id : {2, 3}) {
    const Game_Picture& copy = *GamePictureList.Find(id);
    EXPECT_EQ(copy.handle, plain) << id;
    EXPECT_EQ(copy.patterns, plainPatterns) << id;
    EXPECT_EQ(copy.filterCopy, -1) << id;
  }
  Game_Picture& kept = *GamePictureList.Find(1);
  kept.filterCopy = -1;  // the fake copy is no image to delete
  kept.handle = plain;
  kept.patterns = plainPatterns;
}

TEST_F(RangeTest, PropertiesOfMissingAndPresentPictures) {
  EXPECT_EQ(GetPictureProperty(1, 0), -1);  // an empty list
  EXPECT_EQ(GetPictureProperty(1, 9), 0);
  ShowPictureImages(5, 5, "a.png", 1, 1, 30, 40, 1, 200, 0, 0, 150, 150, 0, 0, NEUTRAL, 0, false, false);
  struct Case {
    int32_t id, selector, expected;
  };
  // Selectors 0 and 1 give the target position, 2 and 3 the size: 40 and 20 as in the file,
  // although the zoom is 150. IDs 4 and 6 are the neighbours of the one picture; for a missing one
  // selector 9 gives 0 where the values give -1.
  const Case cases[] = {
      {5, 0, 30}, {5, 1, 40}, {5, 2, 40}, {5, 3, 20}, {5, 5, 200}, {5, 7, 150}, {5, 9, 1}, {5, 23, -1},
      {4, 0, -1}, {4, 9, 0},  {6, 5, -1}, {6, 9, 0},  {INT_MAX, 9, 0}, {INT_MIN, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPictureProperty(c.id, c.selector), c.expected) << c.id << "/" << c.selector;
  ErasePictures(5, 5, 0, 0, PICTURE_KEEP_COLOUR);
  // The record is still in the list, as UpdatePictures has not run; being erased is enough for a
  // 0.
  EXPECT_EQ(GetPictureProperty(5, 9), 0);
}

TEST_F(RangeTest, LookupsAgreeWithALowerBoundThroughRandomShowsCopiesAndRemovals) {
  // With a fixed seed a failing step comes back on the next run, but only with the same standard
  // library: uniform_int_distribution may draw other numbers in another one.
  std::mt19937 random(22);
  std::uniform_int_distribution<int32_t> id(0, 300), width(0, 12), kind(0, 3);
  for (int step = 0; step < 200; ++step) {
    const int32_t first = id(random), last = first + width(random);
    switch (kind(random)) {
      case 0: ShowRange(first, last); break;
      case 1: CopyPictureRange(first, last, id(random), (step & 1) != 0); break;
      case 2: ErasePictures(first, last, 0, 0, PICTURE_KEEP_COLOUR); break;
      // Erased records pile up until a step draws this case, so the lookups also run over erased
      // and duplicate IDs.
      default: UpdatePictures(); break;
    }
    ExpectLookupsAgree(("step " + std::to_string(step)).c_str());
    // Copies insert without a rebuild: the compact IDs must follow them, or
    // every later lookup falls back to the slow walk over the records.
    ASSERT_EQ(std::vector<int32_t>(GamePictureList.ids.begin(), GamePictureList.ids.end()), Ids()) << "step " << step;
  }
}

}  // namespace
}  // namespace picture_test
