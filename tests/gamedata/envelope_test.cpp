// The envelope and cursor against hand-assembled files.
#include <gtest/gtest.h>

#include <filesystem>

#include "messages/messages.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/scramble.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

// Checks how a data file's header decides its form, how the body is restored and read through the
// shared DataCursor, and what happens to a file whose checksum is wrong. A test assembles the
// bytes, writes them to a temporary folder and opens them with OpenDataFile, which sets up
// DataCursor; the Read calls or Skip then move its position. VerifyDataFile has to come after the
// reading, because the checksum runs up to that position. Program exits are caught and collected
// in exitCodes, so a test can go on after one.
struct ExitCalled {
  int code;
};

class EnvelopeTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  // Catching exits has to come before any file is opened, or a damaged file could end the whole
  // test run. Path lookups are cached across tests, so the cache is cleared for the new folder.
  void SetUp() override {
    CatchDataExits();
    ResetGamePathCache();
  }
  // DataCursor is shared by the whole process, so the file is closed even when an assertion ended
  // the test early.
  void TearDown() override { CloseDataFile(); }
  // A TileSetData-kind header (seeds at 0, 3, 9, check byte 2, UTF-8 mark 6).
  static std::vector<uint8_t> TileSetHeader(uint8_t s0, uint8_t s1, uint8_t s2, bool plain) {
    std::vector<uint8_t> h(10, 0);
    h[0] = s0;
    h[3] = s1;
    h[9] = s2;
    h[6] = 'U';
    // Left at zero, these bytes match neither the plain nor the key-protected letters, so the
    // header counts as scrambled. The check byte at 2 stays 0; a test that verifies a body under a
    // nonzero seed has to fill it in.
    if (plain) {
      h[1] = 'V';
      h[4] = 'E';
      h[5] = 'S';
      h[7] = 'K';
      h[8] = 'M';
    }
    return h;
  }
  TempFolder dir;
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

TEST_F(EnvelopeTest, FormsFollowTheHeaderTableOfEachKind) {
  std::vector<uint8_t> h = TileSetHeader(1, 2, 3, true);
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::TileSet, h.data()), DataFileForm::Plain);
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::Database, h.data()), DataFileForm::Plain);
  // The common-event file needs 'C' as its type letter: 'M' is not plain there.
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::CommonEvent, h.data()), DataFileForm::Scrambled);
  h[8] = 'C';
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::CommonEvent, h.data()), DataFileForm::Plain);

  std::vector<uint8_t> key(10, 0);
  key[1] = 'P';
  key[5] = 'T';
  key[7] = 'K';
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::GameInfo, key.data()), DataFileForm::KeyProtected);
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::TileSet, key.data()), DataFileForm::KeyProtected);

  // The map header is 20 bytes long and its form is decided by the tag at 10 to 14. The 'P', 'T',
  // 'K' that select key protection in other kinds have no effect here and stay in place
  // throughout.
  std::vector<uint8_t> map(20, 0);
  map[1] = 'P';
  map[5] = 'T';
  map[7] = 'K';
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::Map, map.data()), DataFileForm::Scrambled);  // never key-protected
  const char tag[] = "VESKM";
  for (int i = 0; i < 5; ++i) map[10 + i] = static_cast<uint8_t>(tag[i]);
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::Map, map.data()), DataFileForm::Plain);
  EXPECT_EQ(FormOfDataFileHeader(DataFileKind::Save, map.data()), DataFileForm::Scrambled);  // never plain
}

TEST_F(EnvelopeTest, CursorReadsLittleEndianValuesAndStrings) {
  std::vector<uint8_t> file = TileSetHeader(0, 0, 0, true);
  // Lowest byte first: 34 12 is 0x1234 and FE FF is -2. String lengths include the closing zero,
  // so 1 means empty and 4 means "abc".
  const std::vector<uint8_t> body = {0x7F, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,
                                     1, 0, 0, 0, 0,                 // length 1: the empty string
                                     4, 0, 0, 0, 'a', 'b', 'c', 0,  // "abc"
                                     2, 0, 0, 0};                   // a count of 2 with too few bytes left
  file.insert(file.end(), body.begin(), body.end());
  WriteFileBytes(dir / "TileSetData.dat", file);
  ASSERT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "TileSetData.dat"), DataFileLoad::Ok);
  // A reference to the global cursor, not a copy, so the reads below move the position that the
  // rest of the program sees.
  DataFileCursor& c = DataCursor;
  EXPECT_EQ(c.utf8, 1);
  EXPECT_EQ(c.position, 10);
  EXPECT_EQ(c.ReadByte(), 0x7F);
  EXPECT_EQ(c.ReadInt16(), 0x1234);
  EXPECT_EQ(c.ReadInt16(), -2);
  EXPECT_EQ(c.ReadInt32(), 0x12345678);
  EXPECT_EQ(c.ReadString(), "");
  EXPECT_EQ(c.ReadString(), "abc");
  EXPECT_FALSE(c.overrun);
  // The count's own four bytes are still consumed, which brings the cursor to the end; 2 items
  // would need 8 more bytes. The result is 0 and not 2, so a caller looping over it does nothing.
  EXPECT_EQ(c.ReadCount(4), 0);  // 2 items of 4 bytes cannot fit in 0 bytes
  EXPECT_TRUE(c.overrun);
  // Once past the end, reads give 0 and the position does not go beyond the file's size.
  EXPECT_EQ(c.ReadInt32(), 0);
  EXPECT_EQ(static_cast<size_t>(c.position), c.Size());
}

