// The layout pass and the drawing, watched at the kit calls: each token's
// effect, line feeds by behaviour version, alignment, ruby, inline pictures,
// the shadow, the off-screen skip and the doubled-pixel font mode.
#include <filesystem>

#include "gamedata/game_paths.h"
#include "rich_text_fixture.h"
#include "support/test_icons.h"

namespace rich_text_test {
namespace {

std::string Texts(const std::vector<RichTextDrawCall>& draws) {
  std::string s;
  for (const RichTextDrawCall& d : draws) s += d.text;
  return s;
}

const RichTextDrawCall* Find(const std::vector<RichTextDrawCall>& draws, const std::string& text) {
  for (const RichTextDrawCall& d : draws)
    if (d.text == text) return &d;
  return nullptr;
}

std::string Move(int code, int n) { return MakeTextToken(code, n + TEXT_TOKEN_MOVE_OFFSET); }

struct LineFeedCase {
  int version;
  std::string text;
  int y;  // of "B"
};

TEST_F(RichTextTest, LineFeedsBySpacingAndVersion) {
  const LineFeedCase cases[] = {
      {300, "A\nB", 16 + 3},                                            // setting byte 11 = 6, tile 16: 3
      {300, MakeTextToken(TEXT_CODE_LINE_SPACING, 1010) + "A\nB", 16 + 5},  // override 10: 5
      {300, "\nB", 16},                                                 // a leading line feed moves the pen
      {203, "\nB", 16},
      {202, "\nB", 0},                                                  // not before anything was laid out
      {202, "A\nB", 16 + 3},
      // A line-height token, then the vertical position token: from 220 the
      // line height is 0 again and the line feed takes the font size.
      {220, "A" + MakeTextToken(TEXT_CODE_LINE_HEIGHT, 50) + Move(TEXT_CODE_POS_Y, 0) + "\nB", 16},
      {219, "A" + MakeTextToken(TEXT_CODE_LINE_HEIGHT, 50) + Move(TEXT_CODE_POS_Y, 0) + "\nB", 50 + 3},
  };
  for (const LineFeedCase& c : cases) {
    SetVersion(c.version);
    const auto draws = Show(c.text);
    const RichTextDrawCall* b = Find(draws, "B");
    ASSERT_NE(b, nullptr) << c.version;
    EXPECT_EQ(b->y, c.y) << "version " << c.version << " case " << &c - cases;
    EXPECT_EQ(b->x, 0);
  }
}

TEST_F(RichTextTest, TokensChooseColourFontTypeEdgeAndSize) {
  struct Case {
    std::string token;
    uint32_t color;
    int type, edge, size;
  } cases[] = {
      {MakeTextToken(TEXT_CODE_COLOR, 500), Entry(19), 0, 0, 16},  // beyond the table: its last entry
      {MakeTextToken(TEXT_CODE_COLOR, 4), Entry(4), 0, 0, 16},
      {MakeTextToken(TEXT_CODE_FONT_TYPE, 7), Entry(0), 3, 0, 16},
      {std::string("\x01\x04\x11\x80\x01", 5), Entry(0), 0, 0, 16},  // a negative digit byte: type 0
      {MakeTextToken(TEXT_CODE_FONT_TYPE, 2), Entry(0), 2, 0, 16},
      {MakeTextToken(TEXT_CODE_EDGE_WIDTH, 12), Entry(0), 0, 9, 16},
      {MakeTextToken(TEXT_CODE_EDGE_ON), Entry(0), 0, 1, 16},
      {MakeTextToken(TEXT_CODE_FONT_SIZE, 20), Entry(0), 0, 0, 20},
      {MakeTextToken(TEXT_CODE_FONT_SIZE, 500), Entry(0), 0, 0, 128},
      {Move(TEXT_CODE_FONT_SIZE_ADD, -4), Entry(0), 0, 0, 12},
  };
  for (const Case& c : cases) {
    const auto draws = Show(c.token + "A");
    ASSERT_EQ(draws.size(), 1u) << &c - cases;
    EXPECT_EQ(draws[0].color, c.color) << &c - cases;
    EXPECT_EQ(draws[0].handle, Handle(c.size, c.type, c.edge)) << &c - cases;
    EXPECT_NE(draws[0].handle, 0);
  }
}

TEST_F(RichTextTest, MovesPositionsNarrowingAndLineStart) {
  Show("A");
  const int w = Width("A", Handle(16));
  struct Case {
    std::string text;
    int x, y;  // of "B"
  } cases[] = {
      {"A" + Move(TEXT_CODE_MOVE_X, 10) + "B", w + 10, 0},
      {"A" + Move(TEXT_CODE_MOVE_Y, -7) + "B", w, -7},
      {"A" + Move(TEXT_CODE_POS_X, 100) + Move(TEXT_CODE_POS_Y, 30) + "B", 100, 30},
      {MakeTextToken(TEXT_CODE_NARROW, 120 + 3) + "AB", w - 3, 0},
      {Move(TEXT_CODE_LINE_START_X, 12) + "A\nB", 12, 19},
  };
  for (const Case& c : cases) {
    const auto draws = Show(c.text);
    const RichTextDrawCall* b = Find(draws, "B");
    ASSERT_NE(b, nullptr) << &c - cases;
    EXPECT_EQ(b->x, c.x) << &c - cases;
    EXPECT_EQ(b->y, c.y) << &c - cases;
  }
}

TEST_F(RichTextTest, AlignmentShiftsByTheMeasuredRawWidths) {
  for (const int code : {TEXT_CODE_ALIGN_LEFT, TEXT_CODE_ALIGN_CENTER, TEXT_CODE_ALIGN_RIGHT}) {
    // Line 0 is 40 drawing units wider than line 1.
    const auto draws = Show(MakeTextToken(code) + "B" + Move(TEXT_CODE_MOVE_X, 40) + "\nB");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].x, 0);
    EXPECT_EQ(draws[1].x, (code - TEXT_CODE_ALIGN_LEFT) * 20) << code;
  }
  // Drawn without measuring, a line has no raw width and counts as 0.
  rt_.originX = 100;
  rt_.sourceText = MakeTextToken(TEXT_CODE_ALIGN_RIGHT) + "A\nA";
  rt_.instant = 1;
  draws_.clear();
  rt_.Draw(1, 0, 1, 1);
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_EQ(draws_[0].x, 100 - rt_.lineRawWidths[0]) << "line 0 keeps its raw width from before";
  EXPECT_EQ(draws_[1].x, 100 - rt_.lineRawWidths[1]);
  EXPECT_EQ(rt_.widestRawLine, 0);
}

