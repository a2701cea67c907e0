// "Game.dat": hand-assembled files for the layout, builder-made files for the
// rules of loading (clamps, language, version, damage).
#include <gtest/gtest.h>

#include <cstdlib>

#include "gamebuild.h"
#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/scramble.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Writes a "Game.dat" into a temporary folder, loads it through LoadGameInfo and compares the
// globals the load fills (GameInfo, LanguageIndex, MessageLanguage) with the expected settings.
// The bytes come either from a file assembled by hand, whose offsets are known and can be patched,
// or from the builder, which takes settings by name. Those globals outlive a load, so a test that
// loads again resets GameInfo first wherever values left from the previous load could hide a
// difference. Message boxes are caught in a list, and standard error is captured around the load.
class BasicDataTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  // The loaded settings and the message language are process-wide, so both are put back before and
  // after a test; otherwise the outcome would depend on the order in which tests run.
  void SetUp() override {
    ResetGameInfo();
    MessageLanguage = 1;
    CatchDataBoxes();
  }
  void TearDown() override {
    ResetGameInfo();
    MessageLanguage = 1;
  }
  // Entries of extra go to the top level of the description, beside "settings", and replace an
  // entry of the same name. Every call writes the same path, so a returned path is good only until
  // the next Build.
  std::string Build(json settings, json extra = json::object()) {
    json d = {{"path", "Game.dat"}, {"format", "game_dat"}, {"settings", settings}};
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = *it;
    WriteFileBytes(dir / "Game.dat", gamebuild::BuildGameDat(d));
    return dir / "Game.dat";
  }
  // Loads and returns what went to standard error (the error overlay's early form).
  bool Load(const std::string& path, std::string* overlay = nullptr) {
    // The capture has to be ended before returning, because the test library allows one standard
    // error capture at a time. A null overlay drops the captured text.
    testing::internal::CaptureStderr();
    bool ok = LoadGameInfo(path, true);
    std::string err = testing::internal::GetCapturedStderr();
    if (overlay) *overlay = err;
    return ok;
  }
  TempFolder dir;
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