TEST_F(EnvelopeTest, StringLengthsPastTheEndAreOverruns) {
  // Three bytes follow the length. -1 is negative, 5 is just too long, and 0x7FFFFFFF would
  // overflow a 32-bit sum if it were added to the position 14.
  for (int32_t length : {-1, 5, 0x7FFFFFFF}) {
    std::vector<uint8_t> file = TileSetHeader(0, 0, 0, true);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i)));
    file.insert(file.end(), {'x', 'y', 0});
    WriteFileBytes(dir / "t.dat", file);
    ASSERT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "t.dat"), DataFileLoad::Ok);
    EXPECT_EQ(DataCursor.ReadString(), "") << length;
    EXPECT_TRUE(DataCursor.overrun) << length;
  }
}

TEST_F(EnvelopeTest, ScrambledAndKeyProtectedBodiesAreRestored) {
  const std::vector<uint8_t> plainBody = {10, 20, 30, 40, 50, 60, 70};
  // Scrambled: any header that is neither plain nor key-protected.
  std::vector<uint8_t> file = TileSetHeader(9, 8, 7, false);
  file.insert(file.end(), plainBody.begin(), plainBody.end());
  // The checksum is taken over the plain bytes, so it has to be computed before scrambling: 10 +
  // 20 + ... + 70 = 280, which leaves 24 in eight bits.
  file[2] = SumBytes8(file.data(), 10, file.size());
  const uint8_t seeds[3] = {9, 8, 7};
  ScrambleBytes(file.data(), 10, file.size(), 3, seeds);
  WriteFileBytes(dir / "s.dat", file);
  ASSERT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "s.dat"), DataFileLoad::Ok);
  // Reading all seven bytes also moves the position to the end, which the verification below needs
  // to cover the whole body.
  for (uint8_t b : plainBody) EXPECT_EQ(DataCursor.ReadByte(), b);
  EXPECT_TRUE(VerifyDataFile());
  EXPECT_TRUE(exitCodes.empty());

  // Key-protected: 5 bytes, int32 L = 2, 2 bytes, then the body.
  std::vector<uint8_t> key(10, 0);
  key[0] = 3;
  key[8] = 4;
  key[6] = 5;  // the seed bytes of "Game.dat": 0, 8, 6
  key[1] = 'P';
  key[5] = 'T';
  key[7] = 'K';
  const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 2, 0, 0, 0, 0xAA, 0xBB};
  key.insert(key.end(), block.begin(), block.end());
  key.insert(key.end(), plainBody.begin(), plainBody.end());
  const uint8_t keySeeds[3] = {3, 4, 5};
  ScrambleBytes(key.data(), 10, key.size(), 3, keySeeds);
  WriteFileBytes(dir / "Game.dat", key);
  ASSERT_EQ(OpenDataFile(DataFileKind::GameInfo, dir / "Game.dat"), DataFileLoad::Ok);
  // The block takes 5 + 4 + 2 = 11 bytes, so reading starts at 21. It stays in the buffer,
  // unscrambled, with its data from 10 + 9 = 19 on.
  EXPECT_EQ(DataCursor.position, 10 + 11);
  EXPECT_EQ(DataCursor.buffer[19], 0xAA);  // the block's first data byte
  EXPECT_EQ(DataCursor.ReadByte(), 10);
  EXPECT_EQ(DataCursor.utf8, 0);
}

TEST_F(EnvelopeTest, BadProtectionBlocksAndShortHeadersAreDamaged) {
  std::vector<uint8_t> key(10, 0);
  key[1] = 'P';
  key[5] = 'T';
  key[7] = 'K';
  // L is 0x7FFFFFFF with a single byte after it, so adding it to a position unchecked would
  // overflow.
  key.insert(key.end(), {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1});  // L far past the end; seeds 0: no scrambling
  WriteFileBytes(dir / "k.dat", key);
  EXPECT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "k.dat"), DataFileLoad::Damaged);
  WriteFileBytes(dir / "short.dat", {1, 2, 3});
  EXPECT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "short.dat"), DataFileLoad::Damaged);
  // A missing file is told apart from a damaged one, so callers can report the two differently.
  EXPECT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "missing.dat"), DataFileLoad::Missing);
}

