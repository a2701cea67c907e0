// The decoder a data-file reader resolves once per file must give what the
// general conversion gives, text by text, and the record reader must read
// the same texts with it as through its converter.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gamedata/record_reader.h"
#include "gamedata/text_codec.h"

namespace {

// Checks the function and context that TextDecoderOfLocale returns against ConvertLocaleToUtf8,
// first on random bytes and cut texts, then inside RecordReader. RandomText draws from the
// caller's generator, so the fixed seed and the order of the loops settle which texts are tried.
// StoredTexts lays out one buffer that four readers walk in step, one without decode and three
// with it, so each entry is compared at the same place.
std::string RandomText(std::mt19937& random, size_t length, bool mostlyAscii) {
  std::string text(length, '\0');
  for (char& c : text) {
    const bool ascii = mostlyAscii ? random() % 5 != 0 : random() % 4 == 0;
    // Gives 0x20 to 0x7E or 0x80 to 0xFF. The high bytes ignore pairing, so malformed sequences
    // turn up as well as valid characters.
    c = static_cast<char>(ascii ? 0x20 + random() % 0x5F : 0x80 + random() % 0x80);
  }
  return text;
}

TEST(LocaleTextDecoder, GivesWhatTheConversionGivesForEveryGameCodePage) {
  std::mt19937 random(777);
  for (const char* locale : {"jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936", "ENU_USA.1252"}) {
    const LocaleTextDecoder decoder = TextDecoderOfLocale(locale);
    ASSERT_NE(decoder.decode, nullptr) << locale;
    // Short texts, texts past the decoder's stack buffer, pure ASCII and empty.
    for (size_t length : {0, 1, 2, 7, 8, 9, 31, 255, 256, 257, 1000}) {
      for (bool mostlyAscii : {true, false}) {
        const std::string text = RandomText(random, length, mostlyAscii);
        ASSERT_EQ(decoder.decode(decoder.context, text.data(), text.size()), ConvertLocaleToUtf8(locale, text))
            << locale << " " << length;
      }
      const std::string ascii(length, 'a');
      // Compared with the text itself, so a mistake shared by the decoder and the conversion would
      // still show.
      ASSERT_EQ(decoder.decode(decoder.context, ascii.data(), ascii.size()), ascii) << locale;
    }
    // A lead byte at the very end of a text.
    const std::string cut = "abc\x82";
    // 0x82 starts a pair in 932 but is a whole character in 1252.
    EXPECT_EQ(decoder.decode(decoder.context, cut.data(), cut.size()), ConvertLocaleToUtf8(locale, cut)) << locale;
  }
}

TEST(LocaleTextDecoder, LeavesOtherCodePagesToTheConversion) {
  EXPECT_EQ(TextDecoderOfLocale("x.65001").decode, nullptr);
  EXPECT_EQ(TextDecoderOfLocale("x.437").decode, nullptr);
}

// Stored texts: int32 length with the NUL, the bytes, the NUL.
std::vector<uint8_t> StoredTexts(const std::vector<std::string>& texts) {
  std::vector<uint8_t> bytes;
  for (const std::string& t : texts) {
    const uint32_t n = static_cast<uint32_t>(t.size() + 1);
    // Lowest byte first: the text of 300 bytes has n = 301 and is stored as 2D 01 00 00.
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(n >> (8 * k)));
    bytes.insert(bytes.end(), t.begin(), t.end());
    bytes.push_back(0);
  }
  return bytes;
}

TEST(LocaleTextDecoder, TheReaderReadsTheSameTextsWithItAsThroughItsConverter) {
  const char* const locale = "jpn_jpn.932";
  // The explicit length of 10 keeps the NUL inside the text and "res" after it. The literal is
  // split before "0.png" because the hex escape would otherwise take in the 0.
  const std::vector<std::string> texts = {
      "", "plain", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", std::string("\x82\xA0 cut\0rest", 10),
      "CharaChip/\x95\xE0\x8D\x73" "0.png", std::string(300, '\x82'), "\xFF\xFE odd bytes", "end\x82"};
  const std::vector<uint8_t> bytes = StoredTexts(texts);
  const LocaleTextDecoder decoder = TextDecoderOfLocale(locale);
  ASSERT_NE(decoder.decode, nullptr);
  for (bool asciiKept : {true, false}) {
    auto makeReader = [&](bool direct) {
      RecordReader r(bytes.data(), bytes.size(), 0, false);
      r.convert = [](const std::string& text) { return ConvertLocaleToUtf8("jpn_jpn.932", text); };
      r.asciiKept = asciiKept;
      if (direct) {
        // convert stays set here too, so decode and its context are the only difference from the
        // first reader.
        r.decode = decoder.decode;
        r.decodeContext = decoder.context;
      }
      return r;
    };
    RecordReader viaConvert = makeReader(false), viaString = makeReader(true), viaSlot = makeReader(true),
                 viaList = makeReader(true);
    std::vector<std::string> list;
    for (size_t i = 0; i < texts.size(); ++i) {
      // Starts with old content so that a read which appended instead of replacing would fail.
      std::string expected, read = "old text longer than a short string";
      ASSERT_TRUE(viaConvert.String(expected));
      ASSERT_TRUE(viaString.String(read));
      EXPECT_EQ(read, expected) << i;
      alignas(std::string) unsigned char slot[sizeof(std::string)];
      ASSERT_TRUE(viaSlot.StringAt(slot));
      auto* made = reinterpret_cast<std::string*>(slot);
      EXPECT_EQ(*made, expected) << i;
      // The slot is plain bytes, so the string made in it must be destroyed by hand.
      made->~basic_string();
      ASSERT_TRUE(viaList.AppendString(list));
      EXPECT_EQ(list.back(), expected) << i;
    }
    EXPECT_EQ(viaString.pos, bytes.size());
  }
}

}  // namespace
