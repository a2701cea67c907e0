// Large ranges unscrambled on the scrambler's helper threads, whole or as
// their bytes land, against the sequence applied one byte at a time. This
// folder also runs in the ThreadSanitizer tree, so it links nothing above
// the data layer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/runtime_random.h"
#include "gamedata/scramble.h"
#include "gamedata/scramble_crew.h"
#include "gamedata/scramble_generator.h"
#include "gamedata/scramble_stream.h"
#include "support/scramble_reference.h"

namespace {

constexpr size_t kSlice = StreamedScramble::kSlice;
constexpr size_t kHeader = 20;
const uint8_t kSeeds[3] = {31, 41, 59};

std::vector<uint8_t> Reference(const std::vector<uint8_t>& bytes, size_t start, size_t end) {
  return ScrambleReference(bytes, start, end, 3, kSeeds);
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// Fixes the number of helper threads for a test, whatever the machine has.
class HelperThreads : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override { scramble_crew::SetHelperCount(GetParam()); }
  void TearDown() override { scramble_crew::SetAutomaticHelperCount(); }
};

// Sizes about the threshold for sharing and the slices' edges: a last slice
// of one byte, of one byte short, and ranges of whole slices.
TEST_P(HelperThreads, WholeRangesMatchTheSequence) {
  const size_t sizes[] = {(size_t(512) << 10) - 1, size_t(512) << 10, 7 * kSlice, 7 * kSlice + 1,
                          8 * kSlice - 1,          (size_t(3) << 20) + 17};
  for (size_t size : sizes) {
    const std::vector<uint8_t> source = RandomBytes(kHeader + size + 5, static_cast<unsigned>(size));
    const size_t end = kHeader + size;
    const std::vector<uint8_t> expected = Reference(source, kHeader, end);
    std::vector<uint8_t> bytes = source;
    EXPECT_EQ(ScrambleBytesSummed(bytes.data(), kHeader, end, 3, kSeeds), ByteSum(expected, kHeader, end)) << size;
    ASSERT_EQ(bytes, expected) << size;
    ScrambleBytes(bytes.data(), kHeader, end, 3, kSeeds);
    ASSERT_EQ(bytes, source) << size << " scrambled back";
  }
}

// Bytes landing in pieces of every kind of size (a byte, less than a slice,
// more than one, the same point twice) give the bytes and sum of one call.
TEST_P(HelperThreads, BytesLandingInPiecesMatchTheSequence) {
  const size_t size = 9 * kSlice + 333;
  const std::vector<uint8_t> source = RandomBytes(kHeader + size, 7);
  const std::vector<uint8_t> expected = Reference(source, kHeader, kHeader + size);
  const size_t pieces[] = {1, 19, 4096, size_t(128) << 10, kSlice + 3, 0, 3 * kSlice};
  std::vector<uint8_t> bytes = source;
  StreamedScramble streamed(bytes.data(), kHeader, bytes.size(), 3, kSeeds);
  size_t landed = 0;
  for (size_t i = 0; landed < bytes.size(); ++i) {
    landed = std::min(bytes.size(), landed + pieces[i % std::size(pieces)]);
    streamed.Landed(landed);
  }
  EXPECT_EQ(streamed.Finish(), ByteSum(expected, kHeader, bytes.size()));
  EXPECT_EQ(bytes, expected);
}

// A streamed range dropped part way (a read that failed) waits for the
// slices in flight before the buffer can go: the sanitizer trees catch a
// helper still writing into freed memory.
TEST_P(HelperThreads, DroppingAStreamedRangeWaitsForItsSlices) {
  for (int round = 0; round < 20; ++round) {
    auto buffer = std::make_unique<std::vector<uint8_t>>(RandomBytes(kHeader + 12 * kSlice, round));
    {
      StreamedScramble streamed(buffer->data(), kHeader, buffer->size(), 3, kSeeds);
      streamed.Landed(kHeader + 6 * kSlice + 1);
    }
    buffer.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, HelperThreads, ::testing::Values(size_t(0), size_t(1), size_t(3)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::to_string(info.param) + "Helpers";
                         });

// Two callers at once: their batches take turns on the crew, each with its
// own bytes and sum.
TEST(ScrambleCrew, CallersOnTwoThreadsEachGetTheirOwnRange) {
  scramble_crew::SetHelperCount(3);
  const size_t size = size_t(1) << 20;
  std::vector<uint8_t> sources[2] = {RandomBytes(size, 1), RandomBytes(size, 2)};
  std::vector<uint8_t> results[2] = {sources[0], sources[1]};
  uint8_t sums[2] = {};
  std::vector<std::thread> callers;
  for (int c = 0; c < 2; ++c) {
    callers.emplace_back([&, c] {
      for (int round = 0; round < 5; ++round) sums[c] = ScrambleBytesSummed(results[c].data(), 0, size, 3, kSeeds);
    });
  }
  for (std::thread& caller : callers) caller.join();
  scramble_crew::SetAutomaticHelperCount();
  for (int c = 0; c < 2; ++c) {
    // Five times is once: the sequence is its own inverse.
    const std::vector<uint8_t> expected = Reference(sources[c], 0, size);
    EXPECT_EQ(results[c], expected) << c;
    EXPECT_EQ(sums[c], ByteSum(expected, 0, size)) << c;
  }
}

// A child of fork has none of the helpers its parent started: it does a
// large range on its own thread and ends without waiting on them.
TEST(ScrambleCrew, AChildOfForkWorksWithoutTheParentsHelpers) {
  scramble_crew::SetHelperCount(3);
  const size_t size = size_t(2) << 20;
  const std::vector<uint8_t> source = RandomBytes(size, 3);
  std::vector<uint8_t> bytes = source;
  ScrambleBytes(bytes.data(), 0, size, 3, kSeeds);  // the helpers now exist
  const std::vector<uint8_t> expected = Reference(source, 0, size);
  ASSERT_EQ(bytes, expected);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<uint8_t> again = source;
    const uint8_t sum = ScrambleBytesSummed(again.data(), 0, size, 3, kSeeds);
    std::exit(again == expected && sum == ByteSum(expected, 0, size) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  scramble_crew::SetAutomaticHelperCount();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A jump of n steps is n steps, for jumps built bit by bit.
TEST(ScrambleGenerator, JumpsEqualSingleSteps) {
  const size_t counts[] = {0, 1, 2, 3, 63, 64, 65, 1000, 1000003};
  for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu}) {
    uint32_t stepped = seed;
    size_t done = 0;
    for (size_t n : counts) {
      for (; done < n; ++done) stepped = stepped * scramble_generator::kMul + scramble_generator::kAdd;
      EXPECT_EQ(scramble_generator::Jump(n).Apply(seed), stepped) << seed << " jumped " << n;
    }
  }
}

}  // namespace