TEST_F(RichTextTest, RubyPlacements) {
  rt_.originX = 100;
  ASSERT_EQ(Show(Ruby("漢字", "か")).size(), 3u);  // handles exist after the first show
  const int base = Handle(16);
  const int ruby = Handle(8);
  const int b2 = Width("漢字", base), b1 = Width("漢", base);
  struct Case {
    std::string text;
    std::vector<std::string> annotation;
    std::vector<int> x;
  } cases[] = {
      // One character no wider than the base: centred over it.
      {Ruby("漢字", "か"), {"か"}, {100 + (b2 - Width("か", ruby)) / 2}},
      // Two characters: each centred in its half.
      {Ruby("漢字", "かん"), {"か", "ん"},
       {100 + (b2 / 2 - Width("か", ruby)) / 2, 100 + b2 / 2 + (b2 / 2 - Width("ん", ruby)) / 2}},
      // Wider than the base: one string centred over it.
      {Ruby("漢", "かんじかんじ"), {"かんじかんじ"}, {100 + b1 / 2 - Width("かんじかんじ", ruby) / 2}},
  };
  for (const Case& c : cases) {
    const auto draws = Show(c.text);
    for (size_t i = 0; i < c.annotation.size(); ++i) {
      const RichTextDrawCall* a = Find(draws, c.annotation[i]);
      ASSERT_NE(a, nullptr) << c.annotation[i];
      EXPECT_EQ(a->x, c.x[i]) << c.annotation[i];
      EXPECT_EQ(a->y, 16 - 8 - 16) << "over the base: line max - ruby size - font size";
      EXPECT_EQ(a->color, Entry(13));
      EXPECT_EQ(a->handle, ruby);
    }
    EXPECT_EQ(Find(draws, "漢")->y, 0);
    EXPECT_EQ(Find(draws, "漢")->x, 100);
  }
  // The ruby takes the base's room only; the text goes on after it.
  const auto draws = Show(Ruby("漢字", "かんじ") + "A");
  EXPECT_EQ(Find(draws, "A")->x, 100 + b2);
  EXPECT_EQ(Texts(draws), "漢字かんじA");
}

