// Glyph rasterising, measuring, edges and antialiasing, fallback faces, bad
// UTF-8, handles and the default font, and drawing through the renderer.
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/utf8.h"
#include "text_fixture.h"

namespace {

using font::TextBitmap;

std::vector<std::string> Art(const std::vector<uint8_t>& cov, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) r += cov[static_cast<size_t>(y) * w + x] ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

int CountNonZero(const std::vector<uint8_t>& v) {
  int n = 0;
  for (uint8_t c : v) n += c != 0;
  return n;
}

// ---- pixels ---------------------------------------------------------------------------

class GlyphPixels : public TextTest {};

// Exact on the installed IPA Gothic (fonts-ipafont-gothic 00303): a plain 10 px
// "あ" drawn at (2, 1). The cell's top is at y = 1, its baseline 9 rows lower.
TEST_F(GlyphPixels, PlainKanaLandsOnExpectedPixels) {
  const int h = Font("MS Gothic", 10);
  EXPECT_EQ(font::FontForHandle(h)->Baseline(), 9);
  ASSERT_EQ(DrawTextWithFont(2, 1, "あ", PackColor(255, 255, 255), h, 0, 0), 0);
  const std::vector<std::string> expected = {
      "........................",  //
      "........................",  //
      "........................",  //
      "....#####...............",  //
      ".....#..................",  //
      ".....#####..............",  //
      "....##.#..#.............",  //
      "...#.##...#.............",  //
      "...#.#....#.............",  //
      "...##...##..............",  //
      "........................",
  };
  const auto screen = Screen();
  for (size_t y = 0; y < expected.size(); ++y) EXPECT_EQ(screen[y], expected[y]) << "row " << y;
}

TEST_F(GlyphPixels, EdgeIsDrawnAroundTheBodyInTheEdgeColour) {
  const int h = Font("MS Gothic", 8, KIT_FONT_PLAIN_EDGE, 1);
  ASSERT_EQ(DrawTextWithFont(3, 2, "T", PackColor(255, 255, 255), h, PackColor(255, 0, 0), 0), 0);
  // Plain "T" at 8 px with a one-pixel edge covering the eight neighbours.
  const std::vector<std::string> expected = {
      "........................",  //
      "........................",  //
      "..oooooo................",  //
      "..o####o................",  //
      "..ooo#oo................",  //
      "....o#o.................",  //
      "....o#o.................",  //
      "....o#o.................",  //
      "....o#o.................",  //
      "....ooo.................",  //
      "........................",
  };
  const auto screen = Screen();
  for (size_t y = 0; y < expected.size(); ++y) EXPECT_EQ(screen[y], expected[y]) << "row " << y;
}

TEST_F(GlyphPixels, AntialiasedCoverageIsDrawnAsGreyUnderTheBlendMode) {
  const int h = Font("MS Gothic", 6, KIT_FONT_ANTIALIAS_8X8);
  TextBitmap tb = font::FontForHandle(h)->Render("T");
  // Exact on this IPA Gothic: grey shoulders beside a half-covered stem.
  ASSERT_EQ(tb.w, 3);
  ASSERT_EQ(tb.h, 5);
  const std::vector<uint8_t> expected = {0xc4, 0xff, 0xc4, 0, 0x80, 0, 0, 0x80, 0, 0, 0x80, 0, 0, 0x80, 0};
  EXPECT_EQ(tb.body, expected);
  // White on black without blending: the pixels are the coverage.
  DrawTextWithFont(4, 4, "T", PackColor(255, 255, 255), h, 0, 0);
  for (int y = 0; y < tb.h; ++y)
    for (int x = 0; x < tb.w; ++x) {
      const uint32_t c = expected[static_cast<size_t>(y) * 3 + x];
      EXPECT_EQ(Px(4 + tb.x0 + x, 4 + tb.y0 + y), (c << 16) | (c << 8) | c) << x << "," << y;
    }
  // Alpha blending at half opacity and brightness apply like an image draw.
  KitResizeBackScreen(24, 16);
  SetDrawBlend(1, 128);
  SetDrawBrightness(255, 0, 0);
  DrawTextWithFont(4, 4, "T", PackColor(255, 255, 255), h, 0, 0);
  const uint32_t p = Px(4 + tb.x0 + 1, 4 + tb.y0);  // full coverage
  EXPECT_EQ(p & 0xFFFF, 0u);
  EXPECT_NEAR(static_cast<int>(p >> 16), 128, 1);
}

// ---- rendering types -------------------------------------------------------------------

class RenderingTypes : public TextTest {};

TEST_F(RenderingTypes, PlainIsMonochromeAntialiasedIsGreyEdgesRingTheBody) {
  const char* text = "永あA";
  struct Case {
    int type;
    bool grey;
    bool edge;
  };
  const Case cases[] = {{KIT_FONT_PLAIN, false, false},
                        {KIT_FONT_PLAIN_EDGE, false, true},
                        {KIT_FONT_ANTIALIAS, true, false},
                        {KIT_FONT_ANTIALIAS_8X8, true, false},
                        {KIT_FONT_ANTIALIAS_8X8_EDGE, true, true}};
  const int plainWidth = MeasureTextWithFont(text, -1, Font("MS Gothic", 20), 0);
  TextBitmap without[2];  // the bitmaps without an edge, plain and antialiased
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const int h = Font("MS Gothic", 20, c.type, 2);
    TextBitmap tb = font::FontForHandle(h)->Render(text);
    ASSERT_GT(tb.w, 0);
    bool anyGrey = false;
    for (uint8_t v : tb.body) anyGrey = anyGrey || (v != 0 && v != 255);
    EXPECT_EQ(anyGrey, c.grey);
    EXPECT_EQ(!tb.ring.empty(), c.edge);
    if (c.edge) {
      // The edge surrounds the body and never covers it.
      EXPECT_GT(CountNonZero(tb.ring), CountNonZero(tb.body) / 2);
      for (size_t i = 0; i < tb.body.size(); ++i)
        if (tb.body[i] == 255) {
          EXPECT_EQ(tb.ring[i], 0) << i;
        }
      // The edge spills out of the body's box by the edge size on every side.
      const TextBitmap& body = without[c.grey];
      EXPECT_EQ(tb.x0, body.x0 - 2);
      EXPECT_EQ(tb.y0, body.y0 - 2);
      EXPECT_EQ(tb.w, body.w + 4);
      EXPECT_EQ(tb.h, body.h + 4);
    } else {
      without[c.grey] = tb;
    }
    // Measuring never includes the edge.
    EXPECT_EQ(tb.advance, plainWidth);
    EXPECT_EQ(MeasureTextWithFont(text, -1, h, 0), plainWidth);
  }
}

