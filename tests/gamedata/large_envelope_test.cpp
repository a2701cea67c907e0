// Data files of many sizes, up to larger than the largest map: every form
// restores the body and verifies it, a changed byte still fails the check,
// and a read that fails part way is a damaged file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamebuild.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

std::vector<uint8_t> RandomBody(size_t n) {
  std::mt19937 gen(static_cast<unsigned>(n));
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// Reads through the plain table until a budget of bytes is spent; the read
// that would pass it fails.
int64_t g_readBudget = 0;
size_t ReadWithinBudget(void* buffer, size_t itemSize, size_t itemCount, GameStream stream) {
  const int64_t want = static_cast<int64_t>(itemSize * itemCount);
  if (want > g_readBudget) return 0;
  g_readBudget -= want;
  return ReadReadOnlyFile(buffer, itemSize, itemCount, stream);
}

class LargeEnvelope : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    CatchDataExits();
    ResetGamePathCache();
  }
  void TearDown() override {
    CloseDataFile();
    SetStreamTable(nullptr);
  }
  std::string WriteFile(const std::string& name, DataFileKind kind, DataFileForm form,
                        const std::vector<uint8_t>& body) {
    gamebuild::EnvelopeDescription spec;
    spec.form = form;
    if (form != DataFileForm::Plain) spec.seeds[0] = 31, spec.seeds[1] = 41, spec.seeds[2] = 59;
    WriteFileBytes(here_.folder().path() / name, gamebuild::WrapEnvelope(kind, body, spec));
    return name;
  }
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

// Small bodies, bodies about the whole-file read's 256 KiB pieces (the
// header in the first) and a map-sized body, in each form.
TEST_F(LargeEnvelope, BodiesOfEverySizeAndFormAreRestoredAndVerified) {
  struct Form {
    DataFileKind kind;
    DataFileForm form;
    size_t bodyStart;  // header, and the protection block of the key-protected form
  };
  const Form forms[] = {{DataFileKind::Map, DataFileForm::Scrambled, 20},
                        {DataFileKind::Map, DataFileForm::Plain, 20},
                        {DataFileKind::TileSet, DataFileForm::KeyProtected, 10 + 9}};
  const size_t sizes[] = {100,
                          (size_t(64) << 10) - 20,
                          (size_t(64) << 10) - 19,
                          (size_t(256) << 10) - 20,
                          (size_t(256) << 10) - 19,
                          size_t(512) << 10,
                          (size_t(3) << 20) + 5};
  for (const Form& form : forms) {
    for (size_t size : sizes) {
      const std::vector<uint8_t> body = RandomBody(size);
      const std::string name = WriteFile("Big.dat", form.kind, form.form, body);
      ASSERT_EQ(OpenDataFile(form.kind, name), DataFileLoad::Ok) << size;
      ASSERT_EQ(DataCursor.position, static_cast<int>(form.bodyStart)) << size;
      ASSERT_TRUE(std::equal(body.begin(), body.end(), DataCursor.buffer.begin() + form.bodyStart,
                             DataCursor.buffer.end()))
          << size;
      DataCursor.Skip(size);
      EXPECT_TRUE(VerifyDataFile()) << size;
      CloseDataFile();
    }
  }
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(LargeEnvelope, AChangedByteFailsTheCheck) {
  const std::string name = WriteFile("Map001.mps", DataFileKind::Map, DataFileForm::Scrambled,
                                     RandomBody((size_t(3) << 20) + 5));
  const std::filesystem::path file = here_.folder().path() / name;
  std::vector<uint8_t> bytes(std::filesystem::file_size(file));
  {
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  bytes[bytes.size() / 2 + 3] ^= 0x10;
  WriteFileBytes(file, bytes);
  ASSERT_EQ(OpenDataFile(DataFileKind::Map, name), DataFileLoad::Ok);
  DataCursor.Skip(DataCursor.Remaining());
  EXPECT_FALSE(VerifyDataFile());
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".broken"));
}

// Failing before the header, inside the first piece, after a few pieces and
// near the end; a file that is not there stays missing.
TEST_F(LargeEnvelope, AReadFailingPartWayIsADamagedFile) {
  const std::string name = WriteFile("Map002.mps", DataFileKind::Map, DataFileForm::Scrambled,
                                     RandomBody((size_t(3) << 20) + 5));
  StreamTable failing = PlainStreamTable();
  failing.read = ReadWithinBudget;
  SetStreamTable(&failing);
  for (int64_t budget : {int64_t(0), int64_t(10), int64_t(130) << 10, int64_t(1) << 20, int64_t(3) << 20}) {
    g_readBudget = budget;
    EXPECT_EQ(OpenDataFile(DataFileKind::Map, name), DataFileLoad::Damaged) << budget;
    CloseDataFile();
  }
  EXPECT_EQ(OpenDataFile(DataFileKind::Map, "Map003.mps"), DataFileLoad::Missing);
  SetStreamTable(nullptr);
  EXPECT_TRUE(exitCodes.empty());
}

}  // namespace
