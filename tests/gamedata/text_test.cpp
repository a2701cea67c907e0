#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "gamedata/text_codec.h"
#include "gamedata/text_helpers.h"

namespace {

class EnvGuard {
 public:
  EnvGuard() {
    for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* old = std::getenv(v);
      saved_.push_back({v, old ? std::string(old) : std::string(), old != nullptr});
      unsetenv(v);
    }
  }
  ~EnvGuard() {
    for (auto& s : saved_) {
      if (s.present) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool present;
  };
  std::vector<Saved> saved_;
};

TEST(CodePages, RoundTripsThroughEachGameCodePage) {
  struct Case {
    const char* locale;
    const char* text;
    std::string encoded;
  } cases[] = {
      {"jpn_jpn.932", "テスト", "\x83\x65\x83\x58\x83\x67"},
      {"KOR_KOR.949", "한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {"cht_hkg.950", "中文", "\xA4\xA4\xA4\xE5"},
      {"chs_chn.936", "中文", "\xD6\xD0\xCE\xC4"},
      {"ENU_USA.1252", "Café €", "Caf\xE9 \x80"},
      {"DEU_DEU.1252", "Größe", "Gr\xF6\xDF" "e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertUtf8ToLocale(c.locale, c.text), c.encoded) << c.locale;
    EXPECT_EQ(ConvertLocaleToUtf8(c.locale, c.encoded), c.text) << c.locale;
    EXPECT_EQ(ConvertLocaleToWide(c.locale, c.encoded), ConvertUtf8ToWide(c.text)) << c.locale;
    EXPECT_EQ(ConvertWideToLocale(c.locale, ConvertUtf8ToWide(c.text)), c.encoded) << c.locale;
  }
  EXPECT_EQ(ConvertLocaleToUtf8("jpn_jpn.932", ""), "");
  // Bytes the code page cannot read do not stop the conversion.
  EXPECT_EQ(ConvertLocaleToUtf8("jpn_jpn.932", "a\x81"), "a?");          // a lead byte cut short
  EXPECT_EQ(ConvertLocaleToUtf8("jpn_jpn.932", std::string("a\xFD") + "b"), "a?b");  // no such byte
  EXPECT_EQ(ConvertUtf8ToLocale("ENU_USA.1252", "a日b"), "a?b");
  // Malformed UTF-8 gives one '?' for each U+FFFD the UTF-8 reader makes of it.
  EXPECT_EQ(ConvertUtf8ToLocale("ENU_USA.1252", "a\xE6\x97" "b\xC0\xAF" "c\xE6"), "a?b??c?");
}

TEST(CodePages, EmptyLocaleNameTakesTheUsersLanguage) {
  EnvGuard guard;
  struct Case {
    const char* lang;
    int codePage;
  } cases[] = {{"ja_JP.UTF-8", 932}, {"ko_KR.UTF-8", 949}, {"zh_TW.UTF-8", 950}, {"zh_HK", 950},
               {"zh_CN.UTF-8", 936}, {"de_DE.UTF-8", 1252}, {"C", 1252},       {"", 1252}};
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(SystemDefaultCodePage(), c.codePage) << c.lang;
  }
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(CodePageOfLocaleName(""), 0);
  EXPECT_EQ(ConvertLocaleToUtf8("", "\x83\x65"), "テ");
  setenv("LC_ALL", "ko_KR.UTF-8", 1);  // LC_ALL wins over LANG
  EXPECT_EQ(SystemDefaultCodePage(), 949);
}

TEST(CodePages, WideConversions) {
  const std::string utf8 = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀
  const std::u16string wide = ConvertUtf8ToWide(utf8);
  EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x65E5, 0xD83D, 0xDE00}));
  EXPECT_EQ(ConvertWideToUtf8(wide), utf8);
  // Malformed UTF-8 reads as the text drawing reads it: a character cut short
  // is one U+FFFD, and an overlong '/' or an encoded surrogate never comes out
  // as the unit it imitates.
  EXPECT_EQ(ConvertUtf8ToWide("\xE6\x97"), (std::u16string{0xFFFD}));
  EXPECT_EQ(ConvertUtf8ToWide("a\xC0\xAF" "b"), (std::u16string{u'a', 0xFFFD, 0xFFFD, u'b'}));
  EXPECT_EQ(ConvertUtf8ToWide("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));
  // A byte-order mark is skipped only in front of a text of two units or more.
  EXPECT_EQ(ConvertWideToLocale("ENU_USA.1252", u"\uFEFFab"), "ab");
  EXPECT_EQ(ConvertWideToLocale("ENU_USA.1252", std::u16string{0xFFFE, u'a'}), "a");
}

TEST(CodePages, KeepingTokensCopiesTokensUnchanged) {
  const std::string token = "\x01\x03\x05\x82";  // L = 3: 0x01, 3, code 5, one byte that is not valid CP932 alone
  const std::string sjis = "\x83\x65";
  EXPECT_EQ(ConvertLocaleToUtf8KeepingTokens("jpn_jpn.932", sjis + token + sjis), "テ" + token + "テ");
  EXPECT_EQ(ConvertLocaleToUtf8KeepingTokens("jpn_jpn.932", sjis), "テ");
  // A token length of 16 or more converts the whole text plainly.
  const std::string longToken = std::string("\x01\x10", 2) + std::string(15, 'a');
  EXPECT_EQ(ConvertLocaleToUtf8KeepingTokens("jpn_jpn.932", longToken), ConvertLocaleToUtf8("jpn_jpn.932", longToken));
  // A token cut short at the end stays inside the text.
  EXPECT_EQ(ConvertLocaleToUtf8KeepingTokens("jpn_jpn.932", "a\x01\x09"), "a\x01\x09");
}

TEST(Utf8, Validity) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},          {"plain", true},       {"\xC3\xA9", true},     {"\xE6\x97\xA5", true},
      {"\xF0\x9F\x98\x80", true}, {"\xC3", false},  {"\xE6\x97", false},   {"\x80", false},
      {"\xFF", false},     {"\xC0\xAF", false},   {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xEF\xBF\xBD", true}, {"a\xE6\x97" "b", false}, {"\xF8\x88\x80\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
  EXPECT_FALSE(IsValidUtf8(nullptr));
}

