// The fast paths of the loaders against the plain definitions they replace:
// the descrambler and checksum, the text-end search and the ASCII shortcut of
// the code-page conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "gamedata/record_reader.h"
#include "gamedata/runtime_random.h"
#include "gamedata/scramble.h"
#include "gamedata/text_codec.h"

namespace {

void PlainScramble(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds) {
  if (seedCount < 1 || AllSeedsZero(seedCount, seeds) || end <= start) return;
  const size_t strides[3] = {1, 2, 5};
  for (int pass = 0; pass < std::min(seedCount, 3); ++pass) {
    RuntimeRandom random(seeds[pass]);
    for (size_t i = start; i < end; i += strides[pass]) data[i] ^= static_cast<uint8_t>(random.Next() >> 12);
  }
}

TEST(FastPaths, ScrambleAndChecksumMatchThePlainDefinitions) {
  std::mt19937 gen(7);
  // Lengths around the interleaving width and the checksum's word and flush sizes.
  for (size_t length : {0u, 1u, 7u, 15u, 16u, 17u, 33u, 79u, 80u, 81u, 1023u, 1024u, 1031u, 5000u, 70001u}) {
    for (size_t start : {0u, 3u, 10u}) {
      std::vector<uint8_t> bytes(start + length);
      for (auto& b : bytes) b = static_cast<uint8_t>(gen());
      const uint8_t seeds[3] = {static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen()), 0};
      for (int seedCount : {1, 2, 3}) {
        std::vector<uint8_t> expected = bytes, actual = bytes;
        PlainScramble(expected.data(), start, expected.size(), seedCount, seeds);
        ScrambleBytes(actual.data(), start, actual.size(), seedCount, seeds);
        ASSERT_EQ(actual, expected) << length << " from " << start << ", " << seedCount << " seeds";
      }
      uint32_t sum = 0;
      for (size_t i = start; i < bytes.size(); ++i) sum += bytes[i];
      ASSERT_EQ(SumBytes8(bytes.data(), start, bytes.size()), static_cast<uint8_t>(sum)) << length;
    }
  }
}

TEST(FastPaths, TextsEndAtTheirFirstNul) {
  // Every stored length up to 40 with the first NUL at every place (or none),
  // later NULs and high bytes around it.
  for (size_t stored = 0; stored <= 40; ++stored) {
    for (size_t nul = 0; nul <= stored; ++nul) {
      std::vector<char> text(stored, '\xFF');
      for (size_t i = 0; i < stored; ++i) text[i] = static_cast<char>(i % 3 == 0 ? 0x80 + i : 'a' + i % 26);
      if (nul < stored) text[nul] = 0;
      if (nul + 2 < stored) text[nul + 2] = 0;
      const void* first = stored ? std::memchr(text.data(), 0, stored) : nullptr;
      const size_t expected = first ? static_cast<size_t>(static_cast<const char*>(first) - text.data()) : stored;
      ASSERT_EQ(RecordReader::TextLength(text.data(), stored), expected) << stored << " " << nul;
    }
  }
}

// Stored texts and number lists read through the short-copy paths give what a
// plain read gives, wherever they lie in the buffer (also at its very end,
// where a whole string object's worth of bytes cannot be read).
TEST(FastPaths, TextsAndNumberListsReadAsStored) {
  for (size_t stored = 0; stored <= 40; ++stored) {
    for (size_t nul : {stored, size_t(0), stored / 2}) {
      for (size_t after : {0u, 1u, 15u, 16u}) {
        std::string text;
        for (size_t i = 0; i < stored; ++i) text += static_cast<char>('a' + i % 26);
        if (nul < stored) text[nul] = 0;
        std::vector<uint8_t> bytes(4 + stored + after, 0xEE);
        const int32_t n = static_cast<int32_t>(stored);
        std::memcpy(bytes.data(), &n, 4);
        std::memcpy(bytes.data() + 4, text.data(), stored);
        const std::string expected = text.substr(0, std::min(nul, stored));

        RecordReader placed(bytes.data(), bytes.size());
        alignas(std::string) unsigned char slot[sizeof(std::string)];
        ASSERT_TRUE(placed.StringAt(slot));
        std::string* made = std::launder(reinterpret_cast<std::string*>(slot));
        EXPECT_EQ(*made, expected) << stored << " " << nul << " " << after;
        made->~basic_string();

        RecordReader assigned(bytes.data(), bytes.size());
        std::string over = "an earlier text longer than a string object holds";
        ASSERT_TRUE(assigned.String(over));
        EXPECT_EQ(over, expected);
        std::vector<std::string> list{"x"};
        RecordReader appended(bytes.data(), bytes.size());
        ASSERT_TRUE(appended.AppendString(list));
        EXPECT_EQ(list, (std::vector<std::string>{"x", expected}));
        EXPECT_EQ(appended.pos, 4 + stored);
      }
    }
  }
  for (size_t count = 0; count <= 40; ++count) {
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<int32_t> expected(count), actual(count + 1, -5);
    if (count > 0) std::memcpy(expected.data(), bytes.data(), bytes.size());
    RecordReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(r.I32s(actual.data(), count));
    EXPECT_EQ(std::vector<int32_t>(actual.begin(), actual.end() - 1), expected) << count;
    EXPECT_EQ(actual.back(), -5) << count;  // nothing written past the list
    EXPECT_FALSE(r.I32s(actual.data(), 1));
  }
}

TEST(FastPaths, AsciiTextsConvertAsTheConverterWould) {
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  for (const char* locale : {"jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936", "ENU_USA.1252", ""}) {
    ASSERT_TRUE(LocaleKeepsAscii(locale)) << locale;
    // A byte above 0x7F sends the whole text through the converter.
    const std::string converted = ConvertLocaleToUtf8(locale, ascii + "\xA4");
    EXPECT_EQ(converted.substr(0, ascii.size()), ascii) << locale;
    EXPECT_EQ(ConvertLocaleToUtf8(locale, ascii), ascii) << locale;
  }
  EXPECT_FALSE(LocaleKeepsAscii("ebc_ebc.37"));
}

}  // namespace
