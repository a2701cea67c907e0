// A picture's save section: round trips, the items of each older save
// version, text conversion, the live load, and damaged input.
#include "picture_fixture.h"

#include <cmath>

#include "gamedata/save_data_buffer.h"
#include "support/byte_builder.h"
#include "support/image_pixels.h"

namespace picture_test {
namespace {

// Checks a picture's save section from both sides: bytes built by hand go through
// Game_Picture::ReadSave, and pictures turned into bytes by Written come back through it. Section
// builds what a given version holds; BeginRead puts bytes under the global SaveDataCursor with
// their version and text encoding, and has to be called before each ReadSave, which moves the
// cursor on. ReadSave(false) restores the fields alone, while ReadSave(true) also brings the
// graphic back. A section that ends early or holds an impossible count makes ReadSave return false
// and sets the cursor's overrun.
void BeginRead(const std::vector<uint8_t>& bytes, int16_t version, bool utf8 = true) {
  SaveDataCursor.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), utf8, version);
}

// The section as a file of `version` holds it; every number is distinct, so
// an item read from the wrong place shows.
struct Section {
  int16_t version = SAVE_DATA_VERSION;
  bool stringPicture = false;
  std::string text = "a.png";
  int32_t filterCount = 2;

  // Writes the items in file order, each group only from the version that introduced it. The order
  // is not that of the versions: the second group of 115 comes after those of 116 and 117. Moving
  // a block here makes the section differ from what ReadSave expects.
  std::vector<uint8_t> Bytes() const {
    ::Bytes b;
    b.i32(7).u8(0).u8(0);
    b.b.push_back(1);  // anchor, int16
    b.b.push_back(0);
    b.u8(stringPicture ? 1 : 0).u8(0);
    // The count includes the closing zero byte, so "a.png" is written as 6, low byte first.
    const int16_t count = static_cast<int16_t>(text.size() + 1);
    b.b.push_back(static_cast<uint8_t>(count & 0xFF));
    b.b.push_back(static_cast<uint8_t>(count >> 8));
    b.b.insert(b.b.end(), text.begin(), text.end());
    b.u8(0);
    for (int32_t v : {11, 12, 1, 1, 1, 200, 2, 5, 9, 150, 50, 900}) b.i32(v);
    for (int32_t v : {10, 20, 30, 40, 50, 60}) b.i32(v);
    if (version >= 105)
      for (int32_t i = 0; i < 18; ++i) b.i32(1000 + i);
    if (version >= 107) b.u8(1);
    // Two flags, then the corners as four x and four y values: the last, 107, is cornerYTarget[3].
    if (version >= 114) {
      b.u8(1).u8(1);
      for (int32_t i = 0; i < 8; ++i) b.i32(100 + i);
    }
    if (version >= 115)
      for (int32_t i = 0; i < 4; ++i) b.i32(2000 + i);
    if (version >= 116)
      for (int32_t i = 0; i < 5; ++i) b.i32(3000 + i);
    if (version >= 117)
      for (int32_t i = 0; i < 6; ++i) b.i32(4000 + i);
    // The last of these six, 505, is movedBy[3]. The map numbers of shownBy and movedBy have no
    // place in the file, which leaves three numbers for each.
    if (version >= 115)
      for (int32_t i = 0; i < 6; ++i) b.i32(500 + i);
    if (version >= 118) b.i32(3).i32(4).i32(0);
    if (version >= 129) {
      for (int32_t i = 0; i < 16; ++i) b.i32(5000 + i);
      b.i32(1);
      for (int32_t i = 0; i < 4; ++i) b.i32(6000 + i);
    }
    if (version >= 135) b.i32(1234).i32(0).i32(1).i32(80).i32(120);
    if (version >= 137) {
      b.i32(filterCount);
      // Each row is its length followed by its numbers: an empty row, then one of two. Any other
      // filterCount writes no rows, so a reader would take the seven closing items for them; the
      // test of damaged counts uses this.
      if (filterCount == 2) b.i32(0).i32(2).i32(-1).i32(-2);
      b.i32(1).i32(0).i32(1).i32(4).i32(8).i32(16).i32(32);
    }
    return b.b;
  }
};

