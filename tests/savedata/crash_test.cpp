// Crash safety of saves: a failure at every step of the writer, a disk that
// takes only part of the file, and a writer process killed between steps all
// leave the previous save loading whole.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "savedata/save_fixture.h"

#include "messages/messages.h"

namespace save_test {
namespace {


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
    EXPECT_EQ(Reports()[0].line1,
              TranslateText("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"));
  }
}

TEST_F(Crash, ShortWriteAtEveryOffsetKeepsTheOldFile) {
  Game_SaveSlot probe;
  probe.variables = GameVariables;
  const size_t size = BuildSaveFileImage(probe, 1).size();
  for (size_t cut = 0; cut < size; ++cut) {
    InstalledAtomicWriteFaults.writeLimit = static_cast<int64_t>(cut);
    EXPECT_FALSE(Save(1)) << cut;
    InstalledAtomicWriteFaults = AtomicWriteFaults{};
    ASSERT_EQ(Bytes(kFirstSaveFile), old_) << cut;
  }
  EXPECT_FALSE(TempLeft());
  EXPECT_EQ(SavedValue(), 111);
}

TEST_F(Crash, WriterKilledAfterEachStepLeavesAWholeSave) {
  for (int step = 0; step < static_cast<int>(AtomicWriteStep::Count); ++step) {
    SCOPED_TRACE(step);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
  EXPECT_EQ(Reports()[0].line1, TranslateText("セーブ処理エラー：ハードディスク容量が足りませんでした"));
  EXPECT_EQ(Reports()[0].flush, 1);
  EXPECT_EQ(Bytes(kFirstSaveFile), old_);
  s_free = size;
  EXPECT_TRUE(Save(1));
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

}  // namespace
}  // namespace save_test