TEST_F(RichTextTest, RubyRevealBookkeepingByVersion) {
  struct Case {
    int version;
    double reveal;
    std::string shown;
  } cases[] = {
      {230, 2, "漢"},  // the base is cut where the reveal ends, without its annotation
      {230, 20, "漢字かA"},
      {229, 1, "漢字か"},  // older: the whole ruby at once
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    Game_RichText rt;
    rt.sourceText = Ruby("漢字", "か") + "A";
    rt.Draw(1, 0, 1, 1);
    rt.revealPosition = c.reveal;
    draws_.clear();
    rt.Draw(1, 0, 1, 1);
    EXPECT_EQ(Texts(draws_), c.shown) << c.version << " " << c.reveal;
  }
}

TEST_F(RichTextTest, ShadowPassComesFirst) {
  GameScreen.textShadow = 2;
  const auto draws = Show(MakeTextToken(TEXT_CODE_SHADOW_COLOR, 5 + 1) + MakeTextToken(TEXT_CODE_EDGE_COLOR, 7 + 1) + "A" +
                          MakeTextToken(TEXT_CODE_SHADOW_OFF) + "B");
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].text, "A");
  EXPECT_EQ(draws[0].x, 2);
  EXPECT_EQ(draws[0].y, 2);
  EXPECT_EQ(draws[0].color, Entry(5));
  EXPECT_EQ(draws[0].edgeColor, Entry(5));
  EXPECT_EQ(draws[1].x, 0);
  EXPECT_EQ(draws[1].color, Entry(0));
  EXPECT_EQ(draws[1].edgeColor, Entry(7));
  EXPECT_EQ(draws[2].text, "B");
  GameScreen.textShadow = 0;
  EXPECT_EQ(Show(MakeTextToken(TEXT_CODE_SHADOW_ON) + "A").size(), 2u) << "shadow on: at least 1";
}

TEST_F(RichTextTest, OffScreenGlyphsAreSkippedButTakeTheirRoom) {
  Show("A");
  const int w = Width("A", Handle(16));
  // A and B lie a font size and two tiles (48) or more left of the screen.
  rt_.originX = static_cast<float>(-48 - w);
  auto draws = Show("AAAA");
  EXPECT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].x, -48 + w);
  rt_.originX = static_cast<float>(640 - 2 * w);
  EXPECT_EQ(Texts(Show("AAAA")), "AA");
  rt_.originX = 0;
  rt_.originY = -60;
  draws = Show("A\n\n\nB");
  EXPECT_EQ(Texts(draws), "B");
  EXPECT_EQ(draws[0].y, -60 + 3 * 19);
  rt_.originY = 480;
  EXPECT_EQ(Texts(Show("A")), "");
  // Turned text is never skipped.
  rt_.originX = static_cast<float>(-48 - w);
  rt_.originY = 0;
  draws = Show("AAAA", 0.5);
  EXPECT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].kind, RichTextDrawKind::TextRotated);
  // Before version 230 the angle is ignored.
  SetVersion(229);
  EXPECT_EQ(Show("AAAA", 0.5).size(), 2u);
}

