// Variables inside save files: reads and writes served from the snapshots,
// files made for writes, and pending files written at the flush.
#include <sys/stat.h>
#include <unistd.h>

#include "savedata/save_fixture.h"

#include "messages/messages.h"

namespace save_test {
namespace {

const std::string kName = SAVE_DEFAULT_NAME;

class SaveVariables : public SaveTest {
 protected:
  // Every file write asks for free space once: the hook counts the writes.
  void CountWrites() {
    Writes() = 0;
    InstalledAtomicWriteFaults.freeBytes = [](const std::string&) -> int64_t {
      ++Writes();
      return -1;
    };
  }
  static int& Writes() {
    static int n = 0;
    return n;
  }
};

TEST_F(SaveVariables, WriteIntoAMissingFileMakesItThenWritesItWhole) {
  CountWrites();
  GameSaveStore.WriteSavedNumber(3, kVar0 + 4, 1234, kName);
  GameSaveStore.WriteSavedNumber(3, kVar0 + 5, 99, kName);
  // The empty file is there at once; the complete file comes with the flush.
  ASSERT_TRUE(Exists("Save/SaveData03.sav"));
  EXPECT_TRUE(Bytes("Save/SaveData03.sav").empty());
  EXPECT_EQ(Writes(), 0);
  FlushPendingSaveFiles();
  EXPECT_EQ(Writes(), 1);  // two writes in one frame, one file write
  EXPECT_TRUE(GameSaveStore.pending.empty());

  GameSaveStore = Game_SaveStore();
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 4, kName), 1234);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 5, kName), 99);
  EXPECT_EQ(GameSaveStore.SlotFor(FormSaveFilePath(3, kName)).screen.saveLoadResult, 1);
  // The running game was never touched.
  EXPECT_EQ(GameVariables.GetNumber(kVar0 + 4), 0);
}

TEST_F(SaveVariables, AFlushThatThrowsStillLetsTheNextFlushWrite) {
  // Running out of memory while a file is written unwinds through the flush;
  // the game goes on, and a later flush must still write what is pending.
  GameSaveStore.WriteSavedNumber(3, kVar0 + 4, 1234, kName);
  InstalledAtomicWriteFaults.freeBytes = [](const std::string&) -> int64_t { throw std::bad_alloc(); };
  EXPECT_THROW(FlushPendingSaveFiles(), std::bad_alloc);
  ResetAtomicWriteFaults();
  GameSaveStore.WriteSavedNumber(3, kVar0 + 5, 99, kName);
  FlushPendingSaveFiles();
  EXPECT_TRUE(GameSaveStore.pending.empty());
  GameSaveStore = Game_SaveStore();
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 4, kName), 1234);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 5, kName), 99);
}

TEST_F(SaveVariables, NamesOfOneFileShareItsWrites) {
  // Each spelling opens Save/SaveData03.sav: one pending file, no write lost.
  const std::string names[] = {"Save/SaveData", "Save\\SaveData", "save/savedata", "Save//./SaveData"};
  for (int i = 0; i < 4; ++i) GameSaveStore.WriteSavedNumber(3, kVar0 + i, 10 + i, names[i]);
  EXPECT_EQ(GameSaveStore.pending.size(), 1u);
  FlushPendingSaveFiles();
  GameSaveStore = Game_SaveStore();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + i, kName), 10 + i) << names[i];
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + i, names[3 - i]), 10 + i) << names[3 - i];
  }
}

TEST_F(SaveVariables, RefusedSlotsAndIds) {
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"read number slot -1", [] { EXPECT_EQ(GameSaveStore.ReadSavedNumber(-1, kVar0, kName), 0); }},
      {"read text slot -1",
       [] {
         EXPECT_EQ(GameSaveStore.ReadSavedString(-1, kStr0, kName),
                   TranslateText("ERROR -1番目以下のデータを読みに行っています"));
       }},
      {"write number slot -1", [] { GameSaveStore.WriteSavedNumber(-1, kVar0, 1, kName); }},
      {"write text slot -1", [] { GameSaveStore.WriteSavedString(-1, kStr0, "x", kName); }},
      {"read this event's self", [] { EXPECT_EQ(GameSaveStore.ReadSavedNumber(2, 1150000, kName), 0); }},
      {"read this common's self", [] { EXPECT_EQ(GameSaveStore.ReadSavedNumber(2, 1600001, kName), 0); }},
      {"write this common's self text", [] { GameSaveStore.WriteSavedString(2, 1600005, "x", kName); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_TRUE(GameSaveStore.missing.empty());
    EXPECT_TRUE(GameSaveStore.loaded.empty());
    EXPECT_TRUE(GameSaveStore.pending.empty());
    EXPECT_FALSE(Exists("Save"));
  }
}

TEST_F(SaveVariables, TextReadOfAnEventSelfIdStillReadsTheFile) {
  EXPECT_EQ(GameSaveStore.ReadSavedString(2, 1150000, kName), "");
  EXPECT_TRUE(GameSaveStore.missing[FormSaveFilePath(2, kName)]);
}

