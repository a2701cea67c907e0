// Loading a save file: a table of damaged, foreign, newer and good files, each
// loaded into the running game. A refused file is moved aside and reported,
// and the running game is left as it was.
#include "savedata/save_fixture.h"

#include "gamedata/data_reports.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "shellstate/game_system.h"

namespace save_test {
namespace {


struct Image {
  std::vector<uint8_t> bytes;  // seeds 0: read as plain bytes
  size_t versionAt = 0;
  size_t variablesAt = 0;  // the variables section's first count (after the seed)
};

Image GoodImage() {
  Game_SaveSlot slot;
  slot.variables.SetNumber(kVar0 + 1, 99);
  Image im;
  im.bytes = Unscrambled(BuildSaveFileImage(slot, 1));
  im.versionAt = 23 + std::string("Save Test").size() + 1;
  im.variablesAt = im.versionAt + 2 + SaveSectionBytes(slot.map).size() + SaveSectionBytes(slot.screen).size() + 4;
  return im;
}

void SetInt16(std::vector<uint8_t>& b, size_t at, int16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

std::string Key(const char* text) { return TranslateText(text); }

struct LoaderCase {
  const char* name;
  std::vector<uint8_t> (*make)();
  bool result;
  const char* newSuffix;  // "" when the file keeps its name
  const char* firstLine;  // "" when nothing is reported
};

const char kDamaged[] = "セーブデータが破損しています、.brokenファイルに置き換えました";
const char kForeign[] = "【セーブエラー】";

const LoaderCase kCases[] = {
    {"zero bytes", [] { return std::vector<uint8_t>(); }, false, "", ""},
    {"twenty bytes", [] { return std::vector<uint8_t>(20, 0); }, false, "", ""},
    {"nine bytes", [] { return std::vector<uint8_t>(9, 0); }, false, "", ""},
    {"wrong first body byte", [] { auto b = GoodImage().bytes; b[20] = 24; return b; }, false, ".broken", kDamaged},
    {"199 trailing bytes", [] { auto b = GoodImage().bytes; b.resize(b.size() + 199, 7); return b; }, true, "", ""},
    {"199 trailing bytes after a scrambled body (the checksum ends at the end mark)",
     [] {
       Game_SaveSlot slot;
       auto b = BuildSaveFileImage(slot, 7);
       b.resize(b.size() + 199, 7);
       return b;
     },
     true, "", ""},
    {"201 trailing bytes", [] { auto b = GoodImage().bytes; b.resize(b.size() + 201, 7); return b; }, false,
     ".broken", kDamaged},
    {"wrong end mark", [] { auto b = GoodImage().bytes; b.back() = 26; return b; }, false, ".broken", kDamaged},
    {"no end mark", [] { auto b = GoodImage().bytes; b.pop_back(); return b; }, false, "", ""},
    {"another game", [] { auto b = GoodImage().bytes; b[24] = 'X'; return b; }, false, ".anotherGame", kForeign},
    {"version 141",
     [] { Image im = GoodImage(); SetInt16(im.bytes, im.versionAt, 141); return im.bytes; }, false,
     ".anotherGame", kForeign},
    {"version 140",
     [] { Image im = GoodImage(); SetInt16(im.bytes, im.versionAt, 140); return im.bytes; }, true, "", ""},
    {"seeds all 0 with any checksum byte", [] { auto b = GoodImage().bytes; b[2] = 0x5A; return b; }, true, "", ""},
    {"checksum mismatch",
     [] {
       Game_SaveSlot slot;
       auto b = BuildSaveFileImage(slot, 7);
       b[SAVE_CHECKSUM_OFFSET] ^= 0x01;
       return b;
     },
     false, ".broken", "ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。"},
    {"negative count (a reader fails without an overrun)",
     [] {
       Image im = GoodImage();
       for (int i = 0; i < 4; ++i) im.bytes[im.variablesAt + i] = 0xFF;
       return im.bytes;
     },
     false, ".broken", kDamaged},
    {"count far beyond the file",
     [] {
       Image im = GoodImage();
       im.bytes[im.variablesAt + 3] = 0x7F;
       return im.bytes;
     },
     false, ".broken", kDamaged},
    {"negative title length", [] { auto b = GoodImage().bytes; SetInt16(b, 21, -5); return b; }, false, ".broken",
     kDamaged},
    {"sections cut short", [] { auto b = GoodImage().bytes; b.resize(60); b.back() = 25; return b; }, false,
     ".broken", kDamaged},
};

class Loader : public SaveTest {};

TEST_F(Loader, JudgesTheWholeFileBeforeTheRunningGame) {
  for (const LoaderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* suffix : {"", ".broken", ".anotherGame"})
      std::filesystem::remove(Path(std::string(kFirstSaveFile) + suffix));
    Reports().clear();
    LoadedThisFrame = 0;
    GameSystem.resetInProgress = false;
    GameVariables.SetNumber(kVar0 + 1, 5);
    Put(kFirstSaveFile, c.make());

    EXPECT_EQ(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Live, SAVE_DEFAULT_NAME), c.result);

    const std::string moved = std::string(kFirstSaveFile) + c.newSuffix;
    EXPECT_TRUE(Exists(moved));
    if (*c.newSuffix) { EXPECT_FALSE(Exists(kFirstSaveFile)); }
    if (*c.firstLine) {
      ASSERT_EQ(Reports().size(), 1u);
      const std::string key = Key(c.firstLine);
      EXPECT_EQ(Reports()[0].line1.rfind(key.substr(0, key.find('%')), 0), 0u) << Reports()[0].line1;
    } else {
      EXPECT_TRUE(Reports().empty());
    }
    // A refused file leaves the running game as it was; a good one is queued
    // for the next frame and stops this frame's scripts.
    EXPECT_EQ(GameVariables.GetNumber(kVar0 + 1), 5);
    EXPECT_EQ(LoadedThisFrame, c.result ? 1 : 0);
    EXPECT_EQ(GameSaveStore.snapshots.empty(), c.result);
  }
}

TEST_F(Loader, DamagedNamesTakenGetMoreXs) {
  Put(std::string(kFirstSaveFile) + ".broken", {1});
  Put(std::string(kFirstSaveFile) + ".brokenx", {2});
  auto bad = GoodImage().bytes;
  bad[20] = 0;
  Put(kFirstSaveFile, bad);
  EXPECT_FALSE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Variables, SAVE_DEFAULT_NAME));
  EXPECT_EQ(Bytes(std::string(kFirstSaveFile) + ".broken"), std::vector<uint8_t>{1});
  EXPECT_EQ(Bytes(std::string(kFirstSaveFile) + ".brokenx"), std::vector<uint8_t>{2});
  EXPECT_EQ(Bytes(std::string(kFirstSaveFile) + ".brokenxx"), bad);
}

