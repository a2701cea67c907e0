// A file read as its reader asks for more, unscrambled by the helpers: every
// prefix asked for is in place when the wait returns and holds the bytes
// unscrambled at once would give, whatever the point asked for (inside a
// slice, on a slice's or a piece's edge), both for a loose file, whose slices
// are read where they run, and for one read in pieces through a table; a read
// that fails, or a file cut short while it is read, stops the waits short and
// the finish says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gamedata/data_file_stream.h"
#include "gamedata/game_files.h"
#include "gamedata/scramble_crew.h"
#include "gamedata/scramble_stream.h"
#include "support/scramble_reference.h"
#include "support/temp_folder.h"

namespace {

constexpr size_t kStreamHeader = 20;
const uint8_t kStreamSeeds[3] = {7, 0, 200};

std::vector<uint8_t> StreamSourceBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// Reads of the plain table fail once this many bytes have been read.
std::atomic<int64_t> g_streamReadBudget{0};
size_t BudgetedRead(void* buffer, size_t itemSize, size_t itemCount, GameStream stream) {
  const int64_t want = static_cast<int64_t>(itemSize * itemCount);
  if (g_streamReadBudget.fetch_sub(want) < want) return 0;
  return PlainStreamTable().read(buffer, itemSize, itemCount, stream);
}

class DataFileStreamTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override { scramble_crew::SetHelperCount(GetParam()); }
  void TearDown() override {
    SetStreamTable(nullptr);
    scramble_crew::SetAutomaticHelperCount();
  }

  // Starts a stream over the file with its header read, as the loader does.
  void StartStream(DataFileStream& stream, std::vector<uint8_t>& buffer, bool scrambled) {
    const FileHandle handle = OpenGameFile("f.dat");
    ASSERT_NE(handle, 0);
    buffer.assign(static_cast<size_t>(SizeOfOpenGameFile(handle)), 0);
    ASSERT_EQ(ReadGameFile(buffer.data(), kStreamHeader, handle), int64_t(kStreamHeader));
    stream.Start(handle, buffer.data(), kStreamHeader, buffer.size(), scrambled ? kStreamSeeds : nullptr,
                 kStreamHeader);
  }

  TempCurrentFolder here_;
};

TEST_P(DataFileStreamTest, EveryPrefixAskedForIsInPlace) {
  const size_t slice = StreamedScramble::kSlice;
  const size_t size = 23 * slice + 555;
  const std::vector<uint8_t> source = StreamSourceBytes(size, 5);
  WriteFileBytes(here_.folder().path() / "f.dat", source);
  // A table of the caller's own gives no descriptor: the file is read in pieces.
  const StreamTable ownTable = PlainStreamTable();
  for (int run = 0; run < 4; ++run) {
    const bool scrambled = run % 2 == 0;
    const bool inPieces = run >= 2;
    SCOPED_TRACE(std::string(scrambled ? "scrambled" : "plain") + (inPieces ? ", in pieces" : ", by slices"));
    SetStreamTable(inPieces ? &ownTable : nullptr);
    const std::vector<uint8_t> expected =
        scrambled ? ScrambleReference(source, kStreamHeader, size, 3, kStreamSeeds) : source;
    // Points inside slices and on the edges of slices and pieces, some asked
    // twice, then the end.
    const size_t wants[] = {kStreamHeader + 1, kStreamHeader + 4, 5000,
                            kStreamHeader + slice, kStreamHeader + slice, kStreamHeader + slice + 1,
                            DataFileStream::kPiece, DataFileStream::kPiece + 1, 7 * slice + 3,
                            DataFileStream::kReadAhead + 4 * DataFileStream::kPiece, 20 * slice, size - 1, size};
    std::vector<uint8_t> buffer;
    DataFileStream stream;
    StartStream(stream, buffer, scrambled);
    size_t checked = 0;
    for (size_t want : wants) {
      const size_t inPlace = stream.WaitFor(want);
      ASSERT_GE(inPlace, want);
      ASSERT_LE(inPlace, size);
      ASSERT_TRUE(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(checked),
                             buffer.begin() + static_cast<std::ptrdiff_t>(inPlace),
                             expected.begin() + static_cast<std::ptrdiff_t>(checked)))
          << "bytes before " << inPlace << ", asked for " << want;
      checked = inPlace;
    }
    ASSERT_TRUE(stream.Finish());
    EXPECT_EQ(buffer, expected);
    if (scrambled) EXPECT_EQ(stream.BodySum(), ByteSum(expected, kStreamHeader, size));
    else EXPECT_FALSE(stream.BodySum().has_value());
  }
}