TEST(TextTokens, FindSkipsTokensForShortPatterns) {
  const std::string token("\x01\x04\x05xy", 5);  // a token holding "xy"
  const std::string text = "ab" + token + "cd";
  EXPECT_EQ(FindTokenInText(text, "x", 0), -1);
  EXPECT_EQ(FindTokenInText(text, "c", 0), 7);
  EXPECT_EQ(FindTokenInText(text, "\x01", 0), 2);
  EXPECT_EQ(FindTokenInText(text, "", 0), -1);
  EXPECT_EQ(FindTokenInText(text, "a", 1), -1);
  EXPECT_EQ(FindTokenInText(text, "b", 99), -1);
  EXPECT_EQ(FindTokenInText("long xy pattern", "xy p", 0), 5);  // longer than 3: plain search
  EXPECT_EQ(FindTokenInText(std::string("a\x01\xFF", 3), "z", 0), -1);  // a token length past the end
}

TEST(TextTokens, StripKeepsReadableText) {
  const std::string backslash("\x01\x02\x01", 3);
  const std::string ruby("\x01\x02\x09", 3);
  const std::string image("\x01\x02\x17", 3);
  const std::string colour("\x01\x03\x04\x02", 4);
  EXPECT_EQ(StripTextTokens("a" + backslash + "b"), "a\\b");
  EXPECT_EQ(StripTextTokens(ruby + "漢字,かんじ]です"), "漢字です");
  EXPECT_EQ(StripTextTokens("x" + image + "pic.png]y"), "xy");
  EXPECT_EQ(StripTextTokens("x" + colour + "y"), "xy");
  EXPECT_EQ(StripTextTokens(ruby + "base"), "base");  // no ']' at all
}

