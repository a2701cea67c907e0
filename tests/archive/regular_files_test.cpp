// Only regular files are game files. A FIFO would block its open until a
// writer comes (the read runs in the test: a regression hangs it) and a
// device never ends; named like a data file, an archive or a key file, either
// reads as missing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "gamedata/archive/archive.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_paths_for_tests.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "keyfile_writer.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"
#include "archive_layer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class RegularFiles : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    UseFreshArchiveLayer(false);
    SetArchiveGameFolder(game_.str());
    CatchDataBoxes();
  }
  void TearDown() override {
    ShutDownFileLayer();
    SetArchiveSwitch(false);
    SetStreamTable(nullptr);
    ResetArchivePathLayer();
  }
  void Fifo(const std::string& relative) const {
    fs::create_directories((game_.path() / relative).parent_path());
    ASSERT_EQ(::mkfifo((game_.path() / relative).c_str(), 0600), 0) << relative;
  }
  void Device(const std::string& relative) const {
    fs::create_directories((game_.path() / relative).parent_path());
    fs::create_symlink("/dev/zero", game_.path() / relative);
  }
  // True when the game-file layer sees no file at `relative` by any way in.
  static bool Missing(const std::string& relative) {
    Bytes bytes;
    const bool read = ReadWholeGameFile(relative, bytes);
    const int64_t size = GetGameFileSize(relative);
    const FileHandle h = OpenGameFile(relative);
    if (h) CloseGameFile(h);
    return !read && size == -1 && h == 0;
  }

  TempFolder game_;
  ScopedCurrentFolder here_{game_.path()};
};

TEST_F(RegularFiles, FifosAndDevicesNamedLikeDataFilesReadAsMissing) {
  Fifo("Data/BasicData/Game.dat");
  Fifo("Data/BasicData/DataBase.project");
  Device("Data/BasicData/CommonEvent.dat");
  Device("Data/Picture/Title.png");
  game_.Write("Data/Sound/Se.ogg", "loose");
  for (const bool archives : {false, true}) {
    SetArchiveSwitch(archives);
    for (const char* name : {"Data/BasicData/Game.dat", "Data/BasicData/DataBase.project",
                             "Data/BasicData/CommonEvent.dat", "Data/Picture/Title.png"})
      EXPECT_TRUE(Missing(name)) << name << " archives " << archives;
    EXPECT_FALSE(Missing("Data/Sound/Se.ogg")) << "archives " << archives;
    // The data-file readers take a missing file's path.
    EXPECT_EQ(OpenDataFile(DataFileKind::GameInfo, "Data/BasicData/Game.dat"), DataFileLoad::Missing);
    CloseDataFile();
    EXPECT_EQ(OpenDataFile(DataFileKind::CommonEvent, "Data/BasicData/CommonEvent.dat"), DataFileLoad::Missing);
    CloseDataFile();
  }
}

TEST_F(RegularFiles, FifoArchivesAreNoArchives) {
  // The loose file beside the FIFO archive is read in its place.
  Fifo("Data.vesk");
  Fifo("Data/Picture.vesk");
  game_.Write("Data/Picture/Title.png", "loose");
  SetArchiveSwitch(true);
  Bytes bytes;
  ASSERT_TRUE(ReadWholeGameFile("Data/Picture/Title.png", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "loose");
  EXPECT_EQ(PreloadArchive((game_.path() / "Data.vesk").c_str(), 0), -1);
  EXPECT_EQ(CountLiveArchiveSlots(), 0);
  Archive fromFile, intoMemory;
  EXPECT_EQ(fromFile.OpenFromFile((game_.path() / "Data.vesk").c_str(), nullptr), -1);
  EXPECT_EQ(intoMemory.OpenIntoMemory((game_.path() / "Data.vesk").c_str(), nullptr, 0), -1);
}

TEST_F(RegularFiles, FifoKeyFileGivesNoKey) {
  // The first candidate name is a FIFO: it is used and reads as no key file.
  Bytes key;
  std::string error;
  ASSERT_TRUE(BuildArchiveKeyFileBytes("secret", 2, 7, &key, &error)) << error;
  WriteFileBytes(game_.path() / "List.vesk", key);
  std::string extension = ".vesk";
  EXPECT_EQ(LoadArchiveKeyFile(-1, game_.str(), "Data/", &extension), "secret");
  EXPECT_EQ(extension, ".pak");
  Fifo("Game.vesk");
  extension = ".vesk";
  EXPECT_EQ(LoadArchiveKeyFile(-1, game_.str(), "Data/", &extension), "");
  EXPECT_EQ(extension, ".vesk");
}

TEST_F(RegularFiles, WrittenFilesNeverWaitOnAFifo) {
  // The error log named by a FIFO is replaced by a file.
  Fifo("Game_ErrorLog.txt");
  AppendErrorLog("first report");
  EXPECT_TRUE(fs::is_regular_file(game_.path() / "Game_ErrorLog.txt"));
  EXPECT_EQ(ReadFileText(game_.path() / "Game_ErrorLog.txt"), "first report\r\n");
  // A FIFO where a text file's temporary copy gets its name is removed, never
  // opened: the write goes on without waiting.
  game_.Write("note.txt", "old");
  Fifo(".note.txt.tmp");
  EXPECT_TRUE(WriteTextFile("new", game_.str() + "/note.txt"));
  EXPECT_EQ(boxes.size(), 0u);
  EXPECT_EQ(ReadFileText(game_.path() / "note.txt"), "new");
}

}  // namespace