// One slot damaged in any way: reading it gives nothing, its bytes are kept
// (under its own name or moved aside), and the other slots read as saved.
TEST_F(Loader, ADamagedSlotLeavesItsBytesAndTheOtherSlots) {
  struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>& bytes);
    const char* keptAs;  // the name the damaged bytes keep
  };
  const Damage damages[] = {
      {"zero bytes", [](std::vector<uint8_t>& b) { b.clear(); }, ""},
      {"cut in half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, ".broken"},
      {"last byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, ""},
      {"a byte changed", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x40; }, ".broken"},
      {"noise",
       [](std::vector<uint8_t>& b) {
         for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
       },
       ".broken"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::filesystem::remove_all(Path("Save"));
    for (const int32_t slot : {1, 2, 3}) {
      GameVariables.SetNumber(kVar0 + 1, 10 * slot);
      ASSERT_TRUE(Save(slot));
    }
    std::vector<uint8_t> damaged = Bytes("Save/SaveData02.sav");
    d.apply(damaged);
    Put("Save/SaveData02.sav", damaged);
    GameSaveStore = Game_SaveStore();
    Reports().clear();
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(1, kVar0 + 1, SAVE_DEFAULT_NAME), 10);
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(2, kVar0 + 1, SAVE_DEFAULT_NAME), 0);
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 1, SAVE_DEFAULT_NAME), 30);
    EXPECT_FALSE(GameSaveStore.LoadSlotFile(2, SaveLoadMode::Live, SAVE_DEFAULT_NAME));
    EXPECT_EQ(Bytes(std::string("Save/SaveData02.sav") + d.keptAs), damaged);
    // Moved aside means said: the player is told where the bytes went.
    EXPECT_EQ(Reports().size(), *d.keptAs ? 1u : 0u);
  }
}

// Every name aside taken: the damaged file stays as it is, and the player is
// told once that the load stopped, not that the file was renamed.
TEST_F(Loader, ADamagedFileThatCannotBeMovedAsideIsKeptAndReportedOnce) {
  const struct {
    const char* name;
    void (*apply)(std::vector<uint8_t>& bytes);
  } damages[] = {
      {"cut in half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
      {"a byte changed", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x40; }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    std::filesystem::remove_all(Path("Save"));
    ASSERT_TRUE(Save(1));
    std::string aside = std::string(kFirstSaveFile) + ".broken";
    for (int i = 0; i < 32; ++i, aside += 'x') Put(aside, {1});
    std::vector<uint8_t> damaged = Bytes(kFirstSaveFile);
    d.apply(damaged);
    Put(kFirstSaveFile, damaged);
    GameSaveStore = Game_SaveStore();
    Reports().clear();
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(1, kVar0 + 1, SAVE_DEFAULT_NAME), 0);
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(1, kVar0 + 1, SAVE_DEFAULT_NAME), 0);
    EXPECT_EQ(Bytes(kFirstSaveFile), damaged);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1,
              FormatMessageText(Key("ファイル %s が改竄されたか、破損している可能性があります。\nロードを中止します。"),
                                {FormSaveFilePath(1, SAVE_DEFAULT_NAME)}));
  }
}

TEST_F(Loader, VariableAccessReadsAFileOnceAndAMissingFileOnce) {
  const std::string path = FormSaveFilePath(3, SAVE_DEFAULT_NAME);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0, SAVE_DEFAULT_NAME), 0);
  EXPECT_TRUE(GameSaveStore.missing[path]);
  // The file appears, but the store remembers it missing until a write.
  Put("Save/SaveData03.sav", GoodImage().bytes);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 1, SAVE_DEFAULT_NAME), 0);
  GameVariables.SetNumber(kVar0 + 1, 8);
  ASSERT_TRUE(Save(3));
  EXPECT_FALSE(GameSaveStore.missing.count(path));
  // After a save the snapshot in memory answers; after a clear the file does.
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 1, SAVE_DEFAULT_NAME), 8);
  GameSaveStore.Clear();
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 1, SAVE_DEFAULT_NAME), 8);
}

TEST_F(Loader, ReplayModeReturnsToTheTitleWithTheRecordPlaying) {
  Put(kFirstSaveFile, GoodImage().bytes);
  GameSystem.gameState = 1;
  EXPECT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Replay, SAVE_DEFAULT_NAME));
  EXPECT_EQ(GameSystem.gameState, 0);
  EXPECT_EQ(GameReplay.playing, 1);
}

}  // namespace
}  // namespace save_test