// Every printable ASCII character but the space leaves ink at every size
// and type: full hinting drops IPA Gothic's underscore at most sizes, and a
// text's "_" then went missing (screenshot names among them), while its
// advance, the layout, stays the hinted one.
TEST_F(RenderingTypes, EveryInkedCharacterDrawsAtEverySize) {
  for (const int type : {KIT_FONT_PLAIN, KIT_FONT_ANTIALIAS}) {
    for (int size = 8; size <= 32; ++size) {
      const int h = Font("MS Gothic", size, type, 0);
      for (char c = '!'; c <= '~'; ++c) {
        const TextBitmap tb = font::FontForHandle(h)->Render(std::string(1, c));
        EXPECT_GT(CountNonZero(tb.body), 0) << "'" << c << "' at " << size << " px, type " << type;
      }
    }
  }
  EXPECT_EQ(MeasureTextWithFont("a_b", -1, Font("MS Gothic", 16), 0),
            MeasureTextWithFont("a-b", -1, Font("MS Gothic", 16), 0));
}

TEST_F(RenderingTypes, EdgeSizeGrowsTheRingAndThicknessWidensStrokes) {
  TextBitmap e1 = font::FontForHandle(Font("MS Gothic", 16, KIT_FONT_PLAIN_EDGE, 1))->Render("I");
  TextBitmap e3 = font::FontForHandle(Font("MS Gothic", 16, KIT_FONT_PLAIN_EDGE, 3))->Render("I");
  EXPECT_EQ(e3.w, e1.w + 4);
  EXPECT_EQ(e3.h, e1.h + 4);
  EXPECT_GT(CountNonZero(e3.ring), CountNonZero(e1.ring));
  // An edge size of 0 draws no edge even with an edge type.
  EXPECT_TRUE(font::FontForHandle(Font("MS Gothic", 16, KIT_FONT_PLAIN_EDGE, 0))->Render("I").ring.empty());

  // Thickness 7 and up is bold: a real bold face where the family has one,
  // emboldened outlines where not; widths stay those of the regular face for
  // emboldened faces.
  for (const char* face : {"MS Gothic", "Arial"}) {
    SCOPED_TRACE(face);
    const int regular = Font(face, 24, KIT_FONT_PLAIN, 0, 5);
    const int bold = Font(face, 24, KIT_FONT_PLAIN, 0, 9);
    EXPECT_GT(CountNonZero(font::FontForHandle(bold)->Render("lHl").body),
              CountNonZero(font::FontForHandle(regular)->Render("lHl").body) * 5 / 4);
  }
  EXPECT_EQ(MeasureTextWithFont("漢字abc", -1, Font("MS Gothic", 24, 0, 0, 9), 0),
            MeasureTextWithFont("漢字abc", -1, Font("MS Gothic", 24, 0, 0, 5), 0));
}

