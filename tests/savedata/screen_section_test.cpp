// The screen record's save section: every version gate, the older layout
// before scrollLocked, sound numbers played by file name, and the side
// effects that belong to the running game only.
#include <functional>

#include "savedata/save_fixture.h"

#include "messages/messages.h"

namespace save_test {
namespace {

// Runs WriteSave twice over the same screen: the measuring pass leaves the byte count in the
// position, and the writing pass gets a buffer begun with that count. Both passes must produce the
// same length, because exactly n bytes are returned.
std::vector<uint8_t> Section(const Game_Screen& s) {
  SaveDataBuffer b;
  b.BeginMeasure();
  s.WriteSave(b);
  const int32_t n = b.position;
  b.BeginWrite(n);
  s.WriteSave(b);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + n);
}

// The version comes from the caller and not from the bytes, so one section written in the current
// layout can be read back as if it came from any older file. With live false the read stands for a
// snapshot, and with live true for the running game.
bool ReadSection(const std::vector<uint8_t>& bytes, int16_t version, Game_Screen& into, bool live = false,
                 SaveDataBuffer* out = nullptr) {
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, version);
  const bool ok = into.ReadSave(b, live);
  // The reader is local, so a caller that wants its state after the read, such as the overrun
  // mark, needs this copy. It is made on failure too.
  if (out) *out = b;
  return ok;
}

// One field and the first version that loads it. The setter and getter hide the field's type:
// values are compared as strings, so numbers and texts fit in one table.
struct ScreenGate {
  int16_t version;
  const char* field;
  std::function<void(Game_Screen&)> set;
  std::function<std::string(const Game_Screen&)> get;
};