TEST_F(RichTextTest, ScaledAndDoubledPixelText) {
  auto draws = Show("A\nB", 0.0, 2.0);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1].kind, RichTextDrawKind::TextScaled);
  EXPECT_DOUBLE_EQ(draws[1].y, 19 * 2.0);
  // The doubled-pixel font mode at window scale 2: the layout runs at half
  // the resolution factor and the draw scales are doubled.
  WindowScale = 2;
  SetByte(GIB_FontSmoothing, 2);
  SelectDefaultFont();
  ASSERT_EQ(GameFontTable.sizeFactor, 200);
  draws = Show("AB\nC");
  ASSERT_EQ(draws.size(), 3u);
  const int w = Width("A", GameFontTable.FindFontHandle(0, 0, GameFontTable.defaultAntialias, 16));
  EXPECT_EQ(draws[0].kind, RichTextDrawKind::TextScaled);
  EXPECT_DOUBLE_EQ(draws[0].scaleX, 2.0);
  EXPECT_EQ(draws[0].handle, GameFontTable.FindFontHandle(0, 0, GameFontTable.defaultAntialias, 16));
  EXPECT_DOUBLE_EQ(draws[1].x, 2.0 * w);
  EXPECT_DOUBLE_EQ(draws[2].y, 2.0 * (16 + 3));
  EXPECT_EQ(rt_.resolutionFactor, 2);
}

TEST_F(RichTextTest, FontCheckReportsUnlessInSoftwareMode) {
  for (const int soft : {0, 1}) {
    GameIniSettings.SoftModeFlag = soft;
    Reports().clear();
    rt_.sourceText = "AB";
    rt_.instant = 1;
    rt_.Measure(nullptr, nullptr);
    DeleteAllFonts();  // the table's handles go stale behind its back
    draws_.clear();
    rt_.Draw(1, 0, 1, 1);
    ASSERT_EQ(Reports().size(), 2u) << soft;
    if (soft) {
      EXPECT_EQ(Reports()[0].Joined(), "Can't Draw Message.|AB|A");
      EXPECT_EQ(draws_.size(), 2u);
    } else {
      EXPECT_NE(Reports()[0].Joined().find("[A] font size 16"), std::string::npos) << Reports()[0].Joined();
      EXPECT_TRUE(draws_.empty());
    }
    GameFontTable.ClearHandles();
  }
}

class InlinePictureTest : public RichTextTest {
 protected:
  void SetUp() override {
    RichTextTest::SetUp();
    SetGameFolder(game_.str());
    BasePath = game_.str() + "/Data/";
  }
  // A PNG whose pixel (x, y) has red x and green y.
  void Png(const std::string& name, int w, int h) {
    KitSurface s = MakeSurface(w, h, true);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.Row(y)[x] = 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | ((y & 0xFF) << 8);
    const std::filesystem::path file = game_.path() / "Data" / name;
    std::filesystem::create_directories(file.parent_path());
    std::string why;
    ASSERT_TRUE(WriteSurfacePng(s, file.string(), 1, &why)) << why;
  }
  static uint32_t Px(int x, int y) { return KitBackScreen().Row(y)[x] & 0xFFFFFFu; }
  TempFolder game_;
};

TEST_F(InlinePictureTest, IconAtHalfSizeAndNumbersWithoutAnIcon) {
  const int image = CreateRenderTarget(20, 10);
  InstallTestIcon(5, image, 20, 10);
  auto draws = Show(MakeTextToken(TEXT_CODE_ICON_SIZE, 50) + MakeTextToken(TEXT_CODE_ICON, 5) + "A");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].kind, RichTextDrawKind::ImageStretched);
  EXPECT_EQ(draws[0].handle, image);
  EXPECT_EQ(draws[0].x, 0);
  EXPECT_EQ(draws[0].y, 0);
  EXPECT_EQ(draws[0].x2, 10);
  EXPECT_EQ(draws[0].y2, 5);
  EXPECT_EQ(draws[1].x, 10) << "the pen moves by the halved width";
  for (const int n : {4, 6, 9999, 10000})
    EXPECT_EQ(Texts(Show(MakeTextToken(TEXT_CODE_ICON, n) + "A")), "A") << n;
  EXPECT_EQ(Show(MakeTextToken(TEXT_CODE_ICON, 4) + "A")[0].x, 0) << "no icon, no room";
  draws = Show(MakeTextToken(TEXT_CODE_ICON, 5), 0.5);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].kind, RichTextDrawKind::ImageRotated);
}