// Little-endian, lowest byte first: 62 becomes 3E 00 00 00. The cast to unsigned comes before the
// shift so that negative values give their two's complement bytes, -1 being four times FF.
void PutI32(std::vector<uint8_t>& f, int32_t v) {
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Takes an int and keeps its low 16 bits, so the caller has to stay within range: 54 becomes 36
// 00.
void PutI16(std::vector<uint8_t>& f, int v) {
  f.push_back(static_cast<uint8_t>(v & 0xFF));
  f.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// A plain UTF-8 "Game.dat" laid out by hand from the format table: 3 setting
// bytes, one string "AB", the scattered text "hi", two 16-bit settings.
std::vector<uint8_t> HandMadeGameDat() {
  // The letters at 1, 4, 5, 7 and 8 mark the plain form, and the 'U' at 9 marks UTF-8 text. Bytes
  // 0, 6 and 8 are where the other two forms keep their seeds.
  std::vector<uint8_t> f = {0, 'V', 0, 0, 'E', 'S', 0, 'K', 'M', 'U'};  // offsets 0-9
  PutI32(f, 3);                                                      // 10: N
  f.insert(f.end(), {16, 8, 4});                                     // 14: bytes
  PutI32(f, 1);                                                      // 17: M
  PutI32(f, 3);                                                      // 21: length with NUL
  f.insert(f.end(), {'A', 'B', 0});                                  // 25
  // The stored length counts the closing zero, so "AB" is stored as 3.
  PutI32(f, 62);                                                     // 28: E
  // An absolute offset, here that of the closing byte 0xC2 at the very end. A, B and the sums from
  // their tables are absolute too, so inserting bytes ahead of them means patching them all.
  PutI32(f, 2);                                                      // 32: X
  PutI32(f, 2);                                                      // 36: K
  PutI16(f, 5);                                                      // 40: setting 0
  PutI16(f, 0);                                                      // 42: setting 1 (raised to 1)
  PutI32(f, 52);                                                     // 44: A
  PutI32(f, 56);                                                     // 48: B
  // Character i of the scattered text lies at A[i] + B[i]: 50 + 10 = 60 holds 'h' and 7 + 54 = 61
  // holds 'i'.
  PutI16(f, 50);                                                     // 52: A table
  PutI16(f, 7);
  PutI16(f, 10);                                                     // 56: B table: 60, 61
  PutI16(f, 54);
  f.insert(f.end(), {'h', 'i', 0xC2});                               // 60, 61, 62
  return f;
}

TEST_F(BasicDataTest, ReadsAHandAssembledFileInEveryForm) {
  const std::vector<uint8_t> plain = HandMadeGameDat();
  for (int form = 0; form < 2; ++form) {  // plain, scrambled
    std::vector<uint8_t> f = plain;
    if (form == 1) {  // scrambled with seeds at 0, 8, 6
      // Without these letters the header is neither plain nor key-protected, which leaves the
      // scrambled form. The 'U' at 9 stays, since the text is still expected to load as UTF-8.
      f[1] = f[4] = f[5] = f[7] = 0;
      f[0] = 31;
      f[8] = 0;
      f[6] = 200;
      // The order is that of offsets 0, 8, 6, not ascending; it has to match the order in which
      // the loader takes them from the header.
      const uint8_t seeds[3] = {31, 0, 200};
      ScrambleBytes(f.data(), 10, f.size(), 3, seeds);
    }
    // Without the reset the second form could pass on values left by the first.
    ResetGameInfo();
    WriteFileBytes(dir / "Game.dat", f);
    ASSERT_TRUE(Load(dir / "Game.dat")) << form;
    EXPECT_EQ(GameInfo.IsUtf8(), 1);
    EXPECT_EQ(GameInfo.Byte(0), 16);
    EXPECT_EQ(GameInfo.Byte(1), 8);
    EXPECT_EQ(GameInfo.Byte(2), 4);
    EXPECT_EQ(GameInfo.Byte(4), 60);  // not in the file: default
    // The file stores 3 setting bytes, yet the list is filled up to 35 with defaults.
    EXPECT_EQ(GameInfo.bytes.size(), 35u);
    EXPECT_EQ(GameInfo.String(0), "AB");
    EXPECT_EQ(GameInfo.String(2), "hi");
    EXPECT_EQ(GameInfo.Short(0), 5);
    EXPECT_EQ(GameInfo.Short(1), 1);
    EXPECT_EQ(GameInfo.Short(3), 2);
    EXPECT_EQ(GameInfo.ScreenWidth(), 320);  // chip size 16 x 20
    EXPECT_EQ(GameInfo.ScreenHeight(), 240);
    EXPECT_EQ(GameInfo.BehaviourVersion(), 10000);  // UTF-8 keeps it
  }
}

TEST_F(BasicDataTest, HandAssembledKeyProtectedFileStepsOverTheBlock) {
  std::vector<uint8_t> plain = HandMadeGameDat();
  // Insert a protection block of 5 + 4 + 3 bytes after the header; every
  // offset in the body moves by 12.
  std::vector<uint8_t> f(plain.begin(), plain.begin() + 10);
  // 'P', 'T' and 'K' at 1, 5 and 7 select the key-protected form. Bytes 0, 8 and 6 become the
  // seeds 1, 0 and 2.
  f[1] = 'P';
  f[4] = 0;
  f[5] = 'T';
  f[7] = 'K';
  f[8] = 0;
  f[0] = 1;
  f[6] = 2;
  f.insert(f.end(), {9, 9, 9, 9, 9, 3, 0, 0, 0, 7, 7, 7});
  f.insert(f.end(), plain.begin() + 10, plain.end());
  // Takes the offset from the hand-made layout and adds the 12 inserted bytes itself; the value
  // has to be moved by the caller.
  auto patch = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) f[at + 12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  patch(28, 62 + 12);
  patch(44, 52 + 12);
  patch(48, 56 + 12);
  // Moving one table is enough, because only the sums count: 50 + 22 = 72 and 7 + 66 = 73, each 12
  // further than before. Moving both tables would shift the characters by 24.
  f[56 + 12] = 10 + 12;  // B table entries point 12 further
  f[58 + 12] = 54 + 12;
  const uint8_t seeds[3] = {1, 0, 2};
  // Scrambling comes last, since the patches above write plain values; it covers the protection
  // block as well as the body.
  ScrambleBytes(f.data(), 10, f.size(), 3, seeds);
  WriteFileBytes(dir / "Game.dat", f);
  ASSERT_TRUE(Load(dir / "Game.dat"));
  EXPECT_EQ(GameInfo.String(0), "AB");
  EXPECT_EQ(GameInfo.String(2), "hi");
  EXPECT_EQ(GameInfo.Byte(0), 16);
}

// Without custom_screen_size the stored size is ignored and the screen is 20 by 15 chips, so chip
// size 48 gives 960 x 720. With it, the width is held within 100 to 1920 and the height within 100
// to 1440.
TEST_F(BasicDataTest, ClampsAndScreenSize) {
  struct Case {
    json settings;
    int width, height;
  } cases[] = {
      {{{"chip_size", 16}, {"screen_width", 800}, {"screen_height", 600}}, 320, 240},
      {{{"custom_screen_size", 1}, {"screen_width", 50}, {"screen_height", 2000}}, 100, 1440},
      {{{"custom_screen_size", 1}, {"screen_width", 3000}, {"screen_height", 99}}, 1920, 100},
      {{{"custom_screen_size", 1}, {"screen_width", 500}, {"screen_height", 400}}, 500, 400},
      {{{"chip_size", 48}}, 960, 720},
  };
  for (const Case& c : cases) {
    ResetGameInfo();
    ASSERT_TRUE(Load(Build(c.settings))) << c.settings;
    EXPECT_EQ(GameInfo.ScreenWidth(), c.width) << c.settings;
    EXPECT_EQ(GameInfo.ScreenHeight(), c.height) << c.settings;
  }
  ResetGameInfo();
  // Speeds of 0 or less are raised to 1, while 77 passes unchanged, so there is no upper limit at
  // that value.
  ASSERT_TRUE(Load(Build({{"player_speed_0", 0}, {"event_speed_6", -5}, {"player_speed_3", 77}})));
  EXPECT_EQ(GameInfo.Short(1), 1);
  EXPECT_EQ(GameInfo.Short(14), 1);
  EXPECT_EQ(GameInfo.Short(7), 77);
}

// In a code page file 10005 is replaced by 229 while 9999 is kept; a UTF-8 file keeps 10005.
TEST_F(BasicDataTest, BehaviourVersionOfCodePageFiles) {
  for (bool utf8 : {false, true}) {
    ResetGameInfo();
    ASSERT_TRUE(Load(Build({{"behaviour_version", 10005}}, {{"envelope", {{"utf8", utf8}}}})));
    EXPECT_EQ(GameInfo.BehaviourVersion(), utf8 ? 10005 : 229);
    EXPECT_EQ(GameInfo.IsUtf8(), utf8 ? 1 : 0);
  }
  ResetGameInfo();
  ASSERT_TRUE(Load(Build({{"behaviour_version", 9999}}, {{"envelope", {{"utf8", false}}}})));
  EXPECT_EQ(GameInfo.BehaviourVersion(), 9999);
}

// Language 0 is treated as index 1. The message byte matters there, as the first two cases show;
// for languages 2 to 6 a byte of 0 still gives message language 1. The titles are stored in a code
// page, so each compares equal only if the index chose the right one.
TEST_F(BasicDataTest, LanguageIndexChoosesCodePageAndMessageLanguage) {
  struct Case {
    int language, messageByte;
    int index, messageLanguage;
    const char* title;
  } cases[] = {
      {0, 1, 1, 1, "日本語のタイトル"}, {0, 0, 1, 0, "日本語のタイトル"}, {1, 1, 1, 1, "日本語"},
      {2, 0, 2, 1, "한국어 제목"},       {3, 0, 3, 1, "繁體中文"},          {4, 0, 4, 1, "简体中文"},
      {5, 0, 5, 1, "Café crème"},        {6, 0, 6, 1, "Größe"},
  };
  for (const Case& c : cases) {
    ResetGameInfo();
    // A value that no case expects, so a load that failed to set the message language would be
    // noticed.
    MessageLanguage = 7;
    const std::string path = Build({{"language", c.language}, {"message_language", c.messageByte}, {"title", c.title}},
                                   {{"envelope", {{"utf8", false}}}});
    ASSERT_TRUE(Load(path)) << c.language;
    EXPECT_EQ(LanguageIndex, c.index) << c.language;
    EXPECT_EQ(MessageLanguage, c.messageLanguage) << c.language;
    EXPECT_EQ(GameInfo.String(0), c.title) << c.language;
  }
}

// window_scale is byte 32. A list of 30 bytes ends before it, so the 3 is lost and the default 1
// stands; a list of 40 contains it and is kept at its full length.
TEST_F(BasicDataTest, ShortSettingListKeepsTheDefaultsOfTheRest) {
  ASSERT_TRUE(Load(Build({{"window_scale", 3}}, {{"setting_byte_count", 30}})));
  EXPECT_EQ(GameInfo.bytes.size(), 35u);
  EXPECT_EQ(GameInfo.Byte(32), 1);  // beyond the 30 stored bytes: default
  EXPECT_EQ(GameInfo.Byte(33), 1);
  ResetGameInfo();
  ASSERT_TRUE(Load(Build({{"window_scale", 3}}, {{"setting_byte_count", 40}, {"setting16_count", 30}})));
  EXPECT_EQ(GameInfo.bytes.size(), 40u);
  EXPECT_EQ(GameInfo.shorts.size(), 30u);
  EXPECT_EQ(GameInfo.Byte(32), 3);
}

TEST_F(BasicDataTest, MissingFileAndVersionWarningShowMessageBoxes) {
  MessageLanguage = 0;  // the texts below are the Japanese catalogue keys
  const std::string missing = dir / "nothing/Game.dat";
  EXPECT_FALSE(Load(missing));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "読み込みエラー");
  EXPECT_NE(boxes[0].text.find("基本情報データ " + missing + " が見つかりません。"), std::string::npos);
  boxes.clear();
  // The second argument decides whether a missing file is reported; the result is false either
  // way.
  EXPECT_FALSE(LoadGameInfo(missing, false));
  EXPECT_TRUE(boxes.empty());

  // A newer editor version only warns: the load still succeeds. 320 is shown as 3.20, and an equal
  // version, 319, gives no box.
  ASSERT_TRUE(Load(Build({{"editor_version", 320}})));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "エラー");
  EXPECT_NE(boxes[0].text.find("ゲームデータのバージョン:3.20\r\nvesk-gameのバージョン:3.19"), std::string::npos);
  boxes.clear();
  ASSERT_TRUE(Load(Build({{"editor_version", 319}})));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BasicDataTest, BadClosingByteKeepsWhatWasRead) {
  std::string overlay;
  EXPECT_FALSE(Load(Build({{"chip_size", 16}, {"screen_width", 50}}, {{"closing_byte", 0xC4}}), &overlay));
  EXPECT_NE(overlay.find("基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません"),
            std::string::npos);
  EXPECT_EQ(GameInfo.Byte(0), 16);
  // Either rule would have changed the 50: without custom_screen_size the width would be 320, and
  // the lower limit is 100.
  EXPECT_EQ(GameInfo.ScreenWidth(), 50);  // read, but the clamps never ran
  for (int closing : {0xC2, 0xC3}) {
    ResetGameInfo();
    EXPECT_TRUE(Load(Build({}, {{"closing_byte", closing}})));
  }
}