// The stringized field name labels failures. The value set must differ from a fresh screen's, or
// the gate test stops at its ASSERT_NE.
#define INT_GATE(v, f) \
  ScreenGate { v, #f, [](Game_Screen& s) { s.f = 123; }, [](const Game_Screen& s) { return std::to_string(s.f); } }
#define TEXT_GATE(v, f) \
  ScreenGate { v, #f, [](Game_Screen& s) { s.f = "set"; }, [](const Game_Screen& s) { return s.f; } }
#define INPUT_GATE(v, f)                                                     \
  ScreenGate {                                                                     \
    v, #f, [](Game_Screen& s) { s.inputSettings.f = 77; },                   \
        [](const Game_Screen& s) { return std::to_string(s.inputSettings.f); } \
  }

const std::vector<ScreenGate>& Gates() {
  static const std::vector<ScreenGate> gates = {
      INT_GATE(98, textShadow),         INT_GATE(100, transitionImage),    INPUT_GATE(101, decideKey),
      INT_GATE(102, followerSpacing),   TEXT_GATE(103, messagePrefix),     INT_GATE(104, elapsedFrames),
      INT_GATE(106, seVolumeCorrection), TEXT_GATE(108, currentBgsFile),   TEXT_GATE(109, fogFile),
      INPUT_GATE(109, mousePointerShown), INT_GATE(110, followersShown),   TEXT_GATE(119, spareText2),
      INT_GATE(121, characterDrawOffset), INT_GATE(122, keyboardInputAntialias),
      INT_GATE(124, routesRunWhileMoving), INT_GATE(126, rubyFontSize),  INT_GATE(128, tileDrawMode),
      INT_GATE(129, fontThickness),
      INT_GATE(130, nextPictureNearest), INT_GATE(131, mapTilesNotSaved),  INT_GATE(132, heroCentreY),
      INPUT_GATE(134, povAsDirection),  INPUT_GATE(136, stickAsDirection), INT_GATE(137, stage2BlurTotal),
      INT_GATE(137, zoomExpansion),     INT_GATE(138, choiceMarginY),      TEXT_GATE(138, titleExtra),
  };
  return gates;
}

class ScreenSection : public SaveTest {};

TEST_F(ScreenSection, EachGroupLoadsFromItsVersionOn) {
  Game_Screen source;
  for (const ScreenGate& g : Gates()) g.set(source);
  const std::vector<uint8_t> bytes = Section(source);
  for (const ScreenGate& g : Gates()) {
    SCOPED_TRACE(g.field);
    Game_Screen before, at;
    const std::string fresh = g.get(before);
    ASSERT_NE(fresh, g.get(source));
    // The result is ignored here and below, since current bytes read as an older version need not
    // be used up. For textShadow, gated at 98, reading as 97 must keep the fresh value and reading
    // as 98 must give 123.
    ReadSection(bytes, static_cast<int16_t>(g.version - 1), before);
    ReadSection(bytes, g.version, at);
    EXPECT_EQ(g.get(before), fresh);
    EXPECT_EQ(g.get(at), g.get(source));
  }
}

TEST_F(ScreenSection, RoundTripKeepsTheFrameRateInForce) {
  Game_Screen source;
  source.speedFactor = 0.25f;
  source.frameSkipLevel = 2;
  source.partyMembers = {"a", "b", "c"};
  source.followerShadows = {1, 2, 3, 4, 5, 6};
  source.fontFaces = {"F1", "", "F3"};
  // Above 255, so a colour part stored in a single byte would not come back whole.
  source.flashColor[2] = 510;
  Game_Screen target;
  target.speedFactor = 1.0f;
  target.frameSkipLevel = 0;
  target.partyMembers = {"x", "y", "z", "w"};
  ASSERT_TRUE(ReadSection(Section(source), SAVE_DATA_VERSION, target));
  EXPECT_EQ(target.speedFactor, 1.0f);
  EXPECT_EQ(target.frameSkipLevel, 0);
  // Stored elements overwrite the first ones; a longer list keeps its tail.
  EXPECT_EQ(target.partyMembers, (std::vector<std::string>{"a", "b", "c", "w"}));
  EXPECT_EQ(target.followerShadows, source.followerShadows);
  EXPECT_EQ(target.fontFaces, source.fontFaces);
  EXPECT_EQ(target.flashColor[2], 510);
  // The kept "w" is the whole difference: a one-letter text takes 4 bytes plus 2.
  EXPECT_EQ(Section(target).size(), Section(source).size() + 4 + 2);
}

TEST_F(ScreenSection, Version96HoldsFourBytesBeforeScrollLocked) {
  Game_Screen source;
  source.scrollLocked = 3;
  std::vector<uint8_t> bytes = Section(source);
  // Counted from the section's start, so a change to what is written before scrollLocked moves it.
  constexpr size_t kScrollLockedAt = 162;
  std::vector<uint8_t> old = bytes;
  // Nines make a missed skip visible: version 96 would then read them as scrollLocked instead of
  // 3.
  old.insert(old.begin() + kScrollLockedAt, {9, 9, 9, 9});
  Game_Screen a, b;
  ReadSection(old, 96, a);
  ReadSection(bytes, 97, b);
  EXPECT_EQ(a.scrollLocked, 3);
  EXPECT_EQ(b.scrollLocked, 3);
}

TEST_F(ScreenSection, MusicPlayedByFileNameIsSavedAsMinusThree) {
  SystemDatabase.ResizeType(1, 30);  // BGM rows 20..29 hold music played by file name
  SystemDatabase.ResizeType(2, 5);   // fewer than 10 rows: every number saves as -3
  // The limit is the row count less 10. For BGM that is 30 - 10 = 20, so 19 and -1 are kept and 20
  // becomes -3. For BGS it is 5 - 10 = -5, so even -1 lies above it and becomes -3.
  const struct {
    int32_t bgm, bgs, savedBgm, savedBgs;
  } cases[] = {{19, -1, 19, -3}, {20, 0, -3, -3}, {-1, 4, -1, -3}};
  for (const auto& c : cases) {
    Game_Screen s;
    s.currentBgm = c.bgm;
    s.currentBgs = c.bgs;
    Game_Screen back;
    ReadSection(Section(s), SAVE_DATA_VERSION, back);
    EXPECT_EQ(back.currentBgm, c.savedBgm);
    EXPECT_EQ(back.currentBgs, c.savedBgs);
  }
}

TEST_F(ScreenSection, LanguageFollowsOnlyTheRunningGame) {
  // In every row but the -1 one, the language before differs from the one expected, so a live read
  // that did nothing would fail.
  const struct {
    int32_t setting;
    int before, live;
  } cases[] = {{5, 0, 1}, {-7, 1, 0}, {-1, 1, 1}, {0, 1, 0}};
  for (const auto& c : cases) {
    Game_Screen s;
    s.languageSetting = c.setting;
    const std::vector<uint8_t> bytes = Section(s);
    MessageLanguage = c.before;
    Game_Screen snapshot;
    // The snapshot read has to come first, while the global still holds the value set above; the
    // live read may change it.
    ReadSection(bytes, SAVE_DATA_VERSION, snapshot, false);
    EXPECT_EQ(MessageLanguage, c.before);
    ReadSection(bytes, SAVE_DATA_VERSION, snapshot, true);
    EXPECT_EQ(MessageLanguage, c.live) << c.setting;
  }
}

TEST_F(ScreenSection, OldTokenFormIsUpgradedOnlyInOldFilesAndOnlyInSomeTexts) {
  // The prefix marks each text that went through the hook. messagePrefix loads from version 103,
  // so at 124 it is read from the file and still comes back unmarked.
  InstalledSaveTextHooks.upgradeOldTextTokens = [](const std::string& t) { return "up:" + t; };
  Game_Screen s;
  s.panoramaFile = "pano";
  s.messagePrefix = "pre";
  const std::vector<uint8_t> bytes = Section(s);
  Game_Screen v124, v125;
  ReadSection(bytes, 124, v124);
  ReadSection(bytes, 125, v125);
  EXPECT_EQ(v124.panoramaFile, "up:pano");
  EXPECT_EQ(v125.panoramaFile, "pano");
  EXPECT_EQ(v124.messagePrefix, "pre");
}

TEST_F(ScreenSection, SectionEndingInsideATextStopsThere) {
  Game_Screen s;
  s.messagePrefix = "prefix";
  s.messageSuffix = "suffix";
  std::vector<uint8_t> bytes = Section(s);
  const std::vector<uint8_t> text = {'p', 'r', 'e', 'f'};
  const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  // Leaves "pr" of "prefix", so the text's bytes run out before its stored length does.
  // messageSuffix must then keep its old value, which shows that nothing after the cut was
  // assigned.
  bytes.erase(at + 2, bytes.end());
  Game_Screen target;
  target.messageSuffix = "kept";
  SaveDataBuffer b;
  EXPECT_FALSE(ReadSection(bytes, SAVE_DATA_VERSION, target, false, &b));
  EXPECT_EQ(b.overrun, 1);
  EXPECT_EQ(target.messageSuffix, "kept");
}

TEST_F(ScreenSection, HostileCountsAreRefusedBeforeAnythingIsSized) {
  Game_Screen s;
  std::vector<uint8_t> bytes = Section(s);
  // The party list's count follows the transition flag at offset 183.
  for (uint8_t b : {0x80, 0x7F}) {
    std::vector<uint8_t> bad = bytes;
    // The highest byte of the little-endian count: 0x80 makes it negative, and 0x7F makes it at
    // least 0x7F000000, over two billion elements.
    bad[183 + 3] = b;
    Game_Screen target;
    EXPECT_FALSE(ReadSection(bad, SAVE_DATA_VERSION, target));
  }
}

TEST_F(ScreenSection, LongTextsAreCutForTheFileOnly) {
  Game_Screen s;
  s.messagePrefix = std::string(40000, 'x');
  Game_Screen back;
  // The read must also succeed: a stored length that disagreed with the cut text would shift every
  // field after it.
  ASSERT_TRUE(ReadSection(Section(s), SAVE_DATA_VERSION, back));
  EXPECT_EQ(back.messagePrefix.size(), 32766u);
  EXPECT_EQ(s.messagePrefix.size(), 40000u);
}

}  // namespace
}  // namespace save_test
