// Crash safety of saves: a failure at every step of the writer, a disk that
// takes only part of the file, and a writer process killed between steps all
// leave the previous save loading whole; two processes saving into one slot
// at once each get a true answer.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "savedata/save_fixture.h"

#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "messages/messages.h"

namespace save_test {
namespace {

constexpr char kCannotSaveLine[] =
    "エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください";
constexpr char kDiskFullLine[] = "セーブ処理エラー：ハードディスク容量が足りませんでした";

class Crash : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    GameVariables.SetNumber(kVar0 + 2, 111);
    ASSERT_TRUE(Save(1));
    old_ = Bytes(kFirstSaveFile);
    GameVariables.SetNumber(kVar0 + 2, 222);
  }
  // The value the file on disk holds, read afresh.
  int32_t SavedValue() {
    GameSaveStore = Game_SaveStore();
    return GameSaveStore.ReadSavedNumber(1, kVar0 + 2, SAVE_DEFAULT_NAME);
  }
  bool TempLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(Path("Save")))
      if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
    return false;
  }
  std::vector<uint8_t> old_;
};

TEST_F(Crash, FailureAtEveryStepKeepsTheOldFile) {
  for (int step = 0; step < static_cast<int>(AtomicWriteStep::Count); ++step) {
    SCOPED_TRACE(step);
    Reports().clear();
    InstalledAtomicWriteFaults.failAtStep = step;
    const bool written = Save(1);
    InstalledAtomicWriteFaults = AtomicWriteFaults{};
    EXPECT_FALSE(TempLeft());
    if (step == static_cast<int>(AtomicWriteStep::SyncFolder)) {
      // The new file is in place by then.
      EXPECT_TRUE(written);
      EXPECT_EQ(SavedValue(), 222);
      continue;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Bytes(kFirstSaveFile), old_);
    EXPECT_EQ(SavedValue(), 111);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1, TranslateText(kCannotSaveLine));
  }
}

TEST_F(Crash, ShortWriteAtEveryOffsetKeepsTheOldFile) {
  Game_SaveSlot probe;
  probe.variables = GameVariables;
  const size_t size = BuildSaveFileImage(probe, 1).size();
  for (size_t cut = 0; cut < size; ++cut) {
    Reports().clear();
    InstalledAtomicWriteFaults.writeLimit = static_cast<int64_t>(cut);
    EXPECT_FALSE(Save(1)) << cut;
    InstalledAtomicWriteFaults = AtomicWriteFaults{};
    ASSERT_EQ(Bytes(kFirstSaveFile), old_) << cut;
    // A disk that takes part of the file is full: the player is told so.
    ASSERT_EQ(Reports().size(), 1u) << cut;
    EXPECT_EQ(Reports()[0].line1, TranslateText(kDiskFullLine)) << cut;
  }
  EXPECT_FALSE(TempLeft());
  EXPECT_EQ(SavedValue(), 111);
}

TEST_F(Crash, WriterKilledAfterEachStepLeavesAWholeSave) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
    for (int step = 0; step < static_cast<int>(AtomicWriteStep::Count); ++step) {
      SCOPED_TRACE(step);
      Put(kFirstSaveFile, old_);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
        InstalledAtomicWriteFaults.exitBeforeStep = step;
        Save(1);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 77);
      // Before the rename the old save is there; after it the new one. Both load whole.
      const int32_t value = SavedValue();
      EXPECT_EQ(value, step <= static_cast<int>(AtomicWriteStep::Rename) ? 111 : 222);
      EXPECT_TRUE(Reports().empty());
      // What the crash left beside the save goes with the next save.
      InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
      EXPECT_TRUE(Save(1));
      InstalledAtomicWriteFaults = AtomicWriteFaults{};
      EXPECT_FALSE(TempLeft());
    }
  }
}

TEST_F(Crash, FreeSpaceMustHoldTheWholeFile) {
  Game_SaveSlot probe;
  probe.variables = GameVariables;
  probe.screen = GameScreen;
  probe.database = VariableDatabase;
  static int64_t s_free;
  const int64_t size = static_cast<int64_t>(BuildSaveFileImage(probe, 1).size());
  InstalledAtomicWriteFaults.freeBytes = [](const std::string&) { return s_free; };
  s_free = size - 1;
  EXPECT_FALSE(Save(1));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line1, TranslateText(kDiskFullLine));
  EXPECT_EQ(Reports()[0].flush, 1);
  EXPECT_EQ(Bytes(kFirstSaveFile), old_);
  s_free = size;
  EXPECT_TRUE(Save(1));
  EXPECT_EQ(SavedValue(), 222);
}