TEST_F(PictureTest, EachSaveVersionReadsItsOwnItems) {
  // The list has versions on both sides of a change, such as 104 and 105. 125 adds no bytes to
  // 124, and 140 reads the same items as 137.
  for (int16_t version : {104, 105, 107, 114, 115, 116, 117, 118, 124, 125, 129, 135, 137, 140}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> bytes = Section{.version = version}.Bytes();
    BeginRead(bytes, version);
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(false));
    // The cursor must stop exactly at the end: an item skipped or read twice shows here even if
    // its value is not checked below.
    EXPECT_EQ(SaveDataCursor.position, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.anchor, 1);
    EXPECT_EQ(p.transitionAnchor, 1);
    EXPECT_EQ(p.fileName, "a.png");
    EXPECT_EQ(p.xTarget, 11.0);
    EXPECT_EQ(p.zoomXTarget, 150.0);
    EXPECT_EQ(p.angleTarget, 900);
    EXPECT_EQ(p.colourStart, (std::array<int32_t, 3>{40, 50, 60}));
    // Kind 1's fields come in the order 1st, 2nd, 4th, 3rd.
    EXPECT_EQ(p.effect[PEFFECT_KIND1 + 2], version >= 105 ? 1003 : 0);
    // An item the version does not hold keeps the value of a new picture, which is not 0 for each
    // effect field.
    EXPECT_EQ(p.effect[PEFFECT_KIND1 + 0], version >= 105 ? 1000 : 0x646464);
    // Kind 1 uses 1000 to 1003, so kind 2 starts at 1004: the 1st is 1004, the 3rd 1005 and the
    // 2nd 1006.
    EXPECT_EQ(p.effect[PEFFECT_KIND2 + 1], version >= 105 ? 1006 : 0);  // kind 2: 1st, 3rd, 2nd, ...
    // The 18 numbers end at 1017, so the last four are the 8th with 1014, the 7th with 1015, the
    // 5th with 1016 and the 6th with 1017.
    EXPECT_EQ(p.effect[PEFFECT_KIND4 + 7], version >= 105 ? 1014 : 0);  // kind 4: ..., 8th, 7th, 5th, 6th
    EXPECT_EQ(p.effect[PEFFECT_KIND4 + 4], version >= 105 ? 1016 : 100);
    EXPECT_EQ(p.scrollLinked, version >= 107);
    EXPECT_EQ(p.freeTransform, version >= 114);
    EXPECT_EQ(p.cornerYTarget[3], version >= 114 ? 107.0 : 0.0);
    EXPECT_EQ(p.effect[PEFFECT_KIND5 + 3], version >= 115 ? 2003 : 0);
    EXPECT_EQ(p.effect[PEFFECT_KIND7 + 4], version >= 116 ? 3004 : 0);
    EXPECT_EQ(p.effect[PEFFECT_KIND10 + 5], version >= 117 ? 4005 : 0);
    EXPECT_EQ(p.movedBy[3], version >= 115 ? 505 : -1);
    EXPECT_EQ(p.shapeKind, version >= 118 ? 3 : -1);
    EXPECT_EQ(p.filled, version >= 118 ? 0 : 1);
    EXPECT_EQ(p.effect[PEFFECT_KIND12 + 0], version >= 129 ? 5006 : 100);
    EXPECT_EQ(p.nearestNeighbour, version >= 129 ? 1 : 0);
    EXPECT_EQ(p.effect[PEFFECT_KIND14 + 3], version >= 129 ? 6003 : 0);
    EXPECT_EQ(p.moviePosition, version >= 135 ? 1234 : -1);
    EXPECT_EQ(p.movieSettingsPending, version >= 135 ? 1 : 0);
    EXPECT_EQ(p.filterRows, version >= 137 ? (std::vector<std::vector<int32_t>>{{}, {-1, -2}})
                                           : std::vector<std::vector<int32_t>>{});
    EXPECT_EQ(p.maskUse, version >= 137 ? 1 : 0);
    EXPECT_EQ(p.cutHeight, version >= 137 ? 32 : 0);
    EXPECT_FALSE(p.erased);
  }
}

