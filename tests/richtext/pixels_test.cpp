// A rich text drawn onto a small back screen, pixel for pixel, on the
// installed Japanese face (plain rendering): a coloured glyph over its drop
// shadow, an icon inline after it, and the sampling of sharp and plain icons.
#include "platform/render/draw_state.h"
#include "rich_text_fixture.h"
#include "support/test_icons.h"

namespace rich_text_test {
namespace {

// The back screen as rows: '.' black, '#' white, 'o' red, 'b' blue, '?' else.
std::vector<std::string> Art(int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = KitBackScreen().Row(y)[x] & 0xFFFFFFu;
      r += p == 0 ? '.' : p == 0xFFFFFF ? '#' : p == 0xFF0000 ? 'o' : p == 0x0000FF ? 'b' : '?';
    }
    rows.push_back(r);
  }
  return rows;
}

TEST_F(RichTextTest, ShadowedGlyphAndIconPixels) {
  KitResizeBackScreen(20, 12);
  SystemDatabase.SetNumber(12, 2, 0, 255), SystemDatabase.SetNumber(12, 2, 1, 255), SystemDatabase.SetNumber(12, 2, 2, 255);
  SystemDatabase.SetNumber(12, 3, 0, 255), SystemDatabase.SetNumber(12, 3, 1, 0), SystemDatabase.SetNumber(12, 3, 2, 0);
  const int icon = CreateRenderTarget(3, 4);
  SetDrawTarget(icon);
  DrawRectangle(0, 0, 3, 4, PackColor(0, 0, 255), 1);
  SetDrawTarget(KIT_BACK_SCREEN);
  InstallTestIcon(1, icon, 3, 4);
  GameScreen.textShadow = 1;
  rt_.originX = 2;
  rt_.originY = 1;
  Show(MakeTextToken(TEXT_CODE_FONT_SIZE, 8) + MakeTextToken(TEXT_CODE_SHADOW_COLOR, 3 + 1) +
       MakeTextToken(TEXT_CODE_SHADOW_ON) + MakeTextToken(TEXT_CODE_COLOR, 2) + "T" + MakeTextToken(TEXT_CODE_ICON, 1));
  // The glyph cell's top at the origin's row, its shadow one pixel down and
  // right; the icon after the glyph's advance, standing on the line's bottom.
  const std::vector<std::string> expected = {
      "....................",
      "....................",
      "..#####.............",
      "...o#ooo............",
      "....#o..............",
      "....#o.bbb..........",
      "....#o.bbb..........",
      "....#o.bbb..........",
      ".....o.bbb..........",
      "....................",
      "....................",
      "....................",
  };
  EXPECT_EQ(Art(20, 12), expected);
}

}  // namespace
}  // namespace rich_text_test

namespace rich_text_test {
namespace {

// The Windows faces of the default-face table resolve to installed faces, so a
// Japanese game's first choice draws kanji.
TEST_F(RichTextTest, JapaneseDefaultFaceDrawsKanji) {
  SetByte(GIB_Language, 0);
  SelectDefaultFont();
  EXPECT_EQ(GameFontTable.defaultFace, "Yu Gothic UI");
  KitResizeBackScreen(40, 24);
  SystemDatabase.SetNumber(12, 0, 0, 255), SystemDatabase.SetNumber(12, 0, 1, 255), SystemDatabase.SetNumber(12, 0, 2, 255);
  Show("漢");
  int lit = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) lit += (KitBackScreen().Row(y)[x] & 0xFFFFFFu) == 0xFFFFFFu;
  EXPECT_GT(lit, 20);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace rich_text_test

namespace rich_text_test {
namespace {

// A sharp icon draws nearest-neighbour whatever mode is in force, and leaves
// behind the owner's mode (nearest when the owner draws nearest, else the
// game's smoothing setting), not the one it found; a plain icon draws in, and
// leaves, the mode in force.
TEST_F(RichTextTest, SharpIconSamplingAndTheModeItLeaves) {
  struct Case {
    const char* name;
    int code, ownerNearest, gameSmoothing, found;
    bool drawnSharp;
    int after;
  };
  const Case cases[] = {
      {"sharp in a smoothing owner", TEXT_CODE_ICON_SHARP, 0, 1, 1, true, 1},
      {"sharp: the game's setting, not the mode found", TEXT_CODE_ICON_SHARP, 0, 0, 1, true, 0},
      {"sharp in a nearest owner", TEXT_CODE_ICON_SHARP, 1, 1, 1, true, 0},
      {"plain: drawn and left in the mode found", TEXT_CODE_ICON, 0, 0, 1, false, 1},
      {"plain under nearest", TEXT_CODE_ICON, 0, 1, 0, true, 0},
  };
  KitResizeBackScreen(16, 8);
  // Stretched four times.
  InstallTestIcon(1, MakeRedBlueIcon(), 2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetByte(GIB_ImageSmoothing, c.gameSmoothing);
    rt_.ownerDrawsNearest = c.ownerNearest;
    ClearDrawScreen();
    SetSamplingMode(c.found);
    Show(MakeTextToken(TEXT_CODE_ICON_SIZE, 400) + MakeTextToken(c.code, 1));
    const std::string row = Art(8, 1)[0];
    if (c.drawnSharp) EXPECT_EQ(row, "oooobbbb");
    else EXPECT_EQ(row.substr(2, 4), "????") << row;
    EXPECT_EQ(DrawState().samplingMode, c.after);
  }
}

}  // namespace
}  // namespace rich_text_test
