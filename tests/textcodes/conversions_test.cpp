// The token conversions: back to escape text and edit text, the literal
// backslash restore, the upgrade of the older stored form, round trips
// through the expansion, and damaged input.
#include "presentation/text_tokens.h"
#include "presentation/token_conversions.h"
#include "text_codes_fixture.h"

namespace textcodes_test {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(TokensToEscapeText, ArgumentLessTokensAreWrittenBack) {
  const std::pair<int, const char*> cases[] = {
      {1, "\\"},      {5, "\\E"},    {6, "\\N"},      {9, "\\r["},    {11, "\\<"},    {14, "\\."},
      {15, "\\!"},    {16, "\\^"},   {19, "<L>"},     {20, "<C>"},    {21, "<R>"},    {23, "\\img["},
      {26, "\\A+"},   {27, "\\A-"},  {32, "\\>"},     {34, "\\imgS["}, {40, "\\sh+"}, {41, "\\sh-"},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(TokensToEscapeText("a" + Bytes({1, 2, code}) + "b"), std::string("a") + text + "b") << code;
}

TEST(TokensToEscapeText, LengthFiveTokensGoOthersStay) {
  // Font size, line height, icon, move, icon size: removed.
  const std::string removed = Bytes({1, 5, 3, 14, 30, 1}) + Bytes({1, 5, 4, 14, 30, 1}) + Bytes({1, 5, 22, 14, 14, 20}) +
                              Bytes({1, 5, 24, 92, 22, 1}) + Bytes({1, 5, 37, 14, 14, 62});
  EXPECT_EQ(TokensToEscapeText("x" + removed + "y"), "xy");
  // Colour, speed, font type, line spacing, narrowing: kept.
  const std::string kept = Bytes({1, 6, 2, 14, 14, 16, 1}) + Bytes({1, 6, 12, 14, 14, 17, 1}) +
                           Bytes({1, 4, 17, 15, 1}) + Bytes({1, 4, 18, 29, 59}) + Bytes({1, 3, 7, 120});
  EXPECT_EQ(TokensToEscapeText("x" + kept + "y"), "x" + kept + "y");
  // A kept token's closing 0x01 followed by bytes 2 or 5 is not a token.
  const std::string colourThenControl = Bytes({1, 6, 2, 14, 14, 16, 1, 5, 3, 'z'});
  EXPECT_EQ(TokensToEscapeText(colourThenControl), colourThenControl);
}

TEST(TokensToEscapeText, ImageNameWithLiteralBackslash) {
  const std::string text = Bytes({1, 2, 23}) + "pic" + Bytes({1, 2, 1}) + "a.png]";
  EXPECT_EQ(TokensToEscapeText(text), "\\img[pic\\a.png]");
}

TEST(TokensToEscapeText, DamagedTokensEnd) {
  // Length byte 2 with a code outside the table, or cut short; length 5 cut
  // short (removed up to the end); a lone marker; a marker with length 0 or
  // a negative length.
  const std::pair<std::string, std::string> cases[] = {
      {Bytes({1, 2, 8, 'a'}), Bytes({1, 2, 8, 'a'})},
      {Bytes({'a', 1, 2}), Bytes({'a', 1, 2})},
      {Bytes({'a', 1, 5, 3, 14}), "a"},
      {Bytes({'a', 1}), Bytes({'a', 1})},
      {Bytes({1, 0, 1, 2, 5}), Bytes({1, 0}) + "\\E"},
      {Bytes({1, 0xFF, 1, 2, 1}), Bytes({1, 0xFF}) + "\\"},
      {Bytes({1, 100, 'a', 'b'}), Bytes({1, 100, 'a', 'b'})},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TokensToEscapeText(in), out);
}

TEST(TokensToEditText, LineFeedsBecomeBackslashN) {
  EXPECT_EQ(TokensToEditText("one\ntwo"), "one\\ntwo");
  EXPECT_EQ(TokensToEditText(Bytes({1, 2, 5}) + "a\n\n" + Bytes({1, 5, 3, 14, 30, 1})), "\\Ea\\n\\n");
  // A byte 10 inside a kept token is an argument, not a line feed.
  const std::string fontType = Bytes({1, 4, 17, 10, 1});
  EXPECT_EQ(TokensToEditText(fontType + "\n"), fontType + "\\n");
}

TEST(RestoreLiteralBackslashes, OnlyBackslashTokensChange) {
  const std::string colour = Bytes({1, 6, 2, 14, 14, 16, 1});
  EXPECT_EQ(RestoreLiteralBackslashes("a" + Bytes({1, 2, 1}) + "b\\c" + colour + Bytes({1, 2, 5})),
            "a\\b\\c" + colour + Bytes({1, 2, 5}));
  EXPECT_EQ(RestoreLiteralBackslashes(Bytes({1, 2})), Bytes({1, 2}));
  EXPECT_EQ(RestoreLiteralBackslashes("plain"), "plain");
}

TEST(UpgradeOldTextTokens, EveryOldCode) {
  // Old code, length byte of the current form, current code.
  const int rows[][3] = {
      {0x01, 2, 0x01}, {0x02, 6, 0x02}, {0x11, 4, 0x11}, {0x03, 5, 0x03}, {0x04, 5, 0x04}, {0x05, 2, 0x05},
      {0x06, 2, 0x06}, {0x07, 3, 0x07}, {0x09, 2, 0x09}, {0x20, 2, 0x20}, {0x0B, 2, 0x0B}, {0x0C, 6, 0x0C},
      {0x0E, 2, 0x0E}, {0x0F, 2, 0x0F}, {0x10, 2, 0x10}, {0x12, 4, 0x12}, {0x13, 2, 0x13}, {0x14, 2, 0x14},
      {0x15, 2, 0x15}, {0x16, 5, 0x16}, {0x17, 2, 0x17}, {0x18, 5, 0x18}, {0x19, 5, 0x19}, {0x1A, 2, 0x1A},
      {0x1B, 2, 0x1B}, {0x1D, 5, 0x1D}, {0x1E, 5, 0x1E}, {0x1F, 2, 0x01},
  };
  for (const auto& row : rows) {
    // The old token with argument bytes of its length, then an old edge-on
    // token: the walk must resume right after the first token's arguments.
    std::string arguments(static_cast<size_t>(row[1] - 2), '\x20');
    const std::string old = "a" + Bytes({1, row[0]}) + arguments + Bytes({1, 5}) + "z";
    const std::string current = "a" + Bytes({1, row[1], row[2]}) + arguments + Bytes({1, 2, 5}) + "z";
    EXPECT_EQ(UpgradeOldTextTokens(old), current) << row[0];
  }
}

TEST(UpgradeOldTextTokens, MillionsOfTokensInOnePass) {
  // Rewritten in place, each token moved the rest of the text: this took hours.
  std::string old, current;
  for (int i = 0; i < 4000000; ++i) {
    old += Bytes({1, 1});
    current += Bytes({1, 2, 1});
  }
  EXPECT_EQ(UpgradeOldTextTokens(old), current);
}

TEST(UpgradeOldTextTokens, HandMadeTexts) {
  // No marker: unchanged, whatever other bytes it holds.
  const std::string noMarker = Bytes({'a', 2, 0x11, 0x1F, 'b'});
  EXPECT_EQ(UpgradeOldTextTokens(noMarker), noMarker);
  // The old colour form keeps its closing 0x01, which is not read as a marker.
  EXPECT_EQ(UpgradeOldTextTokens(Bytes({1, 2, 14, 14, 16, 1, 2, 'x'})), Bytes({1, 6, 2, 14, 14, 16, 1, 2, 'x'}));
  // An unknown old code and a trailing marker stay as they are.
  EXPECT_EQ(UpgradeOldTextTokens(Bytes({1, 8, 'a', 1})), Bytes({1, 8, 'a', 1}));
  // Cut short: the token is rewritten, the walk ends at the end.
  EXPECT_EQ(UpgradeOldTextTokens(Bytes({'a', 1, 3, 14})), Bytes({'a', 1, 5, 3, 14}));
  // Old literal backslashes in a path.
  EXPECT_EQ(RestoreLiteralBackslashes(UpgradeOldTextTokens("a" + Bytes({1, 1}) + "b" + Bytes({1, 0x1F}) + "c")),
            "a\\b\\c");
}

TEST_F(TextCodesTest, RoundTripTokensToEscapeTextAndBack) {
  // Texts whose tokens all survive TokensToEscapeText (argument-less ones
  // become escapes again, the others stay tokens): expanding the escape text
  // gives the same tokens.
  const char* texts[] = {
      "\\E\\N\\<\\>\\.\\!\\^\\A+\\A-\\sh+\\sh-",
      "<L>left<C>centre<R>right",
      "\\r[base,ruby]\\img[face.png]\\imgS[x.png]",
      "\\c[3]colour\\sp[20]\\font[1]\\space[-4]\\-[10]text",
      "tail\\",
      "a\\q",
      "\xe3\x81\x82\\c[12]\xe3\x81\x84",
  };
  for (const char* t : texts) {
    const std::string tokens = Expand(t);
    EXPECT_EQ(Expand(TokensToEscapeText(tokens)), tokens) << t;
  }
  // Every argument-less code round-trips on its own.
  for (int code = 1; code <= TEXT_CODE_LAST; ++code) {
    if (TEXT_TOKEN_LAYOUTS[code].lengthByte != 2) continue;
    const std::string token = MakeTextToken(code);
    EXPECT_EQ(Expand(TokensToEscapeText(token)), token) << code;
  }
}

}  // namespace
}  // namespace textcodes_test
