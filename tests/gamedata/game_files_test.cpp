#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <filesystem>
#include <vector>

#include "gamedata/game_files.h"
#include "gamedata/game_files_for_tests.h"
#include "platform/kit_core.h"
#include "support/address_space.h"
#include "support/temp_folder.h"

namespace {

class GameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGamePathCache();
    SetArchiveSwitch(false);
    SetStreamTable(nullptr);
  }
  void TearDown() override {
    RegisterArchiveStreamTable(nullptr);
    SetArchiveSwitch(false);
    SetStreamTable(nullptr);
    ShutDownFileLayer();
  }
  TempFolder dir;
};

TEST_F(GameFilesTest, SizesReadsAndSeeks) {
  WriteFileBytes(dir / "ten.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  WriteFileBytes(dir / "empty.bin", {});
  EXPECT_EQ(GetGameFileSize(dir / "ten.bin"), 10);
  EXPECT_EQ(GetGameFileSize(dir / "empty.bin"), 0);
  EXPECT_EQ(GetGameFileSize(dir / "missing.bin"), -1);
  EXPECT_EQ(OpenGameFile(dir / "missing.bin"), 0);
  EXPECT_EQ(OpenGameFile(dir.str()), 0);  // a folder is no file

  FileHandle h = OpenGameFile(dir / "ten.bin");
  ASSERT_NE(h, 0);
  uint8_t buf[16] = {};
  EXPECT_EQ(ReadGameFile(buf, 4, h), 4);
  EXPECT_EQ(buf[3], 3);
  EXPECT_EQ(ReadGameFile(buf, 16, h), 6);  // the rest
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(ReadGameFile(buf, 1, h), 0);
  EXPECT_EQ(EndOfGameFile(h), -1);
  EXPECT_EQ(SeekGameFile(h, -100, 1), 0);
  EXPECT_EQ(TellGameFile(h), 0);
  EXPECT_EQ(EndOfGameFile(h), 0);
  EXPECT_EQ(SeekGameFile(h, 100, 0), 0);
  EXPECT_EQ(TellGameFile(h), 10);
  EXPECT_EQ(SeekGameFile(h, -3, 2), 0);
  EXPECT_EQ(TellGameFile(h), 7);
  EXPECT_EQ(SeekGameFile(h, 0, 7), -1);
  EXPECT_EQ(SeekGameFile(h, INT64_MAX, 1), 0);  // no overflow
  EXPECT_EQ(TellGameFile(h), 10);
  EXPECT_EQ(IsGameFileInArchive(h), 0);
  CloseGameFile(h);
  EXPECT_EQ(ReadGameFile(buf, 1, h), -1);  // stale handle
  CloseGameFile(h);                        // harmless
  EXPECT_EQ(ReadGameFile(buf, 1, 12345), -1);

  // Plain read: items that do not fit whole are not read.
  GameStream s = OpenReadOnlyFile((dir / "ten.bin").c_str(), 0, 1, 0);
  ASSERT_NE(s, 0);
  EXPECT_EQ(ReadReadOnlyFile(buf, 4, 3, s), 2u);
  EXPECT_EQ(TellReadOnlyFile(s), 8);
  EXPECT_EQ(ReadReadOnlyFile(buf, 4, 1, s), 0u);
  EXPECT_EQ(EndOfReadOnlyFile(s), -1);
  EXPECT_EQ(ReadReadOnlyFile(buf, 0, 5, s), 0u);
  CloseReadOnlyFile(s);
}

TEST_F(GameFilesTest, WholeFileReadsReplaceWhatTheBufferHeld) {
  // Sizes across the read's pieces; the buffer comes in larger, smaller or
  // holding as much as the file.
  std::vector<uint8_t> buffer;
  for (size_t size : {size_t(600000), size_t(3), size_t(262144), size_t(262145), size_t(0), size_t(700001)}) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + size);
    WriteFileBytes(dir / "file.bin", bytes);
    ASSERT_TRUE(ReadWholeGameFile(dir / "file.bin", buffer)) << size;
    EXPECT_TRUE(buffer == bytes) << size;
  }
  EXPECT_FALSE(ReadWholeGameFile(dir / "missing.bin", buffer));
  EXPECT_TRUE(buffer.empty());
  buffer.assign(10, 1);
  EXPECT_FALSE(ReadWholeGameFile(dir / "file.bin", buffer, 700000));  // larger than allowed
  EXPECT_TRUE(buffer.empty());
}

