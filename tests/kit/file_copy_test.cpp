// Copying a file over another: the destination is replaced whole or stays as
// it was, whatever step fails, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_copy.h"
#include "platform/regular_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Counts the folder's direct entries of every kind: files, links, fifos and subfolders count one
// each, while "." and ".." are skipped. A temporary file left behind by a copy therefore shows up
// as one entry too many.
size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Copies the file `from` of `dir` over its entry `to` as the program does:
// the source opened as a regular file (-1 when it is none), the destination
// an entry of the open folder.
FileCopyResult Copy(const TempFolder& dir, const std::string& from, const std::string& to) {
  // A failed open is passed on as -1 on purpose: turning it into CannotRead is CopyFileInto's
  // part, and the cases below check that.
  const int source = OpenRegularFile((dir / from).c_str(), O_RDONLY);
  // O_PATH yields a descriptor that can only stand for the folder, as a base for names relative to
  // it; its entries cannot be listed through it.
  const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const FileCopyResult result = CopyFileInto(source, folder, to);
  if (source >= 0) ::close(source);
  ::close(folder);
  return result;
}

TEST(FileCopy, EveryFailedStepLeavesTheDestinationWhole) {
  struct Case {
    const char* what;
    int failAtStep;
    int64_t writeLimit;
    FileCopyResult result;
    const char* destination;
  };
  // A -1 in either number column means no fault of that kind. "disk full" lets 4 of the 12 bytes
  // of "new contents" through, so a half-written result must not reach the destination. The folder
  // flush comes after the rename, when the new file is already in place, so its failure still
  // counts as Copied.
  const Case cases[] = {
      {"whole copy", -1, -1, FileCopyResult::Copied, "new contents"},
      {"temporary file refused", static_cast<int>(AtomicWriteStep::OpenTemp), -1, FileCopyResult::CannotWrite, "old"},
      {"write refused", static_cast<int>(AtomicWriteStep::Write), -1, FileCopyResult::CannotWrite, "old"},
      {"disk full", -1, 4, FileCopyResult::CannotWrite, "old"},
      {"flush refused", static_cast<int>(AtomicWriteStep::SyncFile), -1, FileCopyResult::CannotWrite, "old"},
      {"close refused", static_cast<int>(AtomicWriteStep::CloseFile), -1, FileCopyResult::CannotWrite, "old"},
      {"rename refused", static_cast<int>(AtomicWriteStep::Rename), -1, FileCopyResult::CannotWrite, "old"},
      {"folder flush refused", static_cast<int>(AtomicWriteStep::SyncFolder), -1, FileCopyResult::Copied,
       "new contents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    dir.Write("from", "new contents");
    dir.Write("to", "old");
    // The faults are global state, so they are set just before the copy and reset straight after
    // it. The check between them is an EXPECT, which does not leave the test on failure, so the
    // reset is reached and the next case starts without faults.
    InstalledAtomicWriteFaults.failAtStep = c.failAtStep;
    InstalledAtomicWriteFaults.writeLimit = c.writeLimit;
    EXPECT_EQ(Copy(dir, "from", "to"), c.result);
    ResetAtomicWriteFaults();
    EXPECT_EQ(ReadFileText(dir.path() / "to"), c.destination);
    EXPECT_EQ(ReadFileText(dir.path() / "from"), "new contents");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
  }
}

// All cases share one folder, so each also relies on the earlier ones having left its entries as
// they were. A link is followed on either side: copying "link" to "file" or "file" to "link" meets
// the same file twice and must be refused before anything is written.
TEST(FileCopy, SourcesAndDestinationsThatCannotBeCopied) {
  TempFolder dir;
  dir.Write("file", "kept");
  dir.Write("other", "other");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "file", dir.path() / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  struct Case {
    const char* from;
    const char* to;
    FileCopyResult result;
  };
  const Case cases[] = {
      {"absent", "file", FileCopyResult::CannotRead},   {"folder", "file", FileCopyResult::CannotRead},
      {"fifo", "file", FileCopyResult::CannotRead},     {"file", "file", FileCopyResult::SameFile},
      {"link", "file", FileCopyResult::SameFile},       {"file", "link", FileCopyResult::SameFile},
      {"other", "folder", FileCopyResult::CannotWrite}, {"other", "fifo", FileCopyResult::CannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(Copy(dir, c.from, c.to), c.result);
    EXPECT_EQ(ReadFileText(dir.path() / "file"), "kept");
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  // The five are file, other, folder, link and fifo; a sixth would be a temporary file.
  EXPECT_EQ(EntriesIn(dir.path()), 5u);
}

TEST(FileCopy, ANewDestinationIsCreatedAndALeftOverNameIsNotOverwritten) {
  TempFolder dir;
  dir.Write("from", std::string(200000, 'z'));  // more than one chunk
  // A file that happens to carry the first temporary name stays untouched.
  const std::string firstTemp = "to.copy" + std::to_string(::getpid()) + "-0";
  dir.Write(firstTemp, "someone else's");
  // With the "-0" name taken, the copy has to go on to another temporary name instead of failing
  // or truncating the file it found.
  EXPECT_EQ(Copy(dir, "from", "to"), FileCopyResult::Copied);
  EXPECT_EQ(ReadFileText(dir.path() / "to"), std::string(200000, 'z'));
  EXPECT_EQ(ReadFileText(dir.path() / firstTemp), "someone else's");
}

}  // namespace