// Free space that the volume reports is no promise: a quota, or another
// program filling the disk meanwhile, makes a step itself run out of room.
TEST_F(Crash, AStepThatRunsOutOfRoomSaysTheDiskIsFull) {
  struct Case {
    AtomicWriteStep step;
    int error;
    const char* line1;
  };
  const Case cases[] = {
      {AtomicWriteStep::OpenTemp, ENOSPC, kDiskFullLine},  // no inode left
      {AtomicWriteStep::Write, ENOSPC, kDiskFullLine},
      {AtomicWriteStep::Write, EDQUOT, kDiskFullLine},
      {AtomicWriteStep::SyncFile, ENOSPC, kDiskFullLine},  // delayed allocation
      {AtomicWriteStep::Rename, ENOSPC, kDiskFullLine},    // the folder cannot grow
      {AtomicWriteStep::Write, EIO, kCannotSaveLine},
      {AtomicWriteStep::Write, EFBIG, kCannotSaveLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    SCOPED_TRACE(c.error);
    Reports().clear();
    InstalledAtomicWriteFaults.failAtStep = static_cast<int>(c.step);
    InstalledAtomicWriteFaults.failError = c.error;
    EXPECT_FALSE(Save(1));
    InstalledAtomicWriteFaults = AtomicWriteFaults{};
    EXPECT_FALSE(TempLeft());
    EXPECT_EQ(Bytes(kFirstSaveFile), old_);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1, TranslateText(c.line1));
  }
  EXPECT_EQ(SavedValue(), 111);
}

// The kernel's own file-size limit (SIGXFSZ ignored, as the program does):
// the write stops short, and the old save stays.
TEST_F(Crash, FileSizeLimitKeepsTheOldFile) {
  struct rlimit kept;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  struct rlimit small = kept;
  small.rlim_cur = static_cast<rlim_t>(old_.size() / 2);
  const sighandler_t keptHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = Save(1);
  ::setrlimit(RLIMIT_FSIZE, &kept);
  ::signal(SIGXFSZ, keptHandler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(TempLeft());
  EXPECT_EQ(Bytes(kFirstSaveFile), old_);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(SavedValue(), 111);
}

// Two copies of a game saving into one slot at once: every save either
// succeeds with its own bytes in place (until the other's replace them) or
// says it failed; neither copy is told of a failure that did not happen, and
// the slot always loads.
TEST_F(Crash, TwoProcessesSavingOneSlotEachSucceed) {
  constexpr int kSavesEach = 150;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
    InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
    std::vector<pid_t> children;
    for (const int32_t value : {1000, 2000}) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int failures = 0;
        for (int i = 0; i < kSavesEach; ++i) {
          GameVariables.SetNumber(kVar0 + 2, value + i);
          if (!Save(1)) ++failures;
        }
        ::_exit(failures == 0 && Reports().empty() ? 0 : 1);
      }
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "a save was reported as failed";
    }
    InstalledAtomicWriteFaults = AtomicWriteFaults{};
    const int32_t last = SavedValue();
    EXPECT_TRUE(last == 1000 + kSavesEach - 1 || last == 2000 + kSavesEach - 1) << last;
    EXPECT_FALSE(TempLeft());
    EXPECT_TRUE(Reports().empty());
  }
}

// A copy of the game stopped while it holds its turn (Ctrl+Z mid-save) does
// not freeze this one: after the wait the save goes ahead and is put in place.
TEST_F(Crash, ATurnHeldByAStoppedWriterDelaysTheSaveOnly) {
  ASSERT_TRUE(Save(1));
  const int held = ::open(Path("Save").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  InstalledAtomicWriteFaults.turnWaitMilliseconds = 50;
  GameVariables.SetNumber(kVar0 + 2, 4242);
  EXPECT_TRUE(Save(1));
  ::close(held);
  InstalledAtomicWriteFaults = AtomicWriteFaults{};
  EXPECT_EQ(SavedValue(), 4242);
  EXPECT_TRUE(Reports().empty());
}

// A game's start holds its folder by the lock writers take turns by: this
// process's own writes there go ahead (a wait on the hold would hang here),
// while another process's writer still waits for it.
TEST_F(Crash, WritesGoAheadInTheFolderThisProcessHolds) {
  SetGameFolder(here_.folder().str());
  FolderHold start;
  ASSERT_EQ(TryLockGameFolder(&start), FolderHold::Outcome::Taken);
  InstalledAtomicWriteFaults.turnWaitMilliseconds = 3600 * 1000;
  EXPECT_EQ(WriteGameFolderFile("Game.ini", "own", 3), AtomicWriteResult::Written);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstalledAtomicWriteFaults.turnWaitMilliseconds = 0;
    FolderHold other;
    const bool refused = TryLockGameFolder(&other) == FolderHold::Outcome::HeldElsewhere;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took the held folder";
  start.Release();
  InstalledAtomicWriteFaults = AtomicWriteFaults{};
  EXPECT_EQ(ReadFileText(Path("Game.ini")), "own");
}

// After a save returns, its file and every folder entry leading to it are on
// the disk: the save folder made for the first save is flushed into the game
// folder, and the save folder after the rename.
TEST_F(Crash, FirstSaveFlushesTheFoldersItMade) {
  std::filesystem::remove_all(Path("Save"));
  static std::set<std::pair<dev_t, ino_t>> s_synced;
  s_synced.clear();
  InstalledAtomicWriteFaults.folderSynced = [](int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0) s_synced.emplace(st.st_dev, st.st_ino);
  };
  ASSERT_TRUE(Save(1));
  InstalledAtomicWriteFaults = AtomicWriteFaults{};
  for (const std::string folder : {"", "Save"}) {
    struct stat st;
    ASSERT_EQ(::stat(Path(folder).c_str(), &st), 0);
    EXPECT_EQ(s_synced.count({st.st_dev, st.st_ino}), 1u) << "folder '" << folder << "' not flushed";
  }
  EXPECT_EQ(SavedValue(), 222);
}