TEST_F(InlinePictureTest, AnimatedImageCyclesThroughItsCells) {
  Png("anim.png", 256, 128);
  struct Case {
    int frame;
    uint32_t firstPixel;
  } cases[] = {{0, 0x000000}, {9, 0x000000}, {10, 0x400000}, {35, 0xC00000}, {75, 0xC04000}, {80, 0x000000}};
  for (const Case& c : cases) {
    GameScreen.elapsedFrames = c.frame;
    ClearDrawScreen();
    const auto draws = Show(Image("<ANIME/X4/Y2/10>anim.png") + "A");
    ASSERT_EQ(draws.size(), 2u) << c.frame;
    EXPECT_EQ(draws[0].x2 - draws[0].x, 64);
    EXPECT_EQ(draws[0].y2 - draws[0].y, 64);
    EXPECT_EQ(draws[1].x, 64);
    EXPECT_EQ(Px(0, 0), c.firstPixel) << c.frame;
    EXPECT_EQ(Px(63, 63), c.firstPixel + 0x3F3F00) << c.frame;
  }
}

TEST_F(InlinePictureTest, CutImagesAndCutsOutsideTheImage) {
  Png("pic.png", 40, 30);
  auto draws = Show(Image("<CUT/X10-30/Y5-25>pic.png") + "A");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].x2 - draws[0].x, 20);
  EXPECT_EQ(Px(0, 0), 0x0A0500u);
  EXPECT_EQ(draws[1].x, 20);
  // Outside the image or turned round: nothing is drawn, the room stays.
  draws = Show(Image("<CUT/X50-70/Y0-10>pic.png") + "A");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].x, 20) << "the cut's width";
  draws = Show(Image("<CUT/X30-10/Y0-10>pic.png") + "A");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].x, -20);
  // The whole image, and an empty argument.
  draws = Show(Image("pic.png") + "A");
  EXPECT_EQ(draws.back().x, 40);
  EXPECT_EQ(Texts(Show(Image("") + "A")), "A");
}

TEST_F(RichTextTest, CutTextsEndThePassWithoutReadingPastThem) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {std::string("A\x01", 2), "A"},                          // a marker without its code
      {std::string("A\x01\x06\x02\x0e", 5), "A"},              // a colour token without its digits
      {std::string("A\x01\x02\x09漢字", 10), "A漢字"},            // a ruby without ","
      {std::string("A\x01\x02\x09漢,かん", 14), "A漢"},          // a ruby without "]"
      {std::string("A\x01\x02\x17pic", 7), "A"},                // an image without "]"
      {std::string("A\xe6\xbc", 3), "A"},                       // a lead byte cut short
      {std::string("A\x01\x02\x09漢\xe5", 8), "A漢"},
  };
  for (const Case& c : cases) {
    std::string copy = c.text;  // exactly as long as the text: a sanitizer sees any read past it
    copy.shrink_to_fit();
    EXPECT_EQ(Texts(Show(copy)), c.shown) << &c - cases;
  }
}

TEST_F(RichTextTest, MeasureGivesTheWidestLineAndTheLowestBottom) {
  Show(MakeTextToken(TEXT_CODE_FONT_SIZE, 24) + "A" + MakeTextToken(TEXT_CODE_FONT_SIZE, 16) + "A");
  const int w = Width("A", Handle(16));
  struct Case {
    std::string text;
    int width, height;
  } cases[] = {
      {"AAA", 3 * w, 16},
      {"A\nAA", 2 * w, 16 + 3 + 16},
      {"A\n", w, 16},  // a trailing empty line does not count
      {MakeTextToken(TEXT_CODE_FONT_SIZE, 24) + "A", Width("A", Handle(24)), 24},
  };
  for (const Case& c : cases) {
    Game_RichText rt;
    rt.sourceText = c.text;
    int width = 0, height = 0;
    rt.Measure(&width, &height);
    EXPECT_EQ(width, c.width) << &c - cases;
    EXPECT_EQ(height, c.height) << &c - cases;
  }
}

}  // namespace
}  // namespace rich_text_test