TEST_F(GameFilesTest, WindowsPathsFindFilesInAnyLetterCase) {
  WriteFileBytes(dir / "Data/BasicData/Game.dat", {1, 2, 3});
  const std::string windows = dir.str() + "\\data\\BASICDATA\\game.DAT";
  EXPECT_EQ(GetGameFileSize(windows), 3);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadWholeGameFile(windows, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(GetGameFileSize(dir.str() + "\\data\\nothing.dat"), -1);

  // A file created after the folder was listed is found: a miss re-lists.
  WriteFileBytes(dir / "Data/BasicData/Later.dat", {9});
  EXPECT_EQ(GetGameFileSize(dir.str() + "/DATA/basicdata/LATER.DAT"), 1);
  // After a removal the stale listing is not used.
  std::filesystem::remove(dir / "Data/BasicData/Later.dat");
  EXPECT_EQ(GetGameFileSize(dir.str() + "/DATA/basicdata/LATER.DAT"), -1);
}

TEST_F(GameFilesTest, FindFirstMatchesPatternsIgnoringCase) {
  WriteFileBytes(dir / "Save/Save01.sav", {1});
  WriteFileBytes(dir / "Save/save02.SAV", {1, 2});
  WriteFileBytes(dir / "Save/notes.txt", {});
  std::filesystem::create_directories(dir / "Save/Sub");
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"\\SAVE\\*.sav", {"Save01.sav", "save02.SAV"}},
      {"/save/save0?.sav", {"Save01.sav", "save02.SAV"}},
      {"/Save/NOTES.TXT", {"notes.txt"}},
      {"/Save/*b", {"Sub"}},
      {"/Save/*.*", {".", "..", "Save01.sav", "Sub", "notes.txt", "save02.SAV"}},
      {"/Save/nothing*", {}},
      {"/NoFolder/*", {}},
  };
  for (const Case& c : cases) {
    FindResult r;
    std::vector<std::string> found;
    intptr_t f = FindFirstThroughStreams(dir.str() + c.pattern, &r);
    if (f != -1) {
      do {
        found.push_back(r.name);
        if (r.name == "save02.SAV") { EXPECT_EQ(r.size, 2); }
        if (r.name == "Sub") { EXPECT_EQ(r.isDirectory, 1); }
      } while (FindNextThroughStreams(f, &r) == 0);
      CloseFindThroughStreams(f);
    }
    EXPECT_EQ(found, c.names) << c.pattern;
  }
}

// A stand-in for the archive path layer: one file "inside an archive".
GameStream FakeOpen(const char* path, int, int, int) { return std::string(path).find("inner.bin") != std::string::npos ? 77 : 0; }
int FakeClose(GameStream) { return 0; }
int64_t FakeTell(GameStream) { return 5; }
int FakeSeek(GameStream, int64_t, int) { return 0; }
size_t FakeRead(void* buffer, size_t size, size_t count, GameStream) {
  std::memset(buffer, 'A', size * count);
  return count;
}
int FakeEof(GameStream) { return 0; }
int FakeIdle(GameStream) { return 1; }
int FakeIsArchive(GameStream) { return 1; }

TEST_F(GameFilesTest, ArchiveTableTakesOverWhenSwitchedOn) {
  StreamTable fake = PlainStreamTable();
  fake.open = FakeOpen;
  fake.close = FakeClose;
  fake.tell = FakeTell;
  fake.seek = FakeSeek;
  fake.read = FakeRead;
  fake.endOfFile = FakeEof;
  fake.idle = FakeIdle;
  fake.isArchive = FakeIsArchive;
  RegisterArchiveStreamTable(&fake);
  EXPECT_EQ(GetGameFileSize(dir / "inner.bin"), -1);  // archives off: plain files only
  SetArchiveSwitch(true);
  EXPECT_EQ(IsDefaultStreamTable(), 1);
  EXPECT_EQ(GetGameFileSize(dir / "inner.bin"), 5);
  FileHandle h = OpenGameFile(dir / "inner.bin");
  ASSERT_NE(h, 0);
  EXPECT_EQ(IsGameFileInArchive(h), 1);
  // A caller's own table replaces the default until reset.
  SetStreamTable(&PlainStreamTable());
  EXPECT_EQ(IsDefaultStreamTable(), 0);
  EXPECT_EQ(GetGameFileSize(dir / "inner.bin"), -1);
  CloseGameFile(h);  // closes through the table that opened it
  SetArchiveSwitch(false);
  EXPECT_EQ(IsDefaultStreamTable(), 1);  // the plain table is the default again
  SetStreamTable(nullptr);
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

// A file larger than any allocation can hold (the maximum size is lifted):
// the read ends with the failed allocation, and the file is closed on the way
// out all the same.
int64_t UnallocatableTell(GameStream) { return int64_t(1) << 62; }

TEST_F(GameFilesTest, AFailedAllocationWhileReadingStillClosesTheFile) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer ends the process on such an allocation";
  StreamTable huge = PlainStreamTable();
  huge.open = FakeOpen;
  huge.close = FakeClose;
  huge.tell = UnallocatableTell;
  huge.seek = FakeSeek;
  huge.read = FakeRead;
  SetStreamTable(&huge);
  std::vector<uint8_t> bytes;
  EXPECT_THROW(ReadWholeGameFileOutcome(dir / "inner.bin", bytes, std::numeric_limits<int64_t>::max()), std::bad_alloc);
  EXPECT_EQ(CountOpenGameFiles(), 0);
  SetStreamTable(nullptr);
}

}  // namespace

// In test play the platform log records the file layer's start once and every
// file still open when it shuts down.
TEST(GameFilesLog, StartOnceAndOpenFilesAtShutDown) {
  TempFolder dir;
  WriteFileBytes(dir / "ten.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ShutDownFileLayer();
  EnableKitLog(1);
  InitFileLayer();
  InitFileLayer();
  FileHandle h = OpenGameFile("ten.bin");
  ASSERT_NE(h, 0);
  uint8_t buf[4];
  EXPECT_EQ(ReadGameFile(buf, 4, h), 4);
  ShutDownFileLayer();
  EnableKitLog(0);
  std::filesystem::current_path(old);

  char expected[160];
  std::snprintf(expected, sizeof expected,
                "Initializing file access...done\nHandle:0x%08x Type:Normal    FileSize:10 CurrentPos:4\n",
                static_cast<unsigned>(h));
  std::ifstream log(dir / "Log.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, expected);
  EXPECT_EQ(ReadGameFile(buf, 1, h), -1);  // the handle is gone
}