TEST_F(EnvelopeTest, ChecksumCoversOnlyTheBodyTheReaderRead) {
  std::vector<uint8_t> file = TileSetHeader(1, 0, 0, true);
  file.insert(file.end(), {'A', 'B', 'C', 'Z'});
  // 65 + 66 + 67 = 198. The unread 'Z' is not part of it; counting it would give 288, or 32 in
  // eight bits, and the check would fail. One nonzero seed is enough to turn the check on, even
  // for a plain file.
  file[2] = static_cast<uint8_t>('A' + 'B' + 'C');  // the reader reads three bytes
  WriteFileBytes(dir / "TileSetData.dat", file);
  ASSERT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "TileSetData.dat"), DataFileLoad::Ok);
  DataCursor.Skip(3);
  EXPECT_TRUE(VerifyDataFile());
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "TileSetData.dat"));

  // All seeds 0: never verified, whatever the check byte says.
  file = TileSetHeader(0, 0, 0, true);
  file.insert(file.end(), {'A', 'B', 'C'});
  // 0x55 is 85 while the body sums to 198, so this file would fail if it were checked.
  file[2] = 0x55;
  WriteFileBytes(dir / "Zero.dat", file);
  ASSERT_EQ(OpenDataFile(DataFileKind::TileSet, dir / "Zero.dat"), DataFileLoad::Ok);
  DataCursor.Skip(3);
  EXPECT_TRUE(VerifyDataFile());
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(EnvelopeTest, DamagedFileIsMovedAsideWithoutReplacingAndTheProgramEnds) {
  MessageLanguage = 0;  // the texts below are the Japanese catalogue keys
  // The marker follows the three bytes that are read, so it does not affect the checksum; it tells
  // the first file from the second after renaming.
  auto makeDamaged = [&](const std::string& marker) {
    std::vector<uint8_t> file = TileSetHeader(1, 0, 0, true);
    file.insert(file.end(), {'A', 'B', 'C'});
    file[2] = static_cast<uint8_t>('A' + 'B' + 'C' + 1);  // one off
    file.insert(file.end(), marker.begin(), marker.end());
    WriteFileBytes(dir / "TileSetData.dat", file);
  };
  // A failed check also moves the file away and records an exit, so makeDamaged has to run again
  // before each call.
  auto readIt = [&] {
    // The game names the file with Windows separators and another letter case.
    const std::string gamePath = dir.str() + "\\TILESETDATA.DAT";
    EXPECT_EQ(OpenDataFile(DataFileKind::TileSet, gamePath), DataFileLoad::Ok);
    DataCursor.Skip(3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VerifyDataFile());
    return testing::internal::GetCapturedStderr();
  };

  makeDamaged("first");
  const std::string report = readIt();
  EXPECT_NE(report.find("が改竄されたか、破損している可能性があります。\nファイル名を変更しました。"), std::string::npos);
  EXPECT_NE(report.find("TILESETDATA.DAT"), std::string::npos);
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  EXPECT_FALSE(std::filesystem::exists(dir / "TileSetData.dat"));
  EXPECT_NE(ReadFileText(dir / "TileSetData.dat.broken").find("first"), std::string::npos);

  // The name ending in .broken is now taken, so the second file gets an added x and the first one
  // is not overwritten.
  makeDamaged("second");
  readIt();
  EXPECT_EQ(exitCodes, (std::vector<int>{1, 1}));
  EXPECT_NE(ReadFileText(dir / "TileSetData.dat.broken").find("first"), std::string::npos);  // kept
  EXPECT_NE(ReadFileText(dir / "TileSetData.dat.brokenx").find("second"), std::string::npos);
}

TEST_F(EnvelopeTest, RenamingGivesUpAfterABoundedNumberOfNames) {
  WriteFileBytes(dir / "f.dat", {1});
  std::string name = dir / "f.dat.broken";
  // Takes .broken, .brokenx and so on, up to 63 letters x: 64 names in all. With these in use the
  // move returns an empty name and leaves both the file and the existing names untouched.
  for (int i = 0; i < 64; ++i, name += 'x') WriteFileBytes(name, {2});
  EXPECT_EQ(MoveDamagedFileAside(dir / "f.dat"), "");
  EXPECT_EQ(ReadFileText(dir / "f.dat.broken"), std::string(1, '\2'));
  EXPECT_TRUE(std::filesystem::exists(dir / "f.dat"));
}

}  // namespace