// A file that is there but cannot be read whole may still be a save (a disk
// that failed to read it once): a write of one variable never replaces it by
// a fresh game.
TEST_F(SaveVariables, ExistingUnreadableFileIsNeverReplaced) {
  struct Case {
    const char* name;
    void (*make)(const std::string& file);
    bool (*stillThere)(const struct stat& st);
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
       [](const struct stat& st) { return S_ISFIFO(st.st_mode); }},
      {"larger than any save",
       [](const std::string& f) {
         WriteFileBytes(f, {1, 2, 3});
         ASSERT_EQ(::truncate(f.c_str(), off_t(3) << 30), 0);  // sparse: no disk space taken
       },
       [](const struct stat& st) { return st.st_size == off_t(3) << 30; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path("Save"));
    std::filesystem::create_directories(Path("Save"));
    c.make(Path("Save/SaveData05.sav").string());
    GameSaveStore = Game_SaveStore();
    Reports().clear();
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(5, kVar0, kName), 0);
    GameSaveStore.WriteSavedNumber(5, kVar0, 3, kName);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1,
              TranslateText("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"));
    FlushPendingSaveFiles();
    struct stat st;
    ASSERT_EQ(::stat(Path("Save/SaveData05.sav").c_str(), &st), 0);
    EXPECT_TRUE(c.stillThere(st));
  }
}

TEST_F(SaveVariables, DamagedFileIsMovedAsideAndAFreshGameTakesTheWrite) {
  Put("Save/SaveData06.sav", std::vector<uint8_t>(40, 3));
  GameSaveStore.WriteSavedNumber(6, kVar0 + 1, 8, kName);
  EXPECT_TRUE(Exists("Save/SaveData06.sav.broken"));
  FlushPendingSaveFiles();
  GameSaveStore = Game_SaveStore();
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(6, kVar0 + 1, kName), 8);
}

TEST_F(SaveVariables, ShortFileIsReplacedByTheWriteAndKeptBesideWhenItHoldsAGame) {
  GameVariables.SetNumber(kVar0 + 7, 4321);
  std::vector<uint8_t> cut = PlainImage();
  cut.pop_back();  // every section, no end mark
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool keptBeside;
  } cases[] = {{"empty", {}, false}, {"a header only", std::vector<uint8_t>(20, 0), false}, {"cut short", cut, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("Save/SaveData08.sav.broken"));
    Put("Save/SaveData08.sav", c.bytes);
    GameSaveStore = Game_SaveStore();
    GameSaveStore.WriteSavedNumber(8, kVar0, 12, kName);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Exists("Save/SaveData08.sav.broken"), c.keptBeside);
    if (c.keptBeside) {
      EXPECT_EQ(Bytes("Save/SaveData08.sav.broken"), c.bytes);
    }
    FlushPendingSaveFiles();
    GameSaveStore = Game_SaveStore();
    EXPECT_EQ(GameSaveStore.ReadSavedNumber(8, kVar0, kName), 12);
  }
}

// The empty file cannot be made (a file stands where the save folder should
// be): the report comes once, and the write still counts: later reads see it
// and the flush tries the whole file.
TEST_F(SaveVariables, WriteGoesOnWhenItsEmptyFileCannotBeMade) {
  const struct {
    const char* what;
    void (*write)();
    void (*readBack)();
  } cases[] = {
      {"number", [] { GameSaveStore.WriteSavedNumber(3, kVar0 + 4, 1234, kName); },
       [] { EXPECT_EQ(GameSaveStore.ReadSavedNumber(3, kVar0 + 4, kName), 1234); }},
      {"text", [] { GameSaveStore.WriteSavedString(3, kStr0 + 1, "kept", kName); },
       [] { EXPECT_EQ(GameSaveStore.ReadSavedString(3, kStr0 + 1, kName), "kept"); }},
  };
  Put("Save", {1});
  const std::string path = FormSaveFilePath(3, kName);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameSaveStore = Game_SaveStore();
    Reports().clear();
    c.write();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1,
              TranslateText("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"));
    EXPECT_EQ(Reports()[0].line2, path);
    EXPECT_EQ(Reports()[0].flush, 0);
    EXPECT_EQ(GameSaveStore.pending[path], 1);
    c.readBack();
    FlushPendingSaveFiles();
    c.readBack();
    EXPECT_EQ(Bytes("Save"), std::vector<uint8_t>{1});
    EXPECT_EQ(Reports().size(), 1u);
  }
}

TEST_F(SaveVariables, FailedFlushIsLoggedNotShown) {
  GameSaveStore.WriteSavedNumber(7, kVar0, 1, kName);
  InstalledAtomicWriteFaults.failAtStep = static_cast<int>(AtomicWriteStep::Write);
  FlushPendingSaveFiles();
  InstalledAtomicWriteFaults = AtomicWriteFaults{};
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(GameSaveStore.pending.empty());
  EXPECT_NE(ReadFileText(Path("Game_ErrorLog.txt")).find("SaveData07.sav"), std::string::npos);
  // The change stays in the snapshot for later reads.
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(7, kVar0, kName), 1);
}

}  // namespace
}  // namespace save_test
