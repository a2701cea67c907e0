// ExpandTextCodes and ScanTextCodes: the exact token bytes of every display
// escape, the value escapes with nesting and the second pass, the modes of
// the show-message command, and text that already holds tokens.
#include <new>
#include <set>
#include <thread>

#include "presentation/text_tokens.h"

#include "text_codes_fixture.h"

namespace textcodes_test {
namespace {

struct TokenCase {
  const char* escape;
  std::string bytes;
};

// Every token code, each argument encoding, the clamps at both ends and the
// number reading (white space and sign, no digits). Expected bytes are
// written out by hand from the token layout.
const TokenCase kTokenCases[] = {
    {"\\\\", "\x01\x02\x01" ""},
    {"\\q", "\x01\x02\x01" "q"},
    {"\\c[5]", "\x01\x06\x02\x0e\x0e\x13\x01" ""},
    {"\\c[-3]", "\x01\x06\x02\x0e\x0e\x0e\x01" ""},
    {"\\c[4100]", "\x01\x06\x02\x0f\x0e\x12\x01" ""},
    {"\\c[ +7]", "\x01\x06\x02\x0e\x0e\x15\x01" ""},
    {"\\c[x]", "\x01\x06\x02\x0e\x0e\x0e\x01" ""},
    {"\\c[99999999999]", "\x01\x06\x02\x10\x2a\x1d\x01" ""},
    {"\\f[0]", "\x01\x05\x03\x0e\x10\x01" ""},
    {"\\f[130]", "\x01\x05\x03\x10\x10\x01" ""},
    {"\\f[5000]", "\x01\x05\x03\x1d\x35\x01" ""},
    {"\\m[0]", "\x01\x05\x04\x0e\x0f\x01" ""},
    {"\\m[100]", "\x01\x05\x04\x0f\x32\x01" ""},
    {"\\m[99999]", "\x01\x05\x04\x18\x0e\x01" ""},  // limited to the screen width, 640
    {"\\E", "\x01\x02\x05" ""},
    {"\\N", "\x01\x02\x06" ""},
    {"\\-[-5]", "\x01\x03\x07\x73" ""},
    {"\\-[500]", "\x01\x03\x07\xdc" ""},
    {"\\-[-500]", "\x01\x03\x07\x14" ""},
    {"\\r[abc,de]", "\x01\x02\x09" "abc,de]"},
    {"\\<", "\x01\x02\x0b" ""},
    {"\\sp[3]", "\x01\x06\x0c\x0e\x0e\x11\x01" ""},
    {"\\sp[0]", "\x01\x06\x0c\x1d\x4d\x4d\x01" ""},
    {"\\sp[-4]", "\x01\x06\x0c\x1d\x4d\x4d\x01" ""},
    {"\\sp[70000]", "\x01\x06\x0c\x1c\x37\x2e\x01" ""},
    {"\\.", "\x01\x02\x0e" ""},
    {"\\!", "\x01\x02\x0f" ""},
    {"\\^", "\x01\x02\x10" ""},
    {"\\font[2]", "\x01\x04\x11\x10\x01" ""},
    // The font type keeps n + 14 modulo 256, which the drawer limits to 0..3
    // (200 is a negative byte: font 0); a byte below 14, a control byte such
    // as a marker or a line feed, is written as font 0, which it reads as.
    {"\\font[9]", "\x01\x04\x11\x17\x01" ""},
    {"\\font[200]", "\x01\x04\x11\xd6\x01" ""},
    {"\\font[-13]", "\x01\x04\x11\x0e\x01" ""},
    {"\\font[242]", "\x01\x04\x11\x0e\x01" ""},
    {"\\font[-1]", "\x01\x04\x11\x0e\x01" ""},
    {"\\font[-4]", "\x01\x04\x11\x0e\x01" ""},
    {"\\font[-200]", "\x01\x04\x11\x46\x01" ""},
    {"\\space[5]", "\x01\x04\x12\x1d\x3b" ""},
    {"\\space[-2000]", "\x01\x04\x12\x0e\x0e" ""},
    {"\\space[2000]", "\x01\x04\x12\x2d\x1e" ""},
    {"<L>", "\x01\x02\x13" ""},
    {"<C>", "\x01\x02\x14" ""},
    {"<R>", "\x01\x02\x15" ""},
    {"\\i[12]", "\x01\x05\x16\x0e\x0e\x1a" ""},
    {"\\i[10000]", "\x01\x05\x16\x10\x2a\x1d" ""},
    {"\\img[a.png]", "\x01\x02\x17" "a.png]"},
    {"\\mx[-20]", "\x01\x05\x18\x5b\x42\x01" ""},
    {"\\my[6000]", "\x01\x05\x19\xaa\x1e\x01" ""},
    {"\\A+", "\x01\x02\x1a" ""},
    {"\\A-", "\x01\x02\x1b" ""},
    {"\\ax[-6000]", "\x01\x05\x1d\x0e\x0e\x01" ""},
    {"\\ay[1]", "\x01\x05\x1e\x5c\x17\x01" ""},
    {"\\iS[3]", "\x01\x05\x1f\x0e\x0e\x11" ""},
    {"\\>", "\x01\x02\x20" ""},
    {"\\cE[-1]", "\x01\x05\x21\x0e\x0e\x0e" ""},
    {"\\cE[-9]", "\x01\x05\x21\x0e\x0e\x0e" ""},
    {"\\cE[9999]", "\x01\x05\x21\x10\x2a\x1e" ""},
    {"\\imgS[b]", "\x01\x02\x22" "b]"},
    {"\\wE[9]", "\x01\x05\x23\x0e\x13\x01" ""},
    {"\\wE[0]", "\x01\x05\x23\x0e\x0f\x01" ""},
    {"\\cS[2]", "\x01\x05\x24\x0e\x0e\x11" ""},
    {"\\isize[1500]", "\x01\x05\x25\x0e\x1d\x35" ""},
    {"\\isize[48]", "\x01\x05\x25\x0e\x0e\x3e" ""},
    {"\\bx[-7]", "\x01\x05\x26\x5c\x0f\x01" ""},
    {"\\f+[3]", "\x01\x05\x27\x5c\x19\x01" ""},
    {"\\sh+", "\x01\x02\x28" ""},
    {"\\sh-", "\x01\x02\x29" ""},
    {"a\rb\r", "ab"},
};

TEST_F(TextCodesTest, EveryDisplayEscapeGivesItsTokenBytes) {
  Reports([] {
    for (const TokenCase& c : kTokenCases) {
      const std::string escape = c.escape;
      EXPECT_EQ(Expand(escape), c.bytes) << escape;
      // Inside other text the escape is replaced in place.
      EXPECT_EQ(Expand("ab" + escape + "yz"), "ab" + c.bytes + "yz") << escape;
    }
  });
}

TEST_F(TextCodesTest, EveryCodeOneToFortyOneIsWrittenExceptTheUnusedOnes) {
  std::set<int> codes;
  Reports([&] {
    for (const TokenCase& c : kTokenCases) {
      const std::string out = Expand(c.escape);
      for (size_t i = 0; i + 2 < out.size(); ++i)
        if (out[i] == '\x01' && out[i + 1] >= 2 && out[i + 1] <= 6) codes.insert(out[i + 2]);
    }
  });
  for (int code = 1; code <= 41; ++code)
    EXPECT_EQ(codes.count(code), code == 8 || code == 10 || code == 13 || code == 28 ? 0u : 1u) << code;
}

TEST_F(TextCodesTest, NoArgumentByteIsNulMarkerOrCarriageReturn) {
  // Extreme values of every escape with a number.
  const char* forms[] = {"c", "f", "m", "-", "sp", "font", "space", "i", "mx", "my", "ax", "ay",
                         "iS", "cE", "wE", "cS", "isize", "bx", "f+"};
  const char* values[] = {"-2147483648", "-65536", "-243", "-14", "-13", "-1", "0", "1", "242", "243",
                          "4095", "65535", "65536", "99999", "2147483647"};
  ScreenPixelWidth = 1 << 30;  // no screen-width limit
  Reports([&] {
    for (const char* f : forms)
      for (const char* v : values) {
        const std::string out = Expand(std::string("\\") + f + "[" + v + "]");
        ASSERT_GE(out.size(), 3u);
        ASSERT_EQ(out[0], '\x01');
        const size_t span = static_cast<unsigned char>(out[1]) + 1u;
        ASSERT_EQ(span, out.size()) << f << v;
        const bool closing = TEXT_TOKEN_LAYOUTS[static_cast<unsigned char>(out[2])].closingMarker;
        for (size_t i = 3; i < out.size() - (closing ? 1 : 0); ++i) {
          const unsigned char b = static_cast<unsigned char>(out[i]);
          EXPECT_TRUE(b != 0 && b != 1 && b != 13) << f << "[" << v << "] byte " << i << " = " << int(b);
        }
      }
  });
}

TEST_F(TextCodesTest, DoubledUnknownAndIncompleteBackslashes) {
  GameVariables.arrays[0][1] = 77;
  EXPECT_EQ(Expand("\\\\v[1]"), "\x01\x02\x01" "v[1]");  // no variable read
  EXPECT_EQ(Expand("\\q"), "\x01\x02\x01" "q");
  EXPECT_EQ(Expand("\\C[2]"), "\x01\x02\x01" "C[2]");
  EXPECT_EQ(Expand("\\\xe3\x81\x82"), "\x01\x02\x01" "\xe3\x81\x82");
  // Letters that begin some form but match none stay as typed.
  EXPECT_EQ(Expand("\\cx"), "\\cx");
  EXPECT_EQ(Expand("\\A"), "\\A");
  EXPECT_EQ(Expand("\\v0[1]"), "\\v0[1]");
  EXPECT_EQ(Expand("\\sp"), "\\sp");
  // \v[ and \pic[ need a character after their "[".
  EXPECT_EQ(Expand("\\v["), "\\v[");
  EXPECT_EQ(Expand("\\pic["), "\\pic[");
  // A backslash that ends the text.
  EXPECT_EQ(Expand("ab\\"), "ab\x01\x02\x01");
  EXPECT_EQ(Expand("\\\\\\"), "\x01\x02\x01\x01\x02\x01");
}

TEST_F(TextCodesTest, InstantEndBeforeAnAlignmentLetterKeepsTheLetters) {
  // "\<" takes its "<"; the rest is plain text, not an alignment code.
  EXPECT_EQ(Expand("\\<L>x"), "\x01\x02\x0b" "L>x");
  EXPECT_EQ(Expand("\\\\<C>"), "\x01\x02\x01\x01\x02\x14");
}

TEST_F(TextCodesTest, ValueEscapesReadTheVariableStore) {
  GameVariables.arrays[0][3] = 42;
  GameVariables.arrays[0][4] = -9;
  GameVariables.arrays[2][4] = 24;
  GameVariables.arrays[9][1] = 91;
  GameVariables.strings[1] = "hello";
  GameVariables.commonSelfNumbers[kCommonEvent][1] = 31;
  GameVariables.commonSelfStrings[kCommonEvent][1] = "cs6";
  gFakeSystem.numbers[10] = -1234;
  gFakeSystem.strings[3] = "sys3";
  GameVariables.mapOverride = kMap;
  GameVariables.SetNumber(VARID_MAP_SELF_BASE + kMapEvent * 10 + 2, 52);
  GameVariables.mapOverride = 7;  // another map holds another value
  GameVariables.SetNumber(VARID_MAP_SELF_BASE + kMapEvent * 10 + 2, 72);

  EXPECT_EQ(Expand("\\v[3]"), "42");
  EXPECT_EQ(Expand("\\v[4]"), "-9");
  EXPECT_EQ(Expand("\\v2[4]|\\v9[1]"), "24|91");
  EXPECT_EQ(Expand("<\\s[1]>"), "<hello>");
  EXPECT_EQ(Expand("\\self[2]"), "52");
  EXPECT_EQ(ExpandTextCodes("\\self[2]", kMapEvent, kCommonEvent, 7, false), "72");
  EXPECT_EQ(GameVariables.mapOverride, -1);
  EXPECT_EQ(Expand("\\cself[1]/\\cself[6]"), "31/cs6");
  EXPECT_EQ(Expand("\\sys[10]"), "-1234");
  EXPECT_EQ(Expand("\\sysS[3]"), "sys3");
  EXPECT_EQ(Expand("\\v[ 3 ]"), "42");
}

TEST_F(TextCodesTest, DatabaseEscapesByForm) {
  // Row 1 of type 0: number item 0 holds base + 1, string item 1 "<text>1".
  EXPECT_EQ(Expand("\\udb[0:1:0]"), "101");
  EXPECT_EQ(Expand("\\udb[0:1:1]"), "utext1");
  EXPECT_EQ(Expand("\\udb[0:1]"), "urow1");
  EXPECT_EQ(Expand("\\udb[0]"), "UserType");
  EXPECT_EQ(Expand("\\cdb[0:0:0]|\\cdb[0:1]|\\cdb[0]"), "200|crow1|VarType");
  EXPECT_EQ(Expand("\\sdb[0:1:1]|\\sdb[0:0]|\\sdb[0]"), "stext1|srow0|SysType");
  // A colon after the escape's own "]" does not count.
  EXPECT_EQ(Expand("\\udb[0] a:1:1"), "UserType a:1:1");
  // Absent types and rows give the names' placeholders.
  EXPECT_EQ(Expand("\\udb[5]"), TranslateText("×NoData"));
  EXPECT_EQ(Expand("\\udb[0:9]"), TranslateText("×NoData"));
}

TEST_F(TextCodesTest, NestedEscapesAreExpandedInnerFirst) {
  GameVariables.arrays[0][3] = 7;
  GameVariables.arrays[0][7] = 99;
  GameVariables.arrays[0][2] = 3;
  GameVariables.arrays[0][1] = 1;
  GameVariables.strings[1] = "one";
  EXPECT_EQ(Expand("\\v[\\v[3]]"), "99");
  EXPECT_EQ(Expand("\\v[\\v[\\v[2]]]"), "99");
  EXPECT_EQ(Expand("\\s[\\v[1]]"), "one");
  EXPECT_EQ(Expand("\\c[\\v[3]]"), "\x01\x06\x02\x0e\x0e\x15\x01");
  EXPECT_EQ(Expand("\\udb[0:\\v[1]:1]"), "utext1");
  InstalledTextCodeHooks.pictureText = [](int32_t id) { return "pic" + std::to_string(id); };
  EXPECT_EQ(Expand("\\pic[\\v[3]]"), "pic7");
}

TEST_F(TextCodesTest, InsertedEscapesWaitForTheSecondPass) {
  GameVariables.strings[1] = "\\c[2]";
  EXPECT_EQ(Expand("\\s[1]"), "\\c[2]");
  // A database string cell or a record name in the same text runs a second
  // pass over everything.
  const std::string colour2 = "\x01\x06\x02\x0e\x0e\x10\x01";
  EXPECT_EQ(Expand("\\s[1]\\udb[0:1:1]"), colour2 + "utext1");
  EXPECT_EQ(Expand("\\s[1]\\udb[0:1]"), colour2 + "urow1");
  // A type name and a number cell do not.
  EXPECT_EQ(Expand("\\s[1]\\udb[0]"), "\\c[2]UserType");
  EXPECT_EQ(Expand("\\s[1]\\udb[0:1:0]"), "\\c[2]101");
  // Never more than two passes, even when each pass brings a new cell.
  UserDatabase.types[0].rows[0].strings[0] = "\\udb[0:0:1]";
  EXPECT_EQ(Expand("\\udb[0:0:1]"), "\\udb[0:0:1]");
}

TEST_F(TextCodesTest, PictureTextsComeFromThePictureList) {
  // Without the picture list's link: the empty text.
  EXPECT_EQ(Expand("a\\pic[7]b"), "ab");
  InstalledTextCodeHooks.pictureText = [](int32_t id) { return id == 7 ? std::string("shown") : std::string("<<NotFound>>"); };
  EXPECT_EQ(Expand("a\\pic[7]b\\pic[8]"), "ashownb<<NotFound>>");
  // Values only leaves \pic[ as text.
  EXPECT_EQ(Expand("\\pic[7]", true), "\\pic[7]");
}

TEST_F(TextCodesTest, ValuesOnlyExpandsOnlyValues) {
  GameVariables.arrays[0][1] = 5;
  EXPECT_EQ(Expand("\\c[2]\\v[1]\r\n", true), "\\c[2]5\r\n");
  EXPECT_EQ(Expand("<L>\\E\\q\\\\v[1]\\s[0]x", true), "<L>\\E\\q\\\\v[1]x");
  EXPECT_EQ(Expand("\\udb[0:1:1]/\\sys[0]", true), "utext1/0");
}

TEST_F(TextCodesTest, FirstLineSetsTheFaceNumber) {
  auto expandFirstLine = [](const std::string& text) {
    return ExpandTextCodes(text, kMapEvent, kCommonEvent, kMap, false, false, nullptr, nullptr, true);
  };
  EXPECT_EQ(expandFirstLine("@12\nHello"), "Hello");
  EXPECT_EQ(gFakeSystem.writes, (std::vector<std::pair<int32_t, int32_t>>{{0, 12}}));
  gFakeSystem.writes.clear();
  EXPECT_EQ(expandFirstLine("@3\r\n\\E"), "\x01\x02\x05");
  EXPECT_EQ(gFakeSystem.writes, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
  gFakeSystem.writes.clear();
  EXPECT_EQ(expandFirstLine("@12"), "");
  EXPECT_TRUE(gFakeSystem.writes.empty());
  // Nine characters are still a number; ten are reported and store 0.
  EXPECT_EQ(expandFirstLine("@123456789\nx"), "x");
  std::vector<Report> reports = Reports([&] { EXPECT_EQ(expandFirstLine("@1234567890\nx"), "x"); });
  EXPECT_EQ(reports, (std::vector<Report>{{"＠後に数字だけでなく、文字が入っている可能性があります", "", ""}}));
  EXPECT_EQ(gFakeSystem.writes, (std::vector<std::pair<int32_t, int32_t>>{{0, 123456789}, {0, 0}}));
  gFakeSystem.writes.clear();
  // Without the option, or without "@" first, the text is kept.
  EXPECT_EQ(Expand("@12\nHello"), "@12\nHello");
  EXPECT_EQ(expandFirstLine(" @12\nHello"), " @12\nHello");
  EXPECT_TRUE(gFakeSystem.writes.empty());
}

TEST_F(TextCodesTest, WrapPutsPrefixAndSuffixAroundTheCallersTextOnly) {
  GameVariables.arrays[0][1] = 8;
  const std::string prefix = "@9\n\\E", suffix = "\\v[1]";
  EXPECT_EQ(ExpandTextCodes("@4\nmid", kMapEvent, kCommonEvent, kMap, false, true, &prefix, &suffix, true),
            "@9\n\x01\x02\x05" "mid8");
  EXPECT_EQ(gFakeSystem.writes, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}}));
  EXPECT_EQ(ExpandTextCodes("mid", kMapEvent, kCommonEvent, kMap, false, true, nullptr, &suffix, false), "mid8");
  EXPECT_EQ(ExpandTextCodes("mid", kMapEvent, kCommonEvent, kMap, false, false, &prefix, &suffix, false), "mid");
}