TEST_F(PictureTest, StringPictureTextsOlderThan125AreUpgraded) {
  InstalledSaveTextHooks.upgradeOldTextTokens = [](const std::string& t) { return "upgraded:" + t; };
  for (int16_t version : {124, 125}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> bytes = Section{.version = version, .stringPicture = true, .text = "hello"}.Bytes();
    BeginRead(bytes, version);
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(false));
    EXPECT_EQ(p.text.sourceText, version == 124 ? "upgraded:hello" : "hello");
    // File name and string text share one place in the section; the string flag decides which
    // field receives it.
    EXPECT_TRUE(p.fileName.empty());
    EXPECT_FALSE(p.erased);
  }
  // A file name is never upgraded.
  const std::vector<uint8_t> bytes = Section{.version = 124}.Bytes();
  BeginRead(bytes, 124);
  Game_Picture p;
  ASSERT_TRUE(p.ReadSave(false));
  EXPECT_EQ(p.fileName, "a.png");
}

TEST_F(PictureTest, CodePageSaveTextsBecomeUtf8) {
  const std::string sjis = "\x83\x65\x83\x58\x83\x67.png";  // テスト.png
  const std::vector<uint8_t> bytes = Section{.text = sjis}.Bytes();
  BeginRead(bytes, SAVE_DATA_VERSION, false);
  Game_Picture p;
  ASSERT_TRUE(p.ReadSave(false));
  EXPECT_EQ(p.fileName, "テスト.png");
}

