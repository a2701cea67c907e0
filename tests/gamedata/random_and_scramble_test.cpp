#include <gtest/gtest.h>

#include <vector>

#include "gamedata/runtime_random.h"
#include "gamedata/scramble.h"
#include "gamedata/scramble_for_tests.h"

TEST(RuntimeRandom, ReproducesTheRuntimeLibrarySequence) {
  RuntimeRandom r(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int v : expected) EXPECT_EQ(r.Next(), v);
  // Seeding again restarts the sequence; the C library's own rand is untouched.
  srand(99);
  const int libraryFirst = rand();
  srand(99);
  r.Seed(1);
  EXPECT_EQ(r.Next(), 41);
  EXPECT_EQ(rand(), libraryFirst);
}

TEST(Scramble, ChangesTheThreeLowBitsByTheSequenceInThreeStrides) {
  // One seed, one pass of stride 1: seed 1 gives 41, 18467, 6334 -> 0, 4, 1.
  std::vector<uint8_t> bytes(3, 0);
  const uint8_t seed1[1] = {1};
  ScrambleBytes(bytes.data(), 0, 3, 1, seed1);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 4, 1}));

  // Three passes over 7 bytes. A seed of 0 still runs its pass (38, 7719 ->
  // 0, 1 on bytes 0 and 2; then 0 on byte 0 and 1 on byte 5).
  std::vector<uint8_t> seven(7, 0);
  const uint8_t seeds100[3] = {1, 0, 0};
  ScrambleBytes(seven.data(), 0, 7, 3, seeds100);
  EXPECT_EQ(seven, (std::vector<uint8_t>{0, 4, 0, 6, 1, 2, 2}));

  // Seeds 2, 3, 4: 45.. / 48, 7196, 9294 on 0, 2, 4, 6 / 51, 17945 on 0 and 5.
  std::vector<uint8_t> other(7, 0);
  const uint8_t seeds234[3] = {2, 3, 4};
  ScrambleBytes(other.data(), 0, 7, 3, seeds234);
  EXPECT_EQ(other, (std::vector<uint8_t>{0, 7, 4, 4, 5, 0, 1}));
}

TEST(Scramble, TwiceRestoresAndZeroSeedsLeaveBytesAlone) {
  std::vector<uint8_t> original;
  for (int i = 0; i < 300; ++i) original.push_back(static_cast<uint8_t>(i * 7));
  std::vector<uint8_t> bytes = original;
  const uint8_t seeds[3] = {200, 13, 77};
  ScrambleBytes(bytes.data(), 10, bytes.size(), 3, seeds);
  EXPECT_NE(bytes, original);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], original[i]);  // outside the range
  for (size_t i = 10; i < bytes.size(); ++i) EXPECT_EQ(bytes[i] & 0xF8, original[i] & 0xF8);
  ScrambleBytes(bytes.data(), 10, bytes.size(), 3, seeds);
  EXPECT_EQ(bytes, original);

  const uint8_t zero[3] = {0, 0, 0};
  ScrambleBytes(bytes.data(), 0, bytes.size(), 3, zero);
  EXPECT_EQ(bytes, original);
  EXPECT_EQ(SumBytes8(original.data(), 0, 3), static_cast<uint8_t>(0 + 7 + 14));
  const uint8_t big[3] = {200, 200, 200};
  EXPECT_EQ(SumBytes8(big, 0, 3), static_cast<uint8_t>(600 & 0xFF));
}

// The scrambler against the sequence applied one byte at a time, with and
// without the vector unit, over every short length and offset and a long run.
TEST(Scramble, MatchesTheSequenceByteByByteInEveryForm) {
  auto reference = [](std::vector<uint8_t> b, size_t start, size_t end, const uint8_t* seeds) {
    const size_t strides[3] = {1, 2, 5};
    for (int pass = 0; pass < 3; ++pass) {
      RuntimeRandom random(seeds[pass]);
      for (size_t i = start; i < end; i += strides[pass]) b[i] ^= static_cast<uint8_t>((random.Next() >> 12) & 7);
    }
    return b;
  };
  const uint8_t seeds[3] = {17, 42, 99};
  std::vector<uint8_t> source(100003);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  const bool vectors = ScrambleVectorsEnabled();
  for (bool on : {false, true}) {
    SetScrambleVectorsEnabled(on);
    for (size_t start : {0, 1, 3, 10}) {
      for (size_t length = 0; length < 200; ++length) {
        std::vector<uint8_t> bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(start + length + 40));
        const std::vector<uint8_t> expected = reference(bytes, start, start + length, seeds);
        ScrambleBytes(bytes.data(), start, start + length, 3, seeds);
        ASSERT_EQ(bytes, expected) << "vectors " << on << " start " << start << " length " << length;
      }
    }
    std::vector<uint8_t> big = source;
    ScrambleBytes(big.data(), 10, big.size(), 3, seeds);
    ASSERT_EQ(big, reference(source, 10, source.size(), seeds)) << "vectors " << on;
    // Lengths about the size of the blocks the passes take in turn.
    for (size_t length = 65536 - 35; length < 65536 + 35; length += 7) {
      std::vector<uint8_t> bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(length + 13));
      const std::vector<uint8_t> expected = reference(bytes, 3, 3 + length, seeds);
      ScrambleBytes(bytes.data(), 3, 3 + length, 3, seeds);
      ASSERT_EQ(bytes, expected) << "vectors " << on << " length " << length;
    }
  }
  SetScrambleVectorsEnabled(vectors);

  // The body checksum over long and odd ranges.
  for (size_t start : {0, 5}) {
    for (size_t end : {start, start + 15, start + 16, start + 17, size_t(4099), source.size()}) {
      uint8_t expected = 0;
      for (size_t i = start; i < end; ++i) expected = static_cast<uint8_t>(expected + source[i]);
      EXPECT_EQ(SumBytes8(source.data(), start, end), expected) << start << " " << end;
    }
  }
}