TEST_F(TextCodesTest, TextWithTokensPassesThroughAndTokensAreSteppedOver) {
  // A font-type token whose argument byte is a backslash, a colour token and
  // a literal backslash token followed by "v[1]": nothing changes.
  const std::string tokens = std::string("\x01\x04\x11\\\x01" "a\x01\x06\x02\x0e\x0e\x10\x01" "b\x01\x02\x01" "v[1]");
  EXPECT_EQ(Expand(tokens), tokens);
  EXPECT_EQ(Expand(tokens, true), tokens);
}

// Label jumps compare a text that expands to itself as it stands. Every
// text of up to three characters over the characters escapes are made of:
// one the check passes expands to itself without a report, and each escape
// introducer fails it.
TEST_F(TextCodesTest, TextsThatExpandToThemselves) {
  const std::string alphabet = std::string("\\<>\r\n@LCRv[1]Ea ") + TEXT_TOKEN_MARKER + "\x02";
  std::vector<std::string> texts{""};
  for (size_t from = 0, length = 1; length <= 3; ++length) {
    const size_t to = texts.size();
    for (size_t i = from; i < to; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    from = to;
  }
  size_t passed = 0;
  testing::internal::CaptureStderr();
  for (const std::string& text : texts) {
    if (!TextExpandsToItself(text)) continue;
    ++passed;
    EXPECT_EQ(Expand(text), text) << testing::PrintToString(text);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_GT(passed, 1000u);
  for (const char* text : {"\\v[1]", "a\\", "<C>", "x\rY", "\\\\", "L<"})
    EXPECT_FALSE(TextExpandsToItself(text)) << testing::PrintToString(text);
  EXPECT_TRUE(TextExpandsToItself("@1\nL7 [v] > \xe3\x81\x82"));
}

TEST_F(TextCodesTest, ScanFindsKindsAndPositionsInTextOrder) {
  const std::string text = "a\\c[1]\\v[\\s[2]]<C>\r\\q\\\\x\x01\x03\x07\\\\z\\udb[1]";
  TextScanResult all = ScanTextCodes(text, false);
  // The narrowing token's argument byte is a backslash: stepped over, so the
  // backslash after it stands alone.
  EXPECT_EQ(all.kinds, (std::vector<int32_t>{101, 10, 20, 124, 100, 2, 1, 2, 50}));
  EXPECT_EQ(all.positions, (std::vector<int32_t>{1, 6, 9, 15, 18, 19, 21, 28, 30}));
  TextScanResult values = ScanTextCodes(text, true);
  EXPECT_EQ(values.kinds, (std::vector<int32_t>{10, 20, 50}));
  EXPECT_EQ(values.positions, (std::vector<int32_t>{6, 9, 30}));
  // A multi-byte character is stepped over whole.
  EXPECT_EQ(ScanTextCodes("\xe3\x81\x82\\E", false).positions, (std::vector<int32_t>{3}));
}

TEST_F(TextCodesTest, DamagedTokensNeverHideTheEndOrLoop) {
  GameVariables.arrays[0][1] = 6;
  // A length byte that points past the end swallows the rest, nothing more.
  EXPECT_EQ(Expand(std::string("x\x01\x7f\\v[1]")), std::string("x\x01\x7f\\v[1]"));
  // A length byte below 1 (0, -1, -128) makes the marker a single byte.
  for (char l : {'\x00', '\xff', '\x80'}) {
    const std::string text = std::string("\x01") + l + "\\v[1]";
    EXPECT_EQ(Expand(text), std::string("\x01") + l + "6") << int(l);
  }
  // A marker at the very end, and a lone continuation byte before an escape.
  EXPECT_EQ(Expand(std::string("\\v[1]\x01")), std::string("6\x01"));
  EXPECT_EQ(Expand(std::string("\x80\\v[1]")), std::string("\x80" "6"));
}

// A long text full of escapes (a text file with CR LF line ends, most of
// all) expands with every byte moved a bounded number of times, not once per
// escape after it.
TEST_F(TextCodesTest, ALongTextOfManyEscapesMovesEachByteAFewTimes) {
  struct Case {
    const char* unit;
    std::string expanded;
  };
  const Case cases[] = {
      {"line\r\n", "line\n"},
      {"a\\\\", "a\x01\x02\x01"},
      {"\\c[5]x", "\x01\x06\x02\x0e\x0e\x13\x01x"},
      {"<L>\\E", "\x01\x02\x13\x01\x02\x05"},
  };
  constexpr int kRepeats = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    std::string text, expected;
    for (int i = 0; i < kRepeats; ++i) {
      text += c.unit;
      expected += c.expanded;
    }
    const uint64_t before = TextCodeBytesMoved;
    EXPECT_EQ(Expand(text), expected);
    EXPECT_LE(TextCodeBytesMoved - before, 4 * text.size());
  }
}

TEST_F(TextCodesTest, OffTheGameThreadNothingIsTouched) {
  GameVariables.arrays[0][1] = 6;
  std::string out;
  std::thread worker([&] {
    out = ExpandTextCodes("@1\n\\v[1]\\self[0]\\c[2]", kMapEvent, kCommonEvent, kMap, false, false, nullptr, nullptr,
                          true);
  });
  worker.join();
  EXPECT_EQ(out, "@1\n\\v[1]\\self[0]\\c[2]");
  EXPECT_TRUE(gFakeSystem.writes.empty());
  EXPECT_EQ(GameVariables.mapOverride, -1);
  // The game thread still expands.
  EXPECT_EQ(Expand("\\v[1]"), "6");
}

// A short text that names a long value many times would expand to far more
// than any command keeps: the expansion stops at the longest expansion as
// memory that ran out (the command reports it and the script goes on)
// instead of first growing the whole text. Under the limit it expands.
TEST_F(TextCodesTest, RepeatedLongValuesStopAtTheLongestExpansion) {
  const size_t mib = size_t{1} << 20;
  GameVariables.strings[1] = std::string(mib, 'a');
  std::string repeated;
  for (size_t k = 0; k <= LONGEST_EXPANSION / mib; ++k) repeated += "\\s[1]";
  EXPECT_THROW(Expand(repeated), std::bad_alloc);
  EXPECT_EQ(Expand("\\s[1]\\s[1]").size(), 2 * mib);
}

}  // namespace
}  // namespace textcodes_test