// ---- measuring -------------------------------------------------------------------------

class Measuring : public TextTest {};

TEST_F(Measuring, WidthsOfAsciiKanaKanjiAndMixedText) {
  struct Case {
    const char* face;
    int size;
    const char* text;
    int width;
  };
  const Case cases[] = {
      // IPA Gothic: half-width ASCII, full-width kana and kanji.
      {"MS Gothic", 16, "Hello", 40},
      {"MS Gothic", 16, "ひらがなカタカナ", 128},
      {"MS Gothic", 16, "漢字", 32},
      {"MS Gothic", 16, "Aあ漢1", 48},
      {"MS Gothic", 24, "ｶﾀｶﾅ", 48},  // half-width katakana
      {"MS Gothic", 16, "", 0},
      // Liberation Sans for Latin; kana and kanji come from the Japanese fallback face.
      {"Arial", 16, "Hello", 35},
      {"Arial", 16, "あ漢", 32},
      {"Arial", 16, "Hi あ", 35},  // hinted advances of Liberation Sans 2.1.5: 12 + 4 + 4, then 16
      // Noto Sans CJK KR: Hangul is 0.92 em wide.
      {"Malgun Gothic", 20, "한국어", 54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + c.text);
    const int h = Font(c.face, c.size);
    EXPECT_EQ(MeasureTextWithFont(c.text, -1, h, 0), c.width);
    // The width of a string is the sum of its characters' widths.
    int sum = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(c.text);
    const auto* end = p + std::strlen(c.text);
    while (p < end) {
      const auto* start = p;
      p += utf8::Decode(p, end).length;
      sum += MeasureTextWithFont(reinterpret_cast<const char*>(start), static_cast<int>(p - start), h, 0);
    }
    EXPECT_EQ(sum, c.width);
  }
}

