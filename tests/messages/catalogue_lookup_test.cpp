/*
 * Checks the message table, the two lookups over it and the lifetime of their results. Rows come
 * from CatalogueRows() and FindCatalogueRow; TranslateText and TranslateTextWide then pick a text
 * of the row by the global MessageLanguage, 0 for Japanese and 1 for English. TranslateText
 * answers with a pointer into a ring of thirty slots per thread, so a test that holds a result
 * must count the hits that follow it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "messages/catalogue_table.h"
#include "messages/messages.h"

namespace {

constexpr const char* kError = "<ERROR STRING>";
// The key spells its 64-bit values %I64d, while the texts handed out use %lld, so this key is not
// equal to its own Japanese text.
constexpr const char* kFpsKey =
    "FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s";

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Plain UTF-8 to UTF-16 for expectations (test keys hold no characters beyond the BMP).
std::u16string Wide(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of trailing bytes, told by the lead byte, and 0x3F >> n masks off the lead
    // byte's length bits. For 確 (E7 A2 BA) n is 2: 7, then 0x1E2, then 0x78BA.
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(static_cast<char16_t>(cp));
    i += n + 1;
  }
  return out;
}

// Tests leave the language at 0 or at unknown values. Both hooks put English back, so no test
// depends on the one that ran before it.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { MessageLanguage = 1; }
  void TearDown() override { MessageLanguage = 1; }
};

// ---- the table ---------------------------------------------------------------

TEST_F(CatalogueTest, TableHoldsEveryRowOnceWithTextsInBothLanguages) {
  // Every data row of the catalogue file reaches the table: none dropped by the generator.
  std::FILE* file = std::fopen(VESK_SOURCE_DIR "/src/messages/catalogue.tsv", "rb");
  ASSERT_NE(file, nullptr);
  size_t dataRows = 0;
  // Each fgets call has to return a whole line for the count to be right; a line longer than the
  // buffer would count as several rows.
  char line[8192];
  while (std::fgets(line, sizeof line, file)) {
    // Comment lines and blank lines are not rows.
    if (line[0] != '#' && line[0] != '\n' && line[0] != '\r') ++dataRows;
  }
  std::fclose(file);
  ASSERT_EQ(CatalogueRows().size(), dataRows);
  std::set<std::string> keys;
  for (const CatalogueRow& row : CatalogueRows()) {
    EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key " << row.key;
    EXPECT_GT(std::strlen(row.english), 0u) << row.key;
    // Compares addresses, not contents: the lookup must land on this very row of the table.
    EXPECT_EQ(FindCatalogueRow(row.key), &row) << row.key;
    // The limit counts bytes, not characters; a Japanese character in UTF-8 usually takes three.
    EXPECT_LE(std::strlen(row.japanese), kCatalogueLongestText);
    EXPECT_LE(std::strlen(row.english), kCatalogueLongestText);
  }
}

// One printf conversion that consumes a value: its length modifier and letter.
struct Conversion {
  // Width and precision are skipped and not kept, so the two languages may differ in them, while a
  // change of length or letter shows.
  std::string flags, length;
  char letter = 0;
};

// Lists the conversions in the order in which printf would take its arguments. "%5d of %lld" gives
// two entries: letter d without a length, then letter d with length ll.
std::vector<Conversion> Conversions(const std::string& s) {
  std::vector<Conversion> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    size_t j = i + 1;
    // "%%" takes no argument. Moving to its second sign keeps that sign from opening a conversion
    // of its own.
    if (j < s.size() && s[j] == '%') { i = j; continue; }
    Conversion c;
    while (j < s.size() && std::strchr("-+ #0", s[j])) c.flags += s[j++];
    while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
    // The first match wins, so ll and hh must stand before l and h; otherwise %lld would be read
    // as length l followed by a stray l.
    for (const char* len : {"I64", "ll", "hh", "l", "h"})
      if (s.compare(j, std::strlen(len), len) == 0) { c.length = len; j += std::strlen(len); break; }
    if (j < s.size() && std::strchr("diouxXcsfFeEgGp", s[j])) {
      c.letter = s[j];
      out.push_back(c);
      // Lands on the letter, and the loop's own step moves past it. Without a known letter i stays
      // on the percent sign and the scan goes on with the next character.
      i = j;
    }
    // Anything else ("[%]" in a setting name) is plain text.
  }
  return out;
}

TEST_F(CatalogueTest, EnglishTakesTheSameValuesInTheSameOrder) {
  // The two rows whose English shows fewer values; the surplus ones are ignored.
  const std::set<std::string> fewer = {
      "■ファイル %s (分割 %d,%d)が見つかりません\n",
      "コモンイベントファイル \"%s\"が破損しています。\r\nコモンイベント %d 番まで復旧できました。\r\n\r\n"
      "破損ファイルは\"%s.bak\"にファイル名変更されました。\r\n\r\n手動で再起動して下さい。"};
  // Both listed keys must turn up in the table. A key here that no longer matched its row would
  // otherwise go unnoticed.
  int fewerSeen = 0;
  for (const CatalogueRow& row : CatalogueRows()) {
    auto ja = Conversions(row.japanese), en = Conversions(row.english);
    bool isFewer = fewer.count(row.key) > 0;
    fewerSeen += isFewer;
    if (isFewer) {
      EXPECT_LT(en.size(), ja.size()) << row.key;
    } else {
      EXPECT_EQ(en.size(), ja.size()) << row.key;
    }
    // printf takes its arguments by position, so a translation that swapped %s and %d would read a
    // number as a pointer. For the two shorter rows the common beginning is compared.
    for (size_t i = 0; i < std::min(ja.size(), en.size()); ++i) {
      EXPECT_EQ(en[i].letter, ja[i].letter) << row.key;
      EXPECT_EQ(en[i].length, ja[i].length) << row.key;
    }
    for (const auto* list : {&ja, &en})
      for (const Conversion& c : *list) {
        // Only the keys may still hold I64; both texts of a row must already use ll.
        EXPECT_NE(c.length, "I64") << "Windows-only length modifier left in " << row.key;
        // With %s, %c and %p only the '-' flag is accepted, as C leaves 0 and # undefined for
        // them.
        if (std::strchr("scp", c.letter)) {
          EXPECT_EQ(c.flags.find_first_of("+ #0"), std::string::npos) << row.key;
        }
      }
  }
  EXPECT_EQ(fewerSeen, 2);
}

TEST_F(CatalogueTest, ReplacementTokensSurviveTranslation) {
  // A token must stand in both the key and the English text or in neither. Only its presence is
  // compared, not how often it occurs.
  for (const CatalogueRow& row : CatalogueRows())
    for (const char* token : {"<TITLE>", "<TITLE_PLUS>", "<SOFT>", "<GUAGE>"})
      EXPECT_EQ(std::strstr(row.key, token) != nullptr, std::strstr(row.english, token) != nullptr)
          << token << " in " << row.key;
}

// ---- lookups -------------------------------------------------------------------

TEST_F(CatalogueTest, EnglishTexts) {
  // Pairs a key with its exact English text. Near twins are listed together because a trailing
  // blank or a full-width form makes another key: "■ " gives "/" but "■" gives "@". Some texts are
  // the same in both languages.
  struct Case {
    const char* key;
    const char* english;
  } cases[] = {
      {"■ ", "/"},
      {"□ ", "|"},
      {"■", "@"},
      {"★", "*"},
      {"＼", "\\"},
      {"←", "←"},
      {"；", ";"},
      {";", ";"},
      {"Meiryo", "MS Gothic"},
      {"ＭＳ ゴシック", "MS UI Gothic"},
      {"圧縮に失敗しました", "圧縮に失敗しました"},
      {" -----", " -----"},
      {"# PictureWatch=> %d <%s>", "# PictureWatch=> %d <%s>"},
      {"エラー：\\v[の「]」が見つかりません", "ERROR: Cannot find \\v[ of ]"},
      {"<TITLE><TITLE_PLUS>　 <SOFT>　 F4:画面変更 / F8:情報変更",
       "<TITLE><TITLE_PLUS>   <SOFT>   F4:Change Display / F8:Change Info"},
      {"Proxy アドレス[例:proxy.example.com]", "Proxy Address[Ex: proxy.example.com]"},
      {"コモンイベントファイル \"%s\"が破損しています。\r\nコモンイベント %d 番まで復旧できました。\r\n\r\n"
       "破損ファイルは\"%s.bak\"にファイル名変更されました。\r\n\r\n手動で再起動して下さい。",
       "Exception : \"%s\" is broken.\r\nIt restored the common event to %dth."},
      {"次の文字がキャッシュできませんでした。サイズを小さくしてください =>　文字「%s」 フォントサイズ %d",
       "The next character could not be cached => Character [%s] font size %d"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(TranslateText(c.key), c.english) << c.key;
    EXPECT_EQ(TranslateTextWide(c.key), Wide(c.english)) << c.key;
  }
}

TEST_F(CatalogueTest, JapaneseGivesEveryKeyItself) {
  MessageLanguage = 0;
  for (const CatalogueRow& row : CatalogueRows()) {
    // The Japanese text is the key itself except for the length modifier: %I64d in the key comes
    // back as %lld.
    std::string expected = Replace(row.key, "%I64d", "%lld");
    EXPECT_EQ(TranslateText(row.key), expected);
    EXPECT_EQ(TranslateTextWide(row.key), Wide(expected));
  }
  // A literal expectation, so the wide lookup is also checked without the Wide helper.
  EXPECT_EQ(TranslateTextWide("確認"), u"確認");
}

TEST_F(CatalogueTest, GameIniTemplateDiffersOnlyInTheSoundComment) {
  const char* key =
      "[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ "
      "3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%d\n"
      "Old_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\nSelectedText_to_ClipBoard_F2=%d\n";
  std::string english = TranslateText(key);
  MessageLanguage = 0;
  std::string japanese = TranslateText(key);
  EXPECT_EQ(japanese, key);
  auto withoutComment = [](std::string s) {
    // Cuts from the two blanks before the # up to the line feed, which stays, so both versions
    // keep "SEandBGM=%d\n" and the rest can be compared byte for byte.
    size_t a = s.find("  # "), b = s.find('\n', a);
    return s.erase(a, b - a);
  };
  // Without this, a template left untranslated would pass the comparison below.
  EXPECT_NE(english, japanese);
  EXPECT_EQ(withoutComment(english), withoutComment(japanese));
  EXPECT_NE(english.find("SEandBGM=%d  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\n"), std::string::npos);
}

// The runtime runs on Linux: no message sends the player to a file, library,
// program or tool that exists only where the games were first made.
TEST_F(CatalogueTest, NoMessageNamesWhatOnlyTheOriginalPlatformHas) {
  // Searched as plain, case-sensitive substrings in both texts of each row.
  const char* const kForeign[] = {".dll", ".exe", "Windows", "Vista", "GuruGuru", "Ctrl+Alt+Del",
                                  "Task Manager", "タスクマネージャ", "「Config」"};
  for (const CatalogueRow& row : CatalogueRows())
    for (const char* text : {row.japanese, row.english})
      for (const char* word : kForeign) EXPECT_EQ(std::strstr(text, word), nullptr) << word << " in: " << text;
}

TEST_F(CatalogueTest, MissesGiveTheErrorString) {
  // Keys match byte for byte: one other blank, a missing line feed or a missing trailing blank is
  // a miss. A null key is a miss as well, in either language.
  const char* misses[] = {
      "第二次初期化 開始\n",  // half-width space where the key has a full-width one
      "第二次初期化　開始",    // line feed missing
      "□",                    // only "□ " is a key
      "not a key",
      "",
  };
  for (int language : {0, 1}) {
    MessageLanguage = language;
    for (const char* key : misses) {
      EXPECT_STREQ(TranslateText(key), kError) << key;
      EXPECT_EQ(TranslateTextWide(key), u"<ERROR STRING>") << key;
    }
    EXPECT_STREQ(TranslateText(nullptr), kError);
    EXPECT_EQ(TranslateTextWide(nullptr), u"<ERROR STRING>");
  }
}

TEST_F(CatalogueTest, OtherLanguagesSelectNoTexts) {
  // Values outside 0 and 1 do not fall back to a language: even keys that exist give the error
  // string.
  for (int language : {2, -1, 5}) {
    MessageLanguage = language;
    for (const CatalogueRow& row : CatalogueRows()) {
      ASSERT_STREQ(TranslateText(row.key), kError) << language << " " << row.key;
      ASSERT_EQ(TranslateTextWide(row.key), u"<ERROR STRING>") << language << " " << row.key;
    }
  }
  // Going back to a known value must bring the texts back, so the unknown ones leave nothing
  // behind.
  MessageLanguage = 1;
  EXPECT_STREQ(TranslateText("確認"), "Confirm");
}

// The same key is asked again after each switch, so an answer remembered from the earlier language
// would show.
TEST_F(CatalogueTest, EachLookupAnswersInTheLanguageOfItsCall) {
  EXPECT_STREQ(TranslateText("エラー"), "Error");
  MessageLanguage = 0;
  EXPECT_STREQ(TranslateText("エラー"), "エラー");
  EXPECT_EQ(TranslateTextWide("エラー"), u"エラー");
  MessageLanguage = 1;
  EXPECT_EQ(TranslateTextWide("エラー"), u"Error");
  EXPECT_STREQ(TranslateText("エラー"), "Error");
}

// ---- the result ring -------------------------------------------------------------

TEST_F(CatalogueTest, ResultStaysIntactFor29HitsAndMissesDoNotCount) {
  // held points into the ring, not at a copy. Its slot plus the next 29 hits make up the thirty
  // slots.
  const char* held = TranslateText("確認");
  for (int i = 0; i < 29; ++i) ASSERT_STREQ(TranslateText("エラー"), "Error");
  // Thirty misses would go once round the ring if they took slots; held must still read "Confirm"
  // afterwards.
  for (int i = 0; i < 30; ++i) ASSERT_STREQ(TranslateText("no such key"), kError);
  EXPECT_STREQ(held, "Confirm");
  TranslateText("エラー");  // the 30th hit reuses the slot
  EXPECT_STREQ(held, "Error");
}

TEST_F(CatalogueTest, ThirtyResultsCanBeHeldAtOnce) {
  std::vector<const char*> held;
  std::vector<std::string> expected;
  for (size_t i = 0; i < 30; ++i) {
    // Steps of 20 pick thirty different rows, the last at index 580, so the table must have more
    // than 580 rows.
    const CatalogueRow& row = CatalogueRows()[i * 20];
    held.push_back(TranslateText(row.key));
    // Copied from the table, not from the result, so an overwritten slot shows up in the
    // comparison below.
    expected.push_back(row.english);
  }
  for (size_t i = 0; i < 30; ++i) EXPECT_EQ(held[i], expected[i]);
  // The longest text fits its slot whole.
  for (const CatalogueRow& row : CatalogueRows())
    if (std::strlen(row.english) == kCatalogueLongestText) {
      EXPECT_STREQ(TranslateText(row.key), row.english);
    }
}

TEST_F(CatalogueTest, AnotherThreadsLookupsLeaveThisThreadsResultsAlone) {
  const char* held = TranslateText("確認");
  std::thread worker([] {
    // A hundred hits go round a ring of thirty more than three times, so a ring shared between
    // threads would have overwritten held.
    for (int i = 0; i < 100; ++i) TranslateText("エラー");
  });
  worker.join();
  EXPECT_STREQ(held, "Confirm");
}

TEST_F(CatalogueTest, TwoThreadsLookUpWhileTheLanguageChanges) {
  // Each thread checks every result against the texts of the row it asked for;
  // the main thread flips the language between the two meanwhile.
  auto lookUps = [](size_t first, int* failures) {
    for (int round = 0; round < 200; ++round)
      for (size_t i = first; i < CatalogueRows().size(); i += 7) {
        const CatalogueRow& row = CatalogueRows()[i];
        const char* text = TranslateText(row.key);
        // Either language is right, as the flip may fall before or after the lookup. A mixture of
        // the two, or the text of another row, is a failure.
        if (std::strcmp(text, row.japanese) != 0 && std::strcmp(text, row.english) != 0) ++*failures;
        std::u16string wide = TranslateTextWide(row.key);
        if (wide != Wide(row.japanese) && wide != Wide(row.english)) ++*failures;
      }
  };
  // One counter for each thread, read only after both joins, so the counters need no lock.
  int failuresA = 0, failuresB = 0;
  std::thread a(lookUps, 0, &failuresA), b(lookUps, 3, &failuresB);
  for (int i = 0; i < 2000; ++i) MessageLanguage = i % 2;
  a.join();
  b.join();
  EXPECT_EQ(failuresA, 0);
  EXPECT_EQ(failuresB, 0);
}

// ---- 64-bit values ------------------------------------------------------------------

TEST_F(CatalogueTest, SixtyFourBitPlaceholdersFormatWithTheCLibrary) {
  // Far above 2147483647, so a placeholder that took only 32 bits would print another number.
  const long long big = 1234567890123LL;  // does not fit 32 bits
  struct Case {
    int language;
    const char* expected;
  } cases[] = {
      {1, "FPS[Draw60=1234567890123.45ms<x>/Internal59]MouseX1 Y2/Sprites3 [(4.5k)Ev processing]=y"},
      {0, "FPS[描画60=1234567890123.45ms<x>/内部59]ﾏｳｽX1 Y2/ｽﾌﾟﾗｲﾄ3枚 [(4.5k)Ev処理]=y"},
  };
  for (const Case& c : cases) {
    MessageLanguage = c.language;
    const char* format = TranslateText(kFpsKey);
    // Checked before formatting, because the C library on Linux does not read %I64d as a 64-bit
    // value and the arguments after it could be misread.
    ASSERT_EQ(std::strstr(format, "%I64d"), nullptr) << format;
    char buf[256];
    // The argument types must follow the placeholders: 45 is passed as long long because it too
    // stands behind a %lld.
    std::snprintf(buf, sizeof buf, format, 60, big, 45LL, "x", 59, 1, 2, 3, 4, 5, "y");
    EXPECT_STREQ(buf, c.expected);
  }
}

}  // namespace
