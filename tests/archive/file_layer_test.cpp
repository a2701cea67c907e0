// The archive table plugged into the game-file layer: the same calls read
// files inside archives and loose files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/game_files.h"
#include "gamedata/game_files_for_tests.h"
#include "archive_layer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Each test runs in its own temporary folder, made the current one, because the tests name their
// files by paths relative to it. Data.vesk stands in for the folder "Data" beside a real Data
// folder that holds one loose file.
class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char templ[] = "/tmp/vesk_filelayer_XXXXXX";
    root_ = mkdtemp(templ);
    old_ = fs::current_path();
    fs::current_path(root_);
    UseFreshArchiveLayer(true);

    // Entry paths leave out "Data/": the archive's own name supplies it, so
    // "Data/Picture/Title.png" is looked up as "Picture/Title.png".
    std::vector<ArchiveInputFile> files(2);
    files[0].path = "BasicData/Game.dat";
    files[0].data = Bytes{'g', 'a', 'm', 'e'};
    files[1].path = "Picture/Title.png";
    files[1].data = Bytes(1000, 7);
    ArchiveWriteOptions o;
    // The same kind whose key text UseFreshArchiveLayer sets for reading.
    SetArchiveKeyKind(&o, 10);
    Bytes image;
    std::string error;
    ASSERT_TRUE(BuildArchiveImage(files, o, &image, &error));
    // The temporary stream closes at the end of the statement, so the archive is complete on disk
    // before a test opens it.
    std::ofstream("Data.vesk", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                       std::streamsize(image.size()));
    fs::create_directories("Data/Sound");
    std::ofstream("Data/Sound/Se.ogg", std::ios::binary) << "loose";
  }
  void TearDown() override {
    ShutDownFileLayer();
    SetArchiveSwitch(false);
    SetStreamTable(nullptr);
    ResetArchivePathLayer();
    // Leaves the temporary folder before it is deleted.
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  std::string root_;
  fs::path old_;
};

TEST_F(FileLayer, ArchiveFirstThenLooseFiles) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadWholeGameFile("Data\\BasicData\\Game.dat", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "game");
  EXPECT_EQ(GetGameFileSize("data/picture/title.PNG"), 1000);
  ASSERT_TRUE(ReadWholeGameFile("Data/Sound/Se.ogg", out));   // not in the archive: the loose file
  EXPECT_EQ(std::string(out.begin(), out.end()), "loose");
  EXPECT_EQ(GetGameFileSize("Data/missing.dat"), -1);

  FileHandle h = OpenGameFile("Data/Picture/Title.png");
  ASSERT_NE(h, 0);
  EXPECT_EQ(IsGameFileInArchive(h), 1);
  uint8_t buf[600];
  // The entry has 1000 bytes, so reads of 600 give 600, then the remaining 400, then 0.
  EXPECT_EQ(ReadGameFile(buf, 600, h), 600);
  EXPECT_EQ(ReadGameFile(buf, 600, h), 400);
  EXPECT_EQ(ReadGameFile(buf, 600, h), 0);
  EXPECT_EQ(EndOfGameFile(h), -1);
  // Origin 2 counts from the end: 1000 - 10 = 990.
  SeekGameFile(h, -10, 2);
  EXPECT_EQ(TellGameFile(h), 990);
  CloseGameFile(h);

  FindResult r;
  intptr_t f = FindFirstThroughStreams("Data/Picture/*.png", &r);
  ASSERT_NE(f, -1);
  EXPECT_EQ(r.name, "Title.png");
  EXPECT_EQ(r.size, 1000);
  CloseFindThroughStreams(f);

  // With archives off only loose files are seen.
  SetArchiveSwitch(false);
  EXPECT_EQ(GetGameFileSize("Data/BasicData/Game.dat"), -1);
  EXPECT_EQ(GetGameFileSize("Data/Sound/Se.ogg"), 5);
}

size_t g_layerReads = 0;
// The table holds plain function pointers, which cannot capture, so the wrapped read is kept in a
// global.
size_t (*g_archiveRead)(void*, size_t, size_t, GameStream) = nullptr;
size_t CountedArchiveRead(void* buffer, size_t itemSize, size_t itemCount, GameStream stream) {
  ++g_layerReads;
  return g_archiveRead(buffer, itemSize, itemCount, stream);
}

// A whole read of a packed entry takes the decoded bytes from the archive
// stream; the maximum size is checked first, and a table without the
// hand-over (one a caller installs) reads the same bytes by copying them.
TEST_F(FileLayer, AWholeReadOfAPackedEntryIsHandedOverAfterTheSizeCheck) {
  // Filled beforehand, so that bytes left over from before the failed read would show. The limit
  // of 999 is one below the entry's size.
  std::vector<uint8_t> out(5000, 1);
  EXPECT_EQ(ReadWholeGameFileOutcome("Data/Picture/Title.png", out, 999), GameFileRead::Failed);
  EXPECT_TRUE(out.empty());
  for (bool handOver : {true, false}) {
    SCOPED_TRACE(handOver ? "archive table" : "caller's table without the hand-over");
    StreamTable table = CurrentStreamTable();
    g_archiveRead = table.read;
    table.read = CountedArchiveRead;
    if (!handOver) table.takeWhole = nullptr;
    SetStreamTable(&table);
    out.assign(5000, 1);
    g_layerReads = 0;
    ASSERT_EQ(ReadWholeGameFileOutcome("Data/Picture/Title.png", out, 1000), GameFileRead::Ok);
    EXPECT_EQ(out, std::vector<uint8_t>(1000, 7));
    // With the hand-over the layer's read is not called at all; without it at least one call is
    // counted.
    EXPECT_EQ(g_layerReads == 0, handOver);
    ASSERT_TRUE(ReadWholeGameFile("Data/Sound/Se.ogg", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "loose");
    // Puts the built-in table back, so the next pass does not save CountedArchiveRead as
    // g_archiveRead and make it call itself without end.
    SetStreamTable(nullptr);
  }
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

}  // namespace