TEST_F(Crash, UnwritableFolderGivesTheCannotSaveMessage) {
  ::chmod(Path("Save").c_str(), 0555);
  const bool blocked = ::access(Path("Save").c_str(), W_OK) != 0;
  const bool written = Save(1);
  ::chmod(Path("Save").c_str(), 0755);
  if (!blocked) GTEST_SKIP() << "this user writes into read-only folders";
  EXPECT_FALSE(written);
  EXPECT_EQ(Bytes(kFirstSaveFile), old_);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line2, FormSaveFilePath(1, SAVE_DEFAULT_NAME));
}

TEST(AtomicWriter, ReplacesWholeAndLeavesNoTemporaryFile) {
  TempCurrentFolder here;
  ASSERT_EQ(WriteFileAtomically("f.bin", "abc", 3), AtomicWriteResult::Written);
  ASSERT_EQ(WriteFileAtomically("f.bin", "de", 2), AtomicWriteResult::Written);
  EXPECT_EQ(ReadFileText(here.folder().path() / "f.bin"), "de");
  for (const auto& e : std::filesystem::directory_iterator(here.folder().path()))
    EXPECT_EQ(e.path().filename(), "f.bin");  // no temporary file beside it
  // A folder that is not there fails without creating anything.
  EXPECT_EQ(WriteFileAtomically("none/f.bin", "x", 1), AtomicWriteResult::CannotWrite);
  EXPECT_FALSE(std::filesystem::exists(here.folder().path() / "none"));
}

// A replaced file keeps its permissions, from either kind of temporary file;
// a new one gets the usual ones.
TEST(AtomicWriter, ReplacedFileKeepsItsPermissions) {
  TempCurrentFolder here;
  const mode_t mask = ::umask(022);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
    std::filesystem::remove("f.bin");
    ASSERT_EQ(WriteFileAtomically("f.bin", "abc", 3), AtomicWriteResult::Written);
    struct stat st;
    ASSERT_EQ(::stat("f.bin", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    for (const mode_t mode : {0600, 0640, 0444}) {
      ASSERT_EQ(::chmod("f.bin", mode), 0);
      ASSERT_EQ(WriteFileAtomically("f.bin", "de", 2), AtomicWriteResult::Written);
      ASSERT_EQ(::stat("f.bin", &st), 0);
      EXPECT_EQ(st.st_mode & 0777, mode);
    }
  }
  ResetAtomicWriteFaults();
  ::umask(mask);
}

// A file written piece by piece (a log) starts as a new file in the old
// one's place: a second name of the old file keeps its bytes, the
// permissions carry over, and no temporary file stays beside it.
TEST(AtomicWriter, ANewFileInPlaceNeverWritesThroughTheOldOne) {
  TempCurrentFolder here;
  namespace fs = std::filesystem;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
    WriteFileBytes("other.bin", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::chmod("other.bin", 0600), 0);
    fs::create_hard_link("other.bin", "f.bin");
    const int fd = ReplaceWithNewFileAt(AT_FDCWD, "f.bin");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(ReadFileText("other.bin"), "keep");
    EXPECT_EQ(ReadFileText("f.bin"), "new");
    EXPECT_EQ(fs::hard_link_count("f.bin"), 1u);
    EXPECT_EQ(fs::status("f.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(here.folder().path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"f.bin", "other.bin"}));
    fs::remove("f.bin");
    fs::remove("other.bin");
  }
  // A folder in the file's place stays, and no file is opened.
  fs::create_directories("f.bin/inside");
  EXPECT_LT(ReplaceWithNewFileAt(AT_FDCWD, "f.bin"), 0);
  EXPECT_TRUE(fs::is_directory("f.bin/inside"));
  ResetAtomicWriteFaults();
}

}  // namespace
}  // namespace save_test