// The closing byte is the last one, so losing even a single byte has to fail. Loading the whole
// file at the end shows that the cuts caused the failures and not the envelope.
TEST_F(BasicDataTest, EveryTruncationFailsCleanly) {
  for (const char* form : {"plain", "scrambled", "key_protected"}) {
    json envelope = {{"form", form}, {"seeds", {5, 6, 7}}, {"protection_data", {1, 2, 3}}};
    const std::vector<uint8_t> whole = gamebuild::BuildGameDat(
        {{"format", "game_dat"}, {"envelope", envelope}, {"scattered_text", "xyz"}, {"settings", {{"title", "T"}}}});
    for (size_t n = 0; n < whole.size(); ++n) {
      ResetGameInfo();
      WriteFileBytes(dir / "Game.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + n));
      EXPECT_FALSE(Load(dir / "Game.dat")) << form << " " << n;
    }
    ResetGameInfo();
    WriteFileBytes(dir / "Game.dat", whole);
    EXPECT_TRUE(Load(dir / "Game.dat")) << form;
  }
}

TEST_F(BasicDataTest, HostileCountsAndOffsetsAreDamage) {
  // Patch single fields of the hand-made file to values past the end.
  struct Patch {
    size_t at;
    // The file is 63 bytes long. Some values are negative, some far too large, and one is a near
    // miss: a table A at 61 would need bytes 61 to 64.
    int32_t value;
  } patches[] = {{10, 0x7FFFFFFF}, {10, -1}, {17, 100000}, {21, -5}, {28, 9999}, {28, -1},
                 {32, 0x40000000}, {36, 1000}, {44, 61}, {48, -2}};
  for (const Patch& p : patches) {
    std::vector<uint8_t> f = HandMadeGameDat();
    for (int i = 0; i < 4; ++i) f[p.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(p.value) >> (8 * i));
    ResetGameInfo();
    WriteFileBytes(dir / "Game.dat", f);
    EXPECT_FALSE(Load(dir / "Game.dat")) << p.at << " " << p.value;
  }
  // A scattered character whose 16-bit offset lies past the end.
  std::vector<uint8_t> f = HandMadeGameDat();
  // The entry becomes 0x7FFF, and 32767 + 10 = 32777 lies far beyond the 63 bytes although both
  // tables are in place.
  f[52] = 0xFF;
  f[53] = 0x7F;
  WriteFileBytes(dir / "Game.dat", f);
  EXPECT_FALSE(Load(dir / "Game.dat"));
}

}  // namespace
