// Every report of the expansion, with its lines, and what the text becomes
// after it (a missing "]" is recovered as if "]" followed the backslash).
#include <cstdio>

#include "text_codes_fixture.h"

namespace textcodes_test {
namespace {

// The number is still read when its "]" is missing, but just the backslash and the next character
// are replaced. "\self[1" gives the value 0 followed by "elf[1", and "\v[1" gives 4 followed by
// "[1". The three database forms stay as typed.
struct MissingBracketCase {
  const char* text;
  // The Japanese text is also the key that TranslateText looks up, so it has to match the
  // catalogue entry exactly.
  const char* message;
  // Token bytes and trailing text are separate literals where a hex escape would otherwise run on:
  // "\x01E" would be read as a single escape.
  std::string result;
};

// Variable 1 holds 4, string variable 2 "S", system variable 2 holds 12,
// system string 2 "T".
const MissingBracketCase kMissingBracketCases[] = {
    {"\\v[1", "エラー：\\v[の「]」が見つかりません", "4[1"},
    {"\\v3[1", "エラー：\\v?の「]」が見つかりません", "03[1"},
    {"\\s[2", "エラー：\\sの「]」が見つかりません", "S[2"},
    {"\\self[1", "エラー：\\selfの「]」が見つかりません", "0elf[1"},
    {"\\cself[2", "エラー：\\cselfの「]」が見つかりません", "0self[2"},
    {"\\sys[2", "エラー：\\sysの「]」が見つかりません", "12ys[2"},
    {"\\sysS[2", "エラー：\\sysSの「]」が見つかりません", "TysS[2"},
    {"\\udb[0:1:1", "エラー：\\?dbの「]」が見つかりません", "\\udb[0:1:1"},
    {"\\cdb[0", "エラー：\\?dbの「]」が見つかりません", "\\cdb[0"},
    {"\\sdb[0:1", "エラー：\\?dbの「]」が見つかりません", "\\sdb[0:1"},
    {"\\c[3", "エラー：\\cの「]」が見つかりません", "\x01\x06\x02\x0e\x0e\x11\x01" "[3"},
    {"\\font[1", "エラー：\\fontの「]」が見つかりません", "\x01\x04\x11\x0f\x01" "ont[1"},
    {"\\f[20", "エラー：\\fの「]」が見つかりません", "\x01\x05\x03\x0e\x22\x01" "[20"},
    {"\\m[20", "エラー：\\mの「]」が見つかりません", "\x01\x05\x04\x0e\x22\x01" "[20"},
    {"\\-[5", "エラー：\\-の「]」が見つかりません", "\x01\x03\x07\x7d" "[5"},
    {"\\sp[5", "エラー：\\spの「]」が見つかりません", "\x01\x06\x0c\x0e\x0e\x13\x01" "p[5"},
    {"\\space[5", "エラー：\\spaceの「]」が見つかりません", "\x01\x04\x12\x1d\x3b" "pace[5"},
    {"\\i[5", "エラー：\\iの「]」が見つかりません", "\x01\x05\x16\x0e\x0e\x13" "[5"},
    {"\\iS[5", "エラー：\\iの「]」が見つかりません", "\x01\x05\x1f\x0e\x0e\x13" "S[5"},
    {"\\mx[0", "エラー：\\mxの「]」が見つかりません", "\x01\x05\x18\x5c\x16\x01" "x[0"},
    {"\\my[0", "エラー：\\myの「]」が見つかりません", "\x01\x05\x19\x5c\x16\x01" "y[0"},
    {"\\ax[0", "エラー：\\axの「]」が見つかりません", "\x01\x05\x1d\x5c\x16\x01" "x[0"},
    {"\\ay[0", "エラー：\\ayの「]」が見つかりません", "\x01\x05\x1e\x5c\x16\x01" "y[0"},
    {"\\wE[2", "エラー：\\wE[の「]」が見つかりません", "\x01\x05\x23\x0e\x10\x01" "E[2"},
    {"\\cE[2", "エラー：\\cE[の「]」が見つかりません", "\x01\x05\x21\x0e\x0e\x11" "E[2"},
    {"\\cS[2", "エラー：\\cS[の「]」が見つかりません", "\x01\x05\x24\x0e\x0e\x11" "S[2"},
    {"\\isize[2", "エラー：\\isize[の「]」が見つかりません", "\x01\x05\x25\x0e\x0e\x10" "size[2"},
    {"\\bx[0", "エラー：\\bx[の「]」が見つかりません", "\x01\x05\x26\x5c\x16\x01" "x[0"},
    {"\\f+[0", "エラー：\\f+[の「]」が見つかりません", "\x01\x05\x27\x5c\x16\x01" "+[0"},
    {"\\pic[2", "エラー：\\pic[の「]」が見つかりません", "ic[2"},
};

// The stores hold different values, so a result shows which one was read. The self variables and
// array 3 are left unset, and the table expects 0 from them.
class TextCodeErrorsTest : public TextCodesTest {
 protected:
  void SetUp() override {
    TextCodesTest::SetUp();
    GameVariables.arrays[0][1] = 4;
    GameVariables.strings[2] = "S";
    // The number and the string share index 2, so "\sys[2" and "\sysS[2" differ only by the store
    // they read.
    gFakeSystem.numbers[2] = 12;
    gFakeSystem.strings[2] = "T";
  }
};

TEST_F(TextCodeErrorsTest, MissingClosingBracketIsReportedWithTheLocation) {
  for (const MissingBracketCase& c : kMissingBracketCases) {
    std::string out;
    const std::vector<Report> reports = Reports([&] { out = Expand(c.text); });
    // Comparing the whole list also fails on a second or repeated report. The location is the
    // second line here, while range reports that give a value put it third.
    EXPECT_EQ(reports, (std::vector<Report>{{c.message, LocationText(), ""}})) << c.text;
    EXPECT_EQ(out, c.result) << c.text;
    // Every message is in the catalogue.
    EXPECT_STRNE(TranslateText(c.message), "<ERROR STRING>") << c.message;
  }
}

// The ruby escape is handled first and its token keeps the "]" in the text. \v[ then takes
// everything up to that bracket, ruby token included, so only the value 4 is left.
TEST_F(TextCodeErrorsTest, MissingBracketOfAnOuterEscapeUsesTheInnerOnesBracket) {
  // The first "]" at or after the backslash closes an escape, even when it
  // belongs to a later one (here the ruby text's): nothing is reported.
  const std::vector<Report> reports = Reports([&] { EXPECT_EQ(Expand("\\v[1 \\r[x]"), "4"); });
  EXPECT_TRUE(reports.empty());
}

// Colours are clamped and stored as three base-64 digits, each plus 14: 9999 is 2, 28, 15, written
// 10 2a 1d. Font 4 is reported but still written as 4 + 14 = 0x12.
TEST_F(TextCodeErrorsTest, RangeReports) {
  struct Case {
    const char* text;
    std::vector<Report> reports;
    std::string result;
  };
  const std::string location = LocationText();
  const Case cases[] = {
      {"\\c[10000]",
       {{"エラー：\\cの[]内は9999以下までしか受け付けません", "指定色 > 10000", location}},
       "\x01\x06\x02\x10\x2a\x1d\x01"},
      {"\\c[9999]", {}, "\x01\x06\x02\x10\x2a\x1d\x01"},
      {"\\c[-5]", {}, "\x01\x06\x02\x0e\x0e\x0e\x01"},
      {"\\font[4]", {{"エラー：\\fontの[ ]内の値が0～3の範囲を超えています", "", ""}}, "\x01\x04\x11\x12\x01"},
      {"\\font[-1]", {{"エラー：\\fontの[ ]内の値が0～3の範囲を超えています", "", ""}}, "\x01\x04\x11\x0e\x01"},
      {"\\font[3]", {}, "\x01\x04\x11\x11\x01"},
      // Outside test play the narrowing range is not reported.
      {"\\-[101]", {}, "\x01\x03\x07\xdc"},
      // Clamps without a report.
      {"\\sp[0]\\f[1]\\wE[6]", {}, "\x01\x06\x0c\x1d\x4d\x4d\x01\x01\x05\x03\x0e\x10\x01\x01\x05\x23\x0e\x13\x01"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Reports([&] { out = Expand(c.text); }), c.reports) << c.text;
    // The bytes are checked for silent cases too, since a clamp such as \f[1] becoming size 2
    // shows only there.
    EXPECT_EQ(out, c.result) << c.text;
  }
}

// The narrowing byte is the clamped value plus 120: -101 becomes -100, byte 0x14, and 100 becomes
// 0xdc. The limit 100 is itself in range, so one report is expected, quoting the number as typed.
TEST_F(TextCodeErrorsTest, NarrowingRangeIsReportedInTestPlay) {
  TestPlayMode = 1;
  std::string out;
  const std::vector<Report> reports = Reports([&] { out = Expand("\\-[-101]\\-[100]"); });
  EXPECT_EQ(reports,
            (std::vector<Report>{{"エラー：\\-の数値が-100～100の範囲を超えています", "-101", LocationText()}}));
  EXPECT_EQ(out, "\x01\x03\x07\x14\x01\x03\x07\xdc");
}

TEST_F(TextCodeErrorsTest, ReportsAreInTheMessageLanguage) {
  MessageLanguage = 1;
  const std::vector<Report> reports = Reports([&] { Expand("\\c[12000]"); });
  // An assertion that ends the test here keeps reports[0] from being read in an empty list.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].line1, TranslateText("エラー：\\cの[]内は9999以下までしか受け付けません"));
  // Without this check the test would also pass if the lookup returned the Japanese key unchanged.
  EXPECT_NE(reports[0].line1, "エラー：\\cの[]内は9999以下までしか受け付けません");
  char expected[256];
  // The reported number is the 12000 that was typed, not the 9999 it is clamped to.
  std::snprintf(expected, sizeof expected, TranslateText("指定色 > %d"), 12000);
  EXPECT_EQ(reports[0].line2, expected);
}

// Contrast with the ruby case: the \f[ token brings no "]" into the text, so \c[ finds none either
// and reports second, although it stands first.
TEST_F(TextCodeErrorsTest, SeveralReportsComeLastEscapeFirst) {
  const std::vector<Report> reports = Reports([&] { Expand("\\c[1\\f[2"); });
  const std::string location = LocationText();
  // "\c[1\f[2": \f[ is handled first, and its token holds no "]" either.
  EXPECT_EQ(reports, (std::vector<Report>{{"エラー：\\fの「]」が見つかりません", location, ""},
                                          {"エラー：\\cの「]」が見つかりません", location, ""}}));
}

}  // namespace
}  // namespace textcodes_test