TEST(TextTokens, ColumnsReplaceAndNumbers) {
  EXPECT_EQ(CountTextColumns("ab"), 2);
  EXPECT_EQ(CountTextColumns("日本"), 4);
  EXPECT_EQ(CountTextColumns("\xEF\xBD\xA6\xEF\xBE\x80\xEF\xBF\x9F"), 3);  // half-width forms
  EXPECT_EQ(CountTextColumns("\xEF\xBD\xA5"), 2);                          // just before them
  EXPECT_EQ(CountTextColumns("\xE6"), 1);                                  // cut short
  EXPECT_EQ(CountTextColumns("\xE6\x97" "a"), 3);                          // cut short, then a letter
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // resumes after each replacement
  EXPECT_EQ(ReplaceAll("abcabc", "bc", ""), "aa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllW(u"x-y-z", u"-", u"--"), u"x--y--z");
  EXPECT_EQ(FormatIntRotating(-2147483647 - 1), "-2147483648");
}

// The search byte by byte, stepping over each token it meets: what the search
// that jumps between candidates must find.
int FoundByteByByte(const std::string& text, const std::string& pattern, size_t start) {
  const bool skipsTokens = pattern.size() <= 3 && pattern[0] != '\x01';
  for (size_t i = start; i + pattern.size() <= text.size();) {
    if (skipsTokens && text[i] == '\x01') {
      i += i + 1 < text.size() ? std::min<size_t>(static_cast<unsigned char>(text[i + 1]) + 1, text.size() - i) : 1;
      continue;
    }
    if (text.compare(i, pattern.size(), pattern) == 0) return static_cast<int>(i);
    ++i;
  }
  return -1;
}

TEST(TextTokens, FindFromEveryStartMatchesTheByteByByteSearch) {
  const std::string holdingA("\x01\x04\x07" "ab", 5);  // a token holding "ab"
  const std::string text = "xxa" + holdingA + "ab" + holdingA + holdingA + "zza" + holdingA + "a\x01" + "b" + "xa";
  for (const std::string& pattern :
       std::vector<std::string>{"a", "ab", "ba", "xa", "zza", std::string("a\x01", 2), "q", "b"}) {
    for (size_t start = 0; start <= text.size(); ++start)
      EXPECT_EQ(FindTokenInText(text, pattern, static_cast<int>(start)), FoundByteByByte(text, pattern, start))
          << "pattern " << pattern << " from " << start;
  }
}

// The removals and replacements one at a time, each search over the text as the
// last change left it: what the one-pass forms must give.
std::string RemovedOneAtATime(std::string text, const std::string& pattern) {
  for (int p = FindTokenInText(text, pattern, 0); p >= 0; p = FindTokenInText(text, pattern, 0))
    text.erase(static_cast<size_t>(p), pattern.size());
  return text;
}

std::string ReplacedOneAtATime(std::string text, const std::string& pattern, const std::string& replacement) {
  for (int p = FindTokenInText(text, pattern, 0); p >= 0;
       p = FindTokenInText(text, pattern, p + static_cast<int>(replacement.size())))
    text.replace(static_cast<size_t>(p), pattern.size(), replacement);
  return text;
}

// The replaced text, made into a text that held another; kRefused when refused.
const char* const kRefused = "(refused)";
std::string Replaced(const std::string& text, const std::string& pattern, const std::string& replacement,
                     size_t longest) {
  std::string out(100, 'x');
  return ReplaceTokenOccurrences(text, pattern, replacement, longest, out) ? out : kRefused;
}

TEST(TextTokens, RemovalsAndReplacementsInOnePassMatchTheOneAtATimeForms) {
  const std::string holdingA("\x01\x03\x07" "a", 4);  // a token whose last byte is "a"
  const std::string backslash("\x01\x02\x01", 3);
  const struct {
    const char* what;
    std::string text, pattern, replacement;
  } cases[] = {
      {"joined sides form a new occurrence", "aaabbb", "ab", "x"},
      {"nested and overlapping", "abababbaba", "aba", ""},
      {"a long pattern joined", "xxyyxyyzz" "xyz", "xyyz", "-"},
      {"short pattern skips token bytes", "a" + holdingA + "a" + holdingA, "a", "bb"},
      {"a pattern ending where a token starts", "ab" + holdingA + "b", "ab", ""},
      {"a token as the pattern", "x" + backslash + backslash + "y", backslash, "z"},
      {"a long pattern matches inside a token", "q" + holdingA + "aa", std::string("\x07" "aaa", 4), "r"},
      {"a short pattern that cuts a token", "xa" + backslash + "a" + backslash, std::string("a\x01", 2), ""},
      {"a token cut short at the end", std::string("ab\x01\x09", 4), "b", "bb"},
      {"the pattern longer than the text", "ab", "abc", "x"},
      {"no pattern", "abc", "", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RemoveTokenOccurrences(c.text, c.pattern), RemovedOneAtATime(c.text, c.pattern));
    const std::string replaced = ReplacedOneAtATime(c.text, c.pattern, c.replacement);
    EXPECT_EQ(Replaced(c.text, c.pattern, c.replacement, size_t{1} << 20), replaced);
    EXPECT_EQ(Replaced(c.text, c.pattern, c.replacement, replaced.size()), replaced);
    if (!replaced.empty()) {
      EXPECT_EQ(Replaced(c.text, c.pattern, c.replacement, replaced.size() - 1), kRefused);
    }
  }
}

TEST(TextTokens, RemovalsAndReplacementsOfLongTexts) {
  // A MiB, removed at once and through joins; the time it takes is in
  // bench_text_edit (one at a time, a MiB took seconds).
  const size_t n = size_t{1} << 20;
  EXPECT_EQ(RemoveTokenOccurrences(std::string(n, 'a'), "a"), "");
  EXPECT_EQ(RemoveTokenOccurrences(std::string(n, 'a') + std::string(n, 'b'), "ab"), "");
  EXPECT_EQ(Replaced(std::string(n, 'a'), "a", "", n), "");
}

TEST(TextTokens, AReplacementTooLongIsNeverMade) {
  std::string out = "kept";
  EXPECT_FALSE(ReplaceTokenOccurrences(std::string(1000, 'a'), "a", "bbbb", 100, out));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(Replaced("aa", "a", "bb", 4), "bbbb");  // exactly at the limit is whole
}

}  // namespace