namespace rich_text_test {
namespace {

TEST_F(RichTextTest, ChoiceRowsLetterSpacingAndTheEdgedSpace) {
  Show("A 漢" + MakeTextToken(TEXT_CODE_EDGE_ON) + " ");
  const int h = Handle(16), he = Handle(16, 0, 1);
  const int wA = Width("A", h), wSpace = Width(" ", he), wKanji = Width("漢", h);
  struct Case {
    uint8_t choice;
    int choiceCount, letterSpacing;
    std::string text;
    int x, y;  // of "B"
  } cases[] = {
      {1, 2, 0, "A\nB", 0, 16 + 5},  // choice rows: setting byte 12 = 10
      {1, 0, 0, "A\nB", 0, 16},      // no rows: no height recorded, no spacing
      {0, 0, 0, "A\nB", 0, 16 + 3},
      {0, 0, 2, "AB", wA - 1, 0},    // letter spacing: a quarter per byte, two at most
      {0, 0, 2, "漢B", wKanji - 2, 0},
      {0, 0, 0, MakeTextToken(TEXT_CODE_EDGE_ON) + " B", wSpace + 2, 0},
  };
  SetByte(GIB_TextSpacing2, 10);
  for (const Case& c : cases) {
    rt_.choiceMode = c.choice;
    GameSystem.choice.count = c.choiceCount;
    SetByte(GIB_TextSpacing0, c.letterSpacing);
    const auto draws = Show(c.text);
    const RichTextDrawCall* b = Find(draws, "B");
    ASSERT_NE(b, nullptr) << &c - cases;
    EXPECT_EQ(b->x, c.x) << &c - cases;
    EXPECT_EQ(b->y, c.y) << &c - cases;
    if (c.choice) { EXPECT_EQ(rt_.lineHeights.size(), static_cast<size_t>(c.choiceCount)); }
  }
}

TEST_F(RichTextTest, SpeedTokenSetsTheSpeedOnlyWhileDrawing) {
  struct Case {
    int stored;
    double speed;
  } cases[] = {{60, 60.0}, {0, 120.0}, {65535, 120.0}};
  GameScreen.messageSpeed = 120;
  for (const Case& c : cases) {
    Game_RichText rt;
    rt.instant = 1;
    rt.sourceText = std::string(200, 'a') + MakeTextToken(TEXT_CODE_SPEED, c.stored) + "b";
    rt.Measure(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(rt.revealSpeed, 240.0);
    rt.Draw(1, 0, 1, 1);
    EXPECT_DOUBLE_EQ(rt.revealSpeed, c.speed) << c.stored;
  }
}

}  // namespace
}  // namespace rich_text_test

namespace rich_text_test {
namespace {

TEST_F(RichTextTest, BackslashAntialiasAndEdgeOffTokens) {
  const auto draws = Show(MakeTextToken(TEXT_CODE_BACKSLASH) + MakeTextToken(TEXT_CODE_ANTIALIAS_ON) + "A" +
                          MakeTextToken(TEXT_CODE_ANTIALIAS_OFF) + MakeTextToken(TEXT_CODE_EDGE_ON) +
                          MakeTextToken(TEXT_CODE_EDGE_OFF) + "B");
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].text, "\\");
  EXPECT_EQ(draws[1].handle, GameFontTable.FindFontHandle(0, 0, 1, 16));
  EXPECT_EQ(draws[2].handle, GameFontTable.FindFontHandle(0, 0, 0, 16));
  EXPECT_NE(draws[1].handle, draws[2].handle);
}

}  // namespace
}  // namespace rich_text_test

namespace rich_text_test {
namespace {

TEST_F(RichTextTest, IconInTheDoubledPixelFontMode) {
  WindowScale = 2;
  SetByte(GIB_FontSmoothing, 2);
  SelectDefaultFont();
  const int image = CreateRenderTarget(20, 10);
  InstallTestIcon(1, image, 20, 10);
  const auto draws = Show(MakeTextToken(TEXT_CODE_ICON, 1) + "A");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].kind, RichTextDrawKind::ImageStretched);
  EXPECT_EQ(draws[0].x, 0);
  EXPECT_EQ(draws[0].y, 0);
  EXPECT_EQ(draws[0].x2, 40);  // twice its size at window scale 2
  EXPECT_EQ(draws[0].y2, 20);
  EXPECT_DOUBLE_EQ(draws[1].x, 40.0);
}

}  // namespace
}  // namespace rich_text_test
