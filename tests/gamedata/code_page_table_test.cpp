// The table decoder against the system's converter, which it is made from:
// every byte, every pair and long random texts of every game code page give
// the same UTF-8, undecodable bytes included.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gamedata/code_page_table.h"
#include "gamedata/text_codec.h"
#include "gamedata/text_codec_for_tests.h"

namespace {

constexpr int kCodePages[] = {932, 936, 949, 950, 1252};

TEST(CodePageTable, EveryByteAndEveryPairDecodeAsTheConverterDoes) {
  for (int cp : kCodePages) {
    ASSERT_TRUE(CodePageTableServes(cp)) << cp;
    for (int a = 0; a < 256; ++a) {
      const std::string one(1, static_cast<char>(a));
      ASSERT_EQ(DecodeWithCodePageTable(cp, one), ConvertCodePageToUtf8ByConverter(cp, one)) << cp << " " << a;
      // Each pair alone, and followed by a byte (a pair that is no character
      // must not swallow what comes after its lead).
      for (int b = 0; b < 256; ++b) {
        // The system's UHC decoder takes this one invalid pair whole before it
        // reports it (one '?'); the table gives a '?' per undecodable byte.
        if (cp == 949 && a == 0xA2 && b == 0xE8) continue;
        const std::string two{static_cast<char>(a), static_cast<char>(b)};
        const std::string three = two + "A";
        ASSERT_EQ(DecodeWithCodePageTable(cp, two), ConvertCodePageToUtf8ByConverter(cp, two))
            << cp << " " << a << " " << b;
        ASSERT_EQ(DecodeWithCodePageTable(cp, three), ConvertCodePageToUtf8ByConverter(cp, three))
            << cp << " " << a << " " << b;
      }
    }
  }
}

TEST(CodePageTable, ABadSequenceTheConverterTakesWholeNeitherCrashesNorSkipsMore) {
  // Before, the converter path stepped past the end of a text that ended with
  // such a sequence and read on outside it.
  EXPECT_EQ(ConvertCodePageToUtf8ByConverter(949, "\xA2\xE8"), "?");
  EXPECT_EQ(DecodeWithCodePageTable(949, "\xA2\xE8"), "??");
  EXPECT_EQ(ConvertCodePageToUtf8(949, "\xA2\xE8"), "??");
}

TEST(CodePageTable, RandomTextsDecodeAsTheConverterDoes) {
  std::mt19937 random(20261212);
  for (int cp : kCodePages) {
    for (int round = 0; round < 300; ++round) {
      std::string text(static_cast<size_t>(random() % 200), '\0');
      for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? 0x20 + random() % 0x60 : random() % 256);
      if (cp == 949 && text.find("\xA2\xE8") != std::string::npos) continue;  // as above
      ASSERT_EQ(DecodeWithCodePageTable(cp, text), ConvertCodePageToUtf8ByConverter(cp, text)) << cp;
    }
  }
}

TEST(CodePageTable, KnownTextsAndCodePagesItLeavesToTheConverter) {
  EXPECT_EQ(DecodeWithCodePageTable(932, "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD"), "こんにちは");
  EXPECT_EQ(DecodeWithCodePageTable(1252, "caf\xE9 \x80"), "café €");
  EXPECT_EQ(ConvertCodePageToUtf8(932, "\x93\xFA\x96\x7B"), "日本");
  EXPECT_FALSE(CodePageTableServes(65001));
  EXPECT_FALSE(CodePageTableServes(437));
}

}  // namespace