TEST_F(PictureTest, ASavedPictureComesBackWhole) {
  Game_Picture p;
  p.id = -42;
  p.erasing = true;
  p.anchor = 6;
  p.frameOrShape = true;
  p.fileName = "<GRADX-999-000>";
  // Fractions are cut towards zero on saving: 12.7 becomes 12 and -3.5 becomes -3, not -4. The
  // corners below add values beyond int32_t, which end at its limits: 1e20 becomes 2147483647 and
  // -1e20 becomes -2147483648.
  p.xTarget = 12.7;
  p.yTarget = -3.5;
  p.zoomXTarget = 150.5;
  p.zoomYTarget = std::nan("");
  p.angleTarget = 1e9;
  p.columns = 300;
  p.rows = 200;
  p.framesRemaining = 7;
  p.transitionLength = 20;
  p.colourTarget = {1, -2, 3};
  p.colourStart = {-255, 255, 0};
  // A different number in each field, so two fields exchanged between writing and reading are
  // noticed.
  for (int i = 0; i < PICTURE_EFFECT_FIELDS; ++i) p.effect[i] = 9000 + i;
  p.cornerXTarget = {1.9, -1.9, 1e20, -1e20};
  p.filterRows = {{}, {1, 2}, {1, 2, 3, 4, 5}};
  p.shownBy = {3, 4, 5, 6};
  p.shapeKind = PICTURE_SHAPE_GRADIENT_X;
  p.shapeParameter = 999000;
  p.cut = 1;
  p.cutWidth = 40;
  p.cutHeight = 30;
  const std::vector<uint8_t> bytes = Written(p);
  BeginRead(bytes, SAVE_DATA_VERSION);
  Game_Picture q;
  ASSERT_TRUE(q.ReadSave(false));
  EXPECT_EQ(SaveDataCursor.position, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(q.id, -42);
  EXPECT_TRUE(q.erasing);
  EXPECT_EQ(q.anchor, 6);
  EXPECT_EQ(q.fileName, p.fileName);
  EXPECT_EQ(q.xTarget, 12.0);
  EXPECT_EQ(q.yTarget, -3.0);
  EXPECT_EQ(q.zoomXTarget, 150.0);
  EXPECT_EQ(q.zoomYTarget, 0.0);  // NaN is written as 0
  EXPECT_EQ(q.angleTarget, 1000000000);
  EXPECT_EQ(q.cornerXTarget, (std::array<double, 4>{1, -1, 2147483647.0, -2147483648.0}));
  // The fields of effect kinds 0, 17 and 3 are not saved.
  std::array<int32_t, PICTURE_EFFECT_FIELDS> saved = p.effect;
  // The expected array is the original with the unsaved fields at 0, the value they have in the
  // new picture that was read into.
  for (int i = 0; i < 3; ++i) saved[PEFFECT_KIND0 + i] = saved[PEFFECT_KIND17 + i] = 0;
  for (int i = 0; i < 5; ++i) saved[PEFFECT_KIND3 + i] = 0;
  EXPECT_EQ(q.effect, saved);
  EXPECT_EQ(q.colourStart, p.colourStart);
  EXPECT_EQ(q.filterRows, p.filterRows);
  EXPECT_EQ(q.shownBy, (std::array<int32_t, 4>{-1, 4, 5, 6}));  // the map is not saved
  EXPECT_EQ(q.shapeParameter, 999000);
  EXPECT_EQ(q.framesRemaining, 7);
  EXPECT_EQ(q.transitionLength, 20);
  EXPECT_EQ(q.columns, 300);
  EXPECT_EQ(q.cutWidth, 40);

  // The three filter rows as the file keeps them, before the last seven items.
  const std::vector<uint8_t> rows = ::Bytes().i32(3).i32(0).i32(2).i32(1).i32(2).i32(5).i32(1).i32(2).i32(3).i32(4).i32(5).b;
  // Seven items of 4 bytes make the 28. The rows take 11 numbers or 44 bytes, so they start 72
  // bytes before the end.
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), bytes.end() - 28 - static_cast<std::ptrdiff_t>(rows.size())));
}

TEST_F(PictureTest, ALongTextIsSavedCutAndTheLiveTextStaysWhole) {
  Game_Picture p;
  p.stringPicture = true;
  // The count is an int16 and includes the closing zero, so at most 32767 - 1 = 32766 characters
  // fit. Only the written text is cut; the picture keeps its 40000.
  p.text.sourceText = std::string(40000, 'x');
  const std::vector<uint8_t> bytes = Written(p);
  EXPECT_EQ(p.text.sourceText.size(), 40000u);
  BeginRead(bytes, SAVE_DATA_VERSION);
  Game_Picture q;
  ASSERT_TRUE(q.ReadSave(false));
  EXPECT_EQ(q.text.sourceText.size(), 32766u);
}

TEST_F(PictureTest, ALiveLoadBringsTheGraphicBack) {
  Image("a.png", 64, 32);
  // An image picture: loaded, visible, sizes from the saved division (1 x 1).
  {
    const std::vector<uint8_t> bytes = Section{.version = 118}.Bytes();
    BeginRead(bytes, 118);
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(true));
    EXPECT_NE(p.handle, 0);
    EXPECT_FALSE(p.hidden);
    EXPECT_EQ(p.previousPatternWidth, 64);
    EXPECT_EQ(p.patternWidth, 64);
  }
  // A cut narrows the pattern size (version 137 on).
  {
    Game_Picture saved;
    saved.fileName = "a.png";
    // The cut is limited by the pattern of 64 x 32: the width becomes 40, while a height of 100 is
    // more than there is and stays 32.
    saved.cut = 1;
    saved.cutWidth = 40;
    saved.cutHeight = 100;
    const std::vector<uint8_t> bytes = Written(saved);
    BeginRead(bytes, SAVE_DATA_VERSION);
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(true));
    EXPECT_EQ(p.patternWidth, 40);
    EXPECT_EQ(p.previousPatternWidth, 40);
    EXPECT_EQ(p.patternHeight, 32);
  }
  // Captures and pictures without a name are erased at once; a missing file is
  // reported and the picture stays hidden.
  for (const std::string& name : {std::string("<SCREENSHOT>"), std::string(""), std::string("gone.png")}) {
    SCOPED_TRACE(name);
    Game_Picture saved;
    saved.fileName = name;
    saved.captureKind = name == "<SCREENSHOT>" ? 2 : -1;
    const std::vector<uint8_t> bytes = Written(saved);
    BeginRead(bytes, SAVE_DATA_VERSION);
    Reports().clear();
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(true));
    // A missing file leaves the picture in the list, hidden but not erased, and with one report;
    // the other two are erased without any.
    EXPECT_EQ(p.erased, name != "gone.png");
    EXPECT_TRUE(p.hidden);
    EXPECT_EQ(Reports().size(), name == "gone.png" ? 1u : 0u);
  }
}