TEST_F(Measuring, ByteLengthLimitsTheTextAndControlsTakeNoRoom) {
  const int h = Font("MS Gothic", 16);
  EXPECT_EQ(MeasureTextWithFont("ABCDEF", 3, h, 0), 24);
  EXPECT_EQ(MeasureTextWithFont("AB\0CD", 5, h, 0), 16);  // stops at the terminator
  EXPECT_EQ(MeasureTextWithFont("A\tB\r\n", -1, h, 0), 16);
  EXPECT_EQ(MeasureTextWithFont(nullptr, 5, h, 0), 0);
  EXPECT_EQ(MeasureTextWithFont("あい", 3, h, 0), 16);
}

// ---- fallback faces and bad UTF-8 -----------------------------------------------------------

class Fallback : public TextTest {};

TEST_F(Fallback, MissingCharactersComeFromAFaceThatHasThem) {
  // Liberation Sans has no kana; the kana is IPA Gothic's, not an empty box.
  TextBitmap fromArial = font::FontForHandle(Font("Arial", 16))->Render("あ");
  TextBitmap fromGothic = font::FontForHandle(Font("MS Gothic", 16))->Render("あ");
  EXPECT_EQ(fromArial.w, fromGothic.w);
  EXPECT_EQ(fromArial.body, fromGothic.body);
  // IPA Gothic has no Hangul; a CJK face that has it draws it.
  const int gothic = Font("MS Gothic", 16);
  TextBitmap hangul = font::FontForHandle(gothic)->Render("한");
  TextBitmap box = font::FontForHandle(gothic)->Render("\xF4\x8F\xBF\xBD");  // U+10FFFD: no face has it
  EXPECT_GT(CountNonZero(hangul.body), 20);
  EXPECT_NE(hangul.body, box.body);
  // Greek, arrows and the replacement character are in DejaVu Sans.
  EXPECT_GT(CountNonZero(font::FontForHandle(gothic)->Render("Ωᚠ").body), 10);
  // A character no face has shows the replacement glyph.
  TextBitmap replacement = font::FontForHandle(gothic)->Render("\xEF\xBF\xBD");
  EXPECT_EQ(box.body, replacement.body);
  EXPECT_GT(CountNonZero(replacement.body), 10);
}

TEST_F(Fallback, BadUtf8DrawsReplacementGlyphsAndNeverReadsPastTheEnd) {
  const int h = Font("MS Gothic", 16);
  const int rw = MeasureTextWithFont("\xEF\xBF\xBD", -1, h, 0);
  ASSERT_GT(rw, 0);
  EXPECT_EQ(MeasureTextWithFont("A\x80" "B", -1, h, 0), 16 + rw);
  EXPECT_EQ(MeasureTextWithFont("\xC3", -1, h, 0), rw);
  // A buffer holding exactly a cut character and no terminator: the sanitizer
  // build catches a read past it.
  auto cut = std::make_unique<char[]>(2);
  cut[0] = '\xE3';
  cut[1] = '\x81';
  EXPECT_EQ(MeasureTextWithFont(cut.get(), 2, h, 0), rw);
  EXPECT_EQ(DrawTextWithFont(0, 0, "\xE3\x81", PackColor(255, 255, 255), h, 0, 0), 0);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) lit += Px(x, y) != 0;
  EXPECT_GT(lit, 10);

  // CharByteLength reads only the lead byte.
  const struct {
    const char* s;
    int n;
  } lens[] = {{"A", 1}, {"", 1}, {"\xC3\xA9", 2}, {"\xE3\x81\x82", 3}, {"\xF0\x9F\x98\x80", 4},
              {"\xF8", 5}, {"\xFC", 6}, {"\x80", -1}, {"\xBF", -1}, {"\xFE", -1}, {"\xFF", -1}};
  for (const auto& l : lens) EXPECT_EQ(CharByteLength(65001, l.s), l.n) << l.s;
  EXPECT_EQ(CharByteLength(65001, nullptr), -1);
}

// ---- handles, clamps, the default font ---------------------------------------------------------

class FontHandles : public TextTest {};

