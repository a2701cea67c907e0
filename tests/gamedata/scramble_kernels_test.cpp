// Both forms of the scrambler (one byte at a time, the AVX2 kernels pass by
// pass) against the sequence applied one byte at a time: the bytes in range,
// the bytes around it, and the checksum taken on the way. A form the
// processor lacks is skipped.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gamedata/runtime_random.h"
#include "gamedata/scramble.h"
#include "gamedata/scramble_for_tests.h"
#include "platform/cpu_features.h"
#include "support/scramble_reference.h"

namespace {

struct KernelForm {
  const char* name;
  bool vectors;
  bool (*available)();
};

void PrintTo(const KernelForm& form, std::ostream* out) { *out << form.name; }

bool Always() { return true; }

const KernelForm kForms[] = {
    {"Scalar", false, Always},
    {"Avx2PerPass", true, CpuHasAvx2},
};

// Puts the scrambler in one form for a test and back as it was afterwards.
class ScrambleKernel : public ::testing::TestWithParam<KernelForm> {
 protected:
  void SetUp() override {
    if (!GetParam().available()) GTEST_SKIP() << GetParam().name << " is not offered by this processor";
    SetScrambleVectorsEnabled(GetParam().vectors);
    ASSERT_EQ(ScrambleVectorsEnabled(), GetParam().vectors);
  }
  void TearDown() override { SetScrambleVectorsEnabled(vectorsBefore_); }

 private:
  bool vectorsBefore_ = ScrambleVectorsEnabled();
};

std::vector<uint8_t> RandomBytes(std::mt19937& gen, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// Scrambles [start, end) of `source` both ways (with and without the sum)
// and checks the whole buffer, so bytes outside the range must stay as they were.
void ExpectAsReference(const std::vector<uint8_t>& source, size_t start, size_t end, int seedCount,
                       const uint8_t* seeds, const std::string& where) {
  const std::vector<uint8_t> expected = ScrambleReference(source, start, end, seedCount, seeds);
  std::vector<uint8_t> plain = source;
  ScrambleBytes(plain.data(), start, end, seedCount, seeds);
  ASSERT_EQ(plain, expected) << where;
  std::vector<uint8_t> summed = source;
  const uint8_t sum = ScrambleBytesSummed(summed.data(), start, end, seedCount, seeds);
  ASSERT_EQ(summed, expected) << where << " (summed)";
  ASSERT_EQ(sum, ByteSum(expected, start, end)) << where;
}

// Every length up to 700 (past several of the kernels' 64- and 160-byte
// blocks), from odd and even starts, with bytes left after the end, for one
// to four seeds.
TEST_P(ScrambleKernel, ShortRangesMatchTheSequence) {
  std::mt19937 gen(2024);
  for (size_t length = 0; length <= 700; ++length) {
    for (size_t start : {0u, 1u, 3u, 20u}) {
      const std::vector<uint8_t> source = RandomBytes(gen, start + length + 11);
      const uint8_t seeds[4] = {static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen()),
                                static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen())};
      for (int seedCount : {1, 2, 3, 4}) {
        ExpectAsReference(source, start, start + length, seedCount, seeds,
                          "length " + std::to_string(length) + " from " + std::to_string(start) + ", " +
                              std::to_string(seedCount) + " seeds");
      }
    }
  }
}

// Long ranges: ends about the 64 KiB blocks and the kernels' blocks, starts
// that are not aligned, and seeds that are 0 or 255 in some passes.
TEST_P(ScrambleKernel, LongRangesMatchTheSequenceAcrossBlocks) {
  std::mt19937 gen(77);
  const std::vector<uint8_t> source = RandomBytes(gen, 3 * 65536 + 1000);
  const size_t ends[] = {65536 - 1, 65536, 65536 + 1, 65536 + 319, 65536 + 320, 2 * 65536 + 5, 3 * 65536 + 640,
                         source.size()};
  const uint8_t seedSets[][3] = {{17, 42, 99}, {0, 0, 1}, {255, 0, 255}, {1, 2, 3}};
  for (const auto& seeds : seedSets) {
    for (size_t start : {0u, 5u, 20u, 333u}) {
      for (size_t end : ends) {
        ExpectAsReference(source, start, end, 3, seeds,
                          "seeds " + std::to_string(seeds[0]) + "," + std::to_string(seeds[1]) + "," +
                              std::to_string(seeds[2]) + " range " + std::to_string(start) + ".." +
                              std::to_string(end));
      }
    }
  }
}

// Random seeds over a range of random length: the kernels' lane layout and
// jumps hold for any starting state, not only for the seeds above.
TEST_P(ScrambleKernel, RandomSeedsAndLengthsMatchTheSequence) {
  std::mt19937 gen(5);
  for (int round = 0; round < 200; ++round) {
    const size_t length = gen() % 5000;
    const size_t start = gen() % 64;
    const std::vector<uint8_t> source = RandomBytes(gen, start + length + gen() % 70);
    const uint8_t seeds[3] = {static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen())};
    ExpectAsReference(source, start, start + length, 3, seeds, "round " + std::to_string(round));
  }
}

// With every seed 0 the bytes stay as they are, and the sum is still taken.
TEST_P(ScrambleKernel, ZeroSeedsLeaveBytesAndStillSum) {
  std::mt19937 gen(9);
  const std::vector<uint8_t> source = RandomBytes(gen, 5000);
  const uint8_t zero[3] = {0, 0, 0};
  std::vector<uint8_t> bytes = source;
  EXPECT_EQ(ScrambleBytesSummed(bytes.data(), 7, bytes.size(), 3, zero), ByteSum(source, 7, source.size()));
  ScrambleBytes(bytes.data(), 7, bytes.size(), 3, zero);
  EXPECT_EQ(bytes, source);
}

INSTANTIATE_TEST_SUITE_P(Forms, ScrambleKernel, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<KernelForm>& info) { return info.param.name; });

}  // namespace