// A stream left without a wait (a body that failed at once) still reads and
// unscrambles everything at its finish; one dropped unfinished leaves no
// slice in flight (the sanitizer trees catch a helper writing freed memory).
TEST_P(DataFileStreamTest, FinishingOrDroppingEarlyCompletesTheWork) {
  const size_t size = 15 * StreamedScramble::kSlice + 9;
  const std::vector<uint8_t> source = StreamSourceBytes(size, 6);
  WriteFileBytes(here_.folder().path() / "f.dat", source);
  {
    std::vector<uint8_t> buffer;
    DataFileStream stream;
    StartStream(stream, buffer, true);
    ASSERT_TRUE(stream.Finish());
    EXPECT_EQ(buffer, ScrambleReference(source, kStreamHeader, size, 3, kStreamSeeds));
  }
  for (int round = 0; round < 10; ++round) {
    auto buffer = std::make_unique<std::vector<uint8_t>>();
    {
      DataFileStream stream;
      StartStream(stream, *buffer, true);
      stream.WaitFor(kStreamHeader + 100000 * static_cast<size_t>(round));
    }
    buffer.reset();
  }
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

TEST_P(DataFileStreamTest, AFailedReadStopsTheWaitsShort) {
  const size_t size = 15 * StreamedScramble::kSlice + 9;
  WriteFileBytes(here_.folder().path() / "f.dat", StreamSourceBytes(size, 8));
  StreamTable failing = PlainStreamTable();
  failing.read = BudgetedRead;
  SetStreamTable(&failing);
  for (size_t budget : {kStreamHeader, size_t(300000), size - 1}) {
    SCOPED_TRACE(budget);
    g_streamReadBudget = static_cast<int64_t>(budget);
    std::vector<uint8_t> buffer;
    DataFileStream stream;
    StartStream(stream, buffer, true);
    EXPECT_LT(stream.WaitFor(size), size);
    EXPECT_FALSE(stream.Finish());
    EXPECT_FALSE(stream.BodySum().has_value());
  }
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

// A stream started before the header was read reads the header itself, by
// slices as in pieces.
TEST_P(DataFileStreamTest, BytesBeforeTheBodyAreReadToo) {
  const size_t size = 6 * StreamedScramble::kSlice + 77;
  const std::vector<uint8_t> source = StreamSourceBytes(size, 10);
  WriteFileBytes(here_.folder().path() / "f.dat", source);
  const StreamTable ownTable = PlainStreamTable();
  for (bool inPieces : {false, true}) {
    SCOPED_TRACE(inPieces ? "in pieces" : "by slices");
    SetStreamTable(inPieces ? &ownTable : nullptr);
    std::vector<uint8_t> buffer(size, 0);
    DataFileStream stream;
    const FileHandle handle = OpenGameFile("f.dat");
    ASSERT_NE(handle, 0);
    stream.Start(handle, buffer.data(), 0, size, kStreamSeeds, kStreamHeader);
    EXPECT_EQ(stream.WaitFor(size), size);
    ASSERT_TRUE(stream.Finish());
    EXPECT_EQ(buffer, ScrambleReference(source, kStreamHeader, size, 3, kStreamSeeds));
    SetStreamTable(nullptr);
  }
}

// The file loses its end after the stream opened it: the slices past the new
// end cannot be read.
TEST_P(DataFileStreamTest, AFileCutShortWhileReadStopsTheWaitsShort) {
  const size_t size = 15 * StreamedScramble::kSlice + 9;
  const std::vector<uint8_t> source = StreamSourceBytes(size, 9);
  const std::filesystem::path path = here_.folder().path() / "f.dat";
  for (size_t cut : {kStreamHeader, size_t(300000), size - 1}) {
    SCOPED_TRACE(cut);
    WriteFileBytes(path, source);
    std::vector<uint8_t> buffer;
    DataFileStream stream;
    const FileHandle handle = OpenGameFile("f.dat");
    ASSERT_NE(handle, 0);
    buffer.assign(size, 0);
    ASSERT_EQ(ReadGameFile(buffer.data(), kStreamHeader, handle), int64_t(kStreamHeader));
    std::filesystem::resize_file(path, cut);
    stream.Start(handle, buffer.data(), kStreamHeader, size, kStreamSeeds, kStreamHeader);
    const size_t inPlace = stream.WaitFor(size);
    EXPECT_LE(inPlace, cut);
    EXPECT_FALSE(stream.Finish());
    EXPECT_FALSE(stream.BodySum().has_value());
  }
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, DataFileStreamTest, ::testing::Values(size_t(0), size_t(1), size_t(3)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::to_string(info.param) + "Helpers";
                         });

}  // namespace