TEST_F(FontHandles, HandlesAreNeverReusedAndInvalidOnesFail) {
  const int a = Font("MS Gothic", 16);
  const int b = Font("Arial", 16);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, a);
  EXPECT_EQ(IsFontValid(a), 1);
  EXPECT_EQ(GetFontTextureCacheFlag(a), 1);
  EXPECT_EQ(DeleteFontObject(a), 0);
  EXPECT_EQ(DeleteFontObject(a), -1);
  EXPECT_EQ(IsFontValid(a), 0);
  EXPECT_EQ(GetFontTextureCacheFlag(a), 0);
  const int c = Font("MS Gothic", 16);
  EXPECT_GT(c, b);
  DeleteAllFonts();
  EXPECT_EQ(IsFontValid(b), 0);
  EXPECT_EQ(IsFontValid(c), 0);
  EXPECT_GT(Font("MS Gothic", 16), c);
  for (int bad : {0, -1, -2, a, 99999}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(IsFontValid(bad), 0);
    EXPECT_EQ(DrawTextWithFont(0, 0, "A", 0xFFFFFF, bad, 0, 0), -1);
    EXPECT_EQ(MeasureTextWithFont("A", -1, bad, 0), -1);
    EXPECT_EQ(DrawTextScaledF(0, 0, 2, 2, "A", 0xFFFFFF, bad, 0, 0), -1);
    EXPECT_EQ(DrawTextRotated(0, 0, 1, 1, 0, 0, 1, 0xFFFFFF, bad, 0, 0, "A"), -1);
  }
}

TEST_F(FontHandles, ParametersAreClampedAndMissingFacesStillDraw) {
  struct Case {
    int size, thickness, edge;
    int wantSize, wantThickness, wantEdge;
  };
  const Case cases[] = {{0, 5, 1, 1, 5, 1},      {-7, 5, 1, 1, 5, 1},     {1000, 5, 1, 512, 5, 1},
                        {512, 10, 12, 512, 9, 9}, {16, -1, -1, 16, 5, 1}, {16, -3, 0, 16, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const int h = CreateFontObject("No Such Face", c.size, c.thickness, KIT_FONT_PLAIN_EDGE, 7, c.edge, 0, -1);
    ASSERT_GT(h, 0);
    const font::FontParams& p = font::FontForHandle(h)->Params();
    EXPECT_EQ(p.size, c.wantSize);
    EXPECT_EQ(p.thickness, c.wantThickness);
    EXPECT_EQ(p.edgeSize, c.wantEdge);
    EXPECT_EQ(DrawTextWithFont(0, 0, "Aあ", 0xFFFFFF, h, 0, 0), 0);
    EXPECT_GT(MeasureTextWithFont("Aあ", -1, h, 0), 0);
  }
  // An unlisted type reads bit 0 as the edge; an edge size of 0 still draws none.
  const int h = CreateFontObject(nullptr, 16, 5, 99, 7, 0, 1, -1);
  ASSERT_GT(h, 0);
  EXPECT_FALSE(font::FontForHandle(h)->HasEdge());
  EXPECT_EQ(MeasureTextWithFont("AB", -1, h, 0), 16);
}

TEST_F(FontHandles, GlyphsAreCachedPerHandle) {
  const int a = Font("MS Gothic", 16);
  const int b = Font("MS Gothic", 16);
  DrawTextWithFont(0, 0, "あいうAB", 0xFFFFFF, a, 0, 0);
  EXPECT_EQ(font::FontForHandle(a)->CachedGlyphs(), 5u);
  EXPECT_EQ(font::FontForHandle(b)->CachedGlyphs(), 0u);
  DrawTextWithFont(0, 0, "ABあ", 0xFFFFFF, a, 0, 0);
  EXPECT_EQ(font::FontForHandle(a)->CachedGlyphs(), 5u);
  // A cache past its bound is dropped before the next text, never during one.
  std::string many;
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 1100; ++cp) {
    many += static_cast<char>(0xE0 | (cp >> 12));
    many += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    many += static_cast<char>(0x80 | (cp & 0x3F));
  }
  EXPECT_EQ(MeasureTextWithFont(many.c_str(), -1, a, 0), 1100 * 16);
  EXPECT_EQ(font::FontForHandle(a)->CachedGlyphs(), 1105u);
  EXPECT_EQ(MeasureTextWithFont("A", -1, a, 0), 8);
  EXPECT_EQ(font::FontForHandle(a)->CachedGlyphs(), 1u);
}