// A frame picture keeps its own size in columns and rows: the live load cuts
// the file 3 x 3 and puts the size back. A shape keyword has no file to load.
TEST_F(PictureTest, ALiveLoadOfFramesAndShapesKeepsTheirSize) {
  Image("frame.png", 30, 30);
  struct Case {
    std::string name;
    bool shown;
    size_t patterns;
    size_t reports;
  };
  const Case cases[] = {
      {"frame.png", true, 9, 0},
      {"<SQUARE>", true, 0, 0},
      {"gone.png", false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game_Picture saved;
    saved.frameOrShape = true;
    saved.fileName = c.name;
    // 300 x 200 is the size on the screen and could not divide an image of 30 x 30. A load that
    // cut the file by these numbers would not give the 9 patterns of a frame, and one that left 3
    // x 3 in the fields would lose the size.
    saved.columns = 300;
    saved.rows = 200;
    const std::vector<uint8_t> bytes = Written(saved);
    BeginRead(bytes, SAVE_DATA_VERSION);
    Reports().clear();
    Game_Picture p;
    ASSERT_TRUE(p.ReadSave(true));
    EXPECT_EQ(p.hidden, !c.shown);
    EXPECT_FALSE(p.erased);
    EXPECT_EQ(p.columns, 300);
    EXPECT_EQ(p.rows, 200);
    EXPECT_EQ(p.patterns.size(), c.patterns);
    EXPECT_EQ(Reports().size(), c.reports);
  }
}

TEST_F(PictureTest, ALiveLoadRevealsAStringPictureAtThePictureTextSpeed) {
  Game_Picture saved;
  saved.stringPicture = true;
  saved.text.sourceText = "speed";
  const std::vector<uint8_t> bytes = Written(saved);
  // The speed is not taken from the saved picture, which never had it set: the load uses the
  // screen's setting at that moment.
  GameScreen.pictureTextSpeed = 7;
  BeginRead(bytes, SAVE_DATA_VERSION);
  Game_Picture p;
  ASSERT_TRUE(p.ReadSave(true));
  EXPECT_EQ(p.text.revealSpeed, 7.0);
  EXPECT_FALSE(p.hidden);
  EXPECT_GT(p.patternWidth, 0);
}

// Levels then inversion differs from inversion then levels: the rows are
// applied to the picture's own copy in the order the file keeps them, and a
// load without the graphic applies none.
TEST_F(PictureTest, ALiveLoadAppliesTheFilterRowsInOrder) {
  // Red grows with x up to 210 and the low channel with y up to 180, so the pixels differ and
  // neither runs over 8 bits.
  KitSurface s = MakeSurface(8, 4, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      s.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 30) << 16 | static_cast<uint32_t>(y * 60);
  WriteImage("pix.png", s);
  // With levels first, 210 is halved to about 105 and inverted to about 150; the other way round
  // it is inverted to 45 and halved to about 22. The second row has only its kind, so the load
  // must accept rows shorter than five numbers.
  const std::vector<int32_t> levels{5, 0, 255, 0, 127}, invert{3};
  Game_Picture saved;
  saved.fileName = "pix.png";
  saved.filterRows = {levels, invert};
  const std::vector<uint8_t> bytes = Written(saved);

  BeginRead(bytes, SAVE_DATA_VERSION);
  Game_Picture p;
  ASSERT_TRUE(p.ReadSave(true));
  ASSERT_NE(p.filterCopy, -1);
  EXPECT_EQ(p.handle, p.filterCopy);
  EXPECT_EQ(p.filterRows, saved.filterRows);
  // The expected image is made without the picture code, from the same file and two direct filter
  // calls. The kinds in the rows are not the filter numbers: row kind 5 is filter 7, with 100 put
  // between its two pairs, and row kind 3 is filter 6.
  const int expected = LoadImageFile((BasePath + "pix.png").c_str(), 0);
  ASSERT_EQ(ApplyImageFilter(expected, 7, 0, 255, 100, 0, 127), 0);
  ASSERT_EQ(ApplyImageFilter(expected, 6), 0);
  EXPECT_EQ(ImagePixels(p.handle), ImagePixels(expected));

  // The first read left the cursor at the end, so the same bytes are opened again.
  BeginRead(bytes, SAVE_DATA_VERSION);
  Game_Picture q;
  ASSERT_TRUE(q.ReadSave(false));
  EXPECT_EQ(q.filterCopy, -1);
  EXPECT_EQ(q.filterRows, saved.filterRows);
}

TEST_F(PictureTest, ACutSectionFailsAtEveryByteWithoutReadingPastIt) {
  Game_Picture p;
  p.fileName = "a.png";
  p.filterRows = {{1, 2, 3}};
  const std::vector<uint8_t> bytes = Written(p);
  for (size_t n = 0; n < bytes.size(); ++n) {
    // The bytes go into a vector of their own with exactly n elements, so the rest of the section
    // does not lie behind the cut, where a read past the end would find plausible values. n = 0 is
    // the empty section.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    BeginRead(cut, SAVE_DATA_VERSION);
    Game_Picture q;
    ASSERT_FALSE(q.ReadSave(false)) << n;
    EXPECT_EQ(SaveDataCursor.overrun, 1) << n;
  }
}

TEST_F(PictureTest, DamagedCountsAreRefusedUnread) {
  // A text count of 0 or below.
  for (int16_t count : {0, -1, -32768}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> bytes = Section{}.Bytes();
    // The text count stands at bytes 10 and 11, behind the ID (4), two flags (2), the anchor (2)
    // and two more flags (2). -32768 is written as 0x00 and 0x80.
    bytes[10] = static_cast<uint8_t>(count & 0xFF);
    bytes[11] = static_cast<uint8_t>((count >> 8) & 0xFF);
    BeginRead(bytes, SAVE_DATA_VERSION);
    Game_Picture p;
    EXPECT_FALSE(p.ReadSave(false));
    EXPECT_EQ(SaveDataCursor.overrun, 1);
  }
  // Filter counts larger than the bytes left, or negative.
  for (int32_t count : {0x7FFFFFFF, -1, 3}) {
    SCOPED_TRACE(count);
    // With 3 and no rows written, the closing items 1, 0, 1, 4, 8, 16, 32 are taken as rows: {0},
    // then {4}, then a row of 8 numbers with only two left. So the length of each row has to be
    // checked too, not just the count.
    const std::vector<uint8_t> bytes = Section{.filterCount = count}.Bytes();
    BeginRead(bytes, SAVE_DATA_VERSION);
    Game_Picture p;
    EXPECT_FALSE(p.ReadSave(false));
    EXPECT_EQ(SaveDataCursor.overrun, 1);
  }
}

}  // namespace
}  // namespace picture_test