TEST_F(FontHandles, DefaultFontFollowsItsSettings) {
  SetDefaultFontFace("MS Gothic", KIT_CHARSET_UTF8);
  SetDefaultFontSize(10);
  EXPECT_EQ(MeasureTextDefaultFont("AB", -1), 10);
  SetDefaultFontSize(20);
  EXPECT_EQ(MeasureTextDefaultFont("ABあ", -1), 40);
  EXPECT_EQ(MeasureTextDefaultFont("ABあ", 1), 10);
  SetDefaultFontSize(0);
  EXPECT_EQ(font::DefaultFont()->Size(), 1);
  SetDefaultFontSize(9999);
  EXPECT_EQ(font::DefaultFont()->Size(), 512);
  SetDefaultFontSize(12);
  SetDefaultFontStyle(KIT_FONT_ANTIALIAS_8X8_EDGE);
  EXPECT_TRUE(font::DefaultFont()->Antialiased());
  EXPECT_TRUE(font::DefaultFont()->HasEdge());
  SetDefaultFontThickness(9);
  EXPECT_EQ(font::DefaultFont()->Params().thickness, 9);
  // DeleteAllFonts leaves the default font usable.
  DeleteAllFonts();
  EXPECT_EQ(MeasureTextDefaultFont("A", -1), 6);

  SetDefaultFontStyle(KIT_FONT_PLAIN);
  SetDefaultFontThickness(5);
  SetDefaultFontSize(8);
  EXPECT_EQ(DrawFormattedText(1, 1, PackColor(255, 255, 255), "%02d:%s", 7, "T"), 0);
  EXPECT_EQ(DrawTextDefaultFont(1, 1, "07:T", PackColor(255, 255, 255)), 0);  // same pixels again
  const auto once = Screen();
  KitResizeBackScreen(24, 16);
  DrawTextDefaultFont(1, 1, "07:T", PackColor(255, 255, 255));
  EXPECT_EQ(Screen(), once);
  int lit = 0;
  for (const auto& row : once) lit += static_cast<int>(std::count(row.begin(), row.end(), '#'));
  EXPECT_GT(lit, 20);
  // A long formatted text is not cut.
  const std::string longText(2000, 'x');
  EXPECT_EQ(DrawFormattedText(0, 0, 0xFFFFFF, "%s", longText.c_str()), 0);
}

// ---- scaled and rotated text ---------------------------------------------------------------------

class Transformed : public TextTest {};

TEST_F(Transformed, PlacementMatchesScaleAndRotation) {
  const int h = Font("MS Gothic", 16);
  font::FontObject* f = font::FontForHandle(h);
  TextBitmap tb = f->Render("L");
  ASSERT_GT(tb.w, 0);
  // Scale 1 at a whole position reproduces the bitmap.
  font::PlacedBitmap same = font::PlaceTextBitmap(tb, 5, 3, 1, 1, 0, 0, 0, false, -100, -100, 100, 100);
  EXPECT_EQ(same.x, 5 + tb.x0);
  EXPECT_EQ(same.y, 3 + tb.y0);
  EXPECT_EQ(Art(same.body, same.w, same.h), Art(tb.body, tb.w, tb.h));
  // Scale 2 doubles every pixel.
  font::PlacedBitmap twice = font::PlaceTextBitmap(tb, 0, 0, 2, 2, 0, 0, 0, false, -100, -100, 100, 100);
  ASSERT_EQ(twice.w, tb.w * 2);
  ASSERT_EQ(twice.h, tb.h * 2);
  for (int y = 0; y < twice.h; ++y)
    for (int x = 0; x < twice.w; ++x)
      EXPECT_EQ(twice.body[static_cast<size_t>(y) * twice.w + x], tb.body[static_cast<size_t>(y / 2) * tb.w + x / 2]);
  // A quarter turn clockwise about the cell's top-left: the text runs downwards.
  const double quarter = std::acos(-1.0) / 2;
  font::PlacedBitmap turned = font::PlaceTextBitmap(tb, 0, 0, 1, 1, 0, 0, quarter, false, -100, -100, 100, 100);
  ASSERT_EQ(turned.w, tb.h);
  ASSERT_EQ(turned.h, tb.w);
  EXPECT_EQ(turned.x, -(tb.y0 + tb.h));
  EXPECT_EQ(turned.y, tb.x0);
  for (int y = 0; y < turned.h; ++y)
    for (int x = 0; x < turned.w; ++x)
      EXPECT_EQ(turned.body[static_cast<size_t>(y) * turned.w + x],
                tb.body[static_cast<size_t>(turned.w - 1 - x) * tb.w + y]);
  // The rotation centre is the point that lands on (x, y).
  font::PlacedBitmap centred = font::PlaceTextBitmap(tb, 50, 50, 1, 1, 8, 8, quarter, false, -100, -100, 200, 200);
  EXPECT_EQ(centred.x, 50 - (tb.y0 + tb.h - 8));
  EXPECT_EQ(centred.y, 50 + tb.x0 - 8);
  // Clipping bounds the work for huge scales and far-off positions.
  font::PlacedBitmap clipped = font::PlaceTextBitmap(tb, 0, 0, 1e6, 1e6, 0, 0, 0, true, 0, 0, 24, 16);
  EXPECT_LE(clipped.w, 24);
  EXPECT_LE(clipped.h, 16);
  EXPECT_EQ(font::PlaceTextBitmap(tb, 1e12, 0, 1, 1, 0, 0, 0, true, 0, 0, 24, 16).w, 0);
}

TEST_F(Transformed, ScaledAndRotatedDrawsReachTheScreen) {
  const int h = Font("MS Gothic", 8, KIT_FONT_PLAIN_EDGE);
  EXPECT_EQ(DrawTextScaledF(2.0f, 1.0f, 1.5, 1.5, "T", PackColor(255, 255, 255), h, PackColor(255, 0, 0), 0), 0);
  int white = 0, red = 0;
  for (const auto& row : Screen()) {
    white += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    red += static_cast<int>(std::count(row.begin(), row.end(), 'o'));
  }
  EXPECT_GT(white, 8);
  EXPECT_GT(red, 8);
  KitResizeBackScreen(24, 16);
  EXPECT_EQ(DrawTextRotated(12, 2, 1, 1, 0, 0, std::acos(-1.0) / 2, PackColor(255, 255, 255), h, 0, 0, "T"), 0);
  // The turned "T": its bar is now a column left of x = 12.
  const auto screen = Screen();
  int barColumn = -1;
  for (int x = 0; x < 24; ++x) {
    int n = 0;
    for (int y = 0; y < 16; ++y) n += screen[y][x] == '#';
    if (n >= 4) barColumn = x;
  }
  EXPECT_GE(barColumn, 4);
  EXPECT_LT(barColumn, 12);
  // Degenerate transforms draw nothing and do not fail.
  EXPECT_EQ(DrawTextScaledF(0, 0, 0, 1, "T", 0xFFFFFF, h, 0, 0), 0);
  EXPECT_EQ(DrawTextScaledF(NAN, 0, 1, 1, "T", 0xFFFFFF, h, 0, 0), 0);
  EXPECT_EQ(DrawTextRotated(0, 0, 1, 1, 0, 0, INFINITY, 0xFFFFFF, h, 0, 0, "T"), 0);
}

}  // namespace
