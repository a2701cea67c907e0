// The UTF-8 reader: well-formed forms, every kind of bad input, the end of the
// buffer, and an exhaustive check against an independent model of the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/utf8.h"

namespace {

constexpr char32_t R = utf8::UTF8_REPLACEMENT_CHAR;

struct Step {
  char32_t cp;
  int length;
  bool valid = true;
};
Step Bad(int length) { return {R, length, false}; }

// Decodes a copy of `bytes` in a buffer of exactly its size, so that the
// sanitizer build catches any read past the end.
std::vector<Step> DecodeAll(const std::string& bytes) {
  auto buffer = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  std::vector<Step> steps;
  const uint8_t* p = buffer.get();
  const uint8_t* end = p + bytes.size();
  while (p < end) {
    const utf8::Decoded d = utf8::Decode(p, end);
    steps.push_back({d.cp, d.length, d.valid});
    if (d.length < 1 || d.length > end - p) break;
    p += d.length;
  }
  return steps;
}

std::string Show(const std::vector<Step>& steps) {
  std::string s;
  char buf[40];
  for (const Step& st : steps) {
    std::snprintf(buf, sizeof buf, "[U+%04X %d%s] ", unsigned(st.cp), st.length, st.valid ? "" : " bad");
    s += buf;
  }
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Well-formed, at the edges of each length.
      {"ascii", "A", {{'A', 1}}},
      {"nul", std::string("\0", 1), {{0, 1}}},
      {"last ascii", "\x7F", {{0x7F, 1}}},
      {"first two-byte", "\xC2\x80", {{0x80, 2}}},
      {"last two-byte", "\xDF\xBF", {{0x7FF, 2}}},
      {"first three-byte", "\xE0\xA0\x80", {{0x800, 3}}},
      {"hiragana", "\xE3\x81\x82", {{0x3042, 3}}},
      {"below the surrogates", "\xED\x9F\xBF", {{0xD7FF, 3}}},
      {"above the surrogates", "\xEE\x80\x80", {{0xE000, 3}}},
      {"a real U+FFFD", "\xEF\xBF\xBD", {{0xFFFD, 3}}},
      {"last three-byte", "\xEF\xBF\xBF", {{0xFFFF, 3}}},
      {"first four-byte", "\xF0\x90\x80\x80", {{0x10000, 4}}},
      {"emoji", "\xF0\x9F\x98\x80", {{0x1F600, 4}}},
      {"last code point", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"mixed", "A\xE3\x81\x82Z", {{'A', 1}, {0x3042, 3}, {'Z', 1}}},
      // Bytes that start no character.
      {"stray continuation", "\x80", {Bad(1)}},
      {"stray last continuation", "\xBF", {Bad(1)}},
      {"continuations in a row", "\x80\x80", {Bad(1), Bad(1)}},
      {"0xFE 0xFF", "\xFE\xFF", {Bad(1), Bad(1)}},
      {"five-byte form", "\xF8\x88\x80\x80\x80", {Bad(1), Bad(1), Bad(1), Bad(1), Bad(1)}},
      {"six-byte form", "\xFC\x84\x80\x80\x80\x80", {Bad(1), Bad(1), Bad(1), Bad(1), Bad(1), Bad(1)}},
      {"lead above U+10FFFF", "\xF5\x80\x80\x80", {Bad(1), Bad(1), Bad(1), Bad(1)}},
      // Overlong forms: caught at the lead or the second byte, one U+FFFD a byte.
      {"overlong slash", "\xC0\xAF", {Bad(1), Bad(1)}},
      {"overlong two-byte", "\xC1\xBF", {Bad(1), Bad(1)}},
      {"overlong three-byte", "\xE0\x80\xAF", {Bad(1), Bad(1), Bad(1)}},
      {"overlong three-byte, high", "\xE0\x9F\xBF", {Bad(1), Bad(1), Bad(1)}},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", {Bad(1), Bad(1), Bad(1), Bad(1)}},
      // Surrogates and values above U+10FFFF.
      {"first surrogate", "\xED\xA0\x80", {Bad(1), Bad(1), Bad(1)}},
      {"last surrogate", "\xED\xBF\xBF", {Bad(1), Bad(1), Bad(1)}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {Bad(1), Bad(1), Bad(1), Bad(1)}},
      // A sequence broken off by a byte that is no continuation: the valid part
      // is one U+FFFD and the breaking byte starts anew.
      {"bad second byte", "\xE3\x41", {Bad(1), {'A', 1}}},
      {"bad third byte", "\xE3\x81\x41", {Bad(2), {'A', 1}}},
      {"bad fourth byte", "\xF0\x9F\x98\x41", {Bad(3), {'A', 1}}},
      {"a lead in the middle", "\xC3\xC3\xA9", {Bad(1), {0xE9, 2}}},
      {"a lead breaks a four-byte form", "\xF0\x9F\xE3\x81\x82", {Bad(2), {0x3042, 3}}},
      // A sequence cut by the end of the buffer.
      {"two-byte cut", "\xC3", {Bad(1)}},
      {"three-byte cut after one", "\xE3", {Bad(1)}},
      {"three-byte cut after two", "\xE3\x81", {Bad(2)}},
      {"four-byte cut after three", "\xF0\x9F\x98", {Bad(3)}},
      {"cut after text", "a\xF0\x9F", {{'a', 1}, Bad(2)}},
      {"cut with a narrowed second byte", "\xF4", {Bad(1)}},
  };
  return cases;
}

TEST(Utf8Decode, EveryCaseDecodesStepByStep) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Step> got = DecodeAll(c.bytes);
    EXPECT_EQ(Show(got), Show(c.steps));
  }
}

TEST(Utf8Decode, ConversionsAndTheWellFormedTestFollowTheSameSteps) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::u32string cps;
    std::u16string units;
    bool allValid = true;
    for (const Step& st : c.steps) {
      cps.push_back(st.cp);
      allValid = allValid && st.valid;
      if (st.cp < 0x10000) {
        units.push_back(char16_t(st.cp));
      } else {
        units.push_back(char16_t(0xD800 + ((st.cp - 0x10000) >> 10)));
        units.push_back(char16_t(0xDC00 + ((st.cp - 0x10000) & 0x3FF)));
      }
    }
    EXPECT_EQ(utf8::ToUtf32(c.bytes), cps);
    EXPECT_EQ(utf8::ToUtf16(c.bytes), units);
    EXPECT_EQ(utf8::IsWellFormed(c.bytes), allValid);
  }
  EXPECT_TRUE(utf8::IsWellFormed(""));
  EXPECT_EQ(utf8::ToUtf16(""), u"");
}

TEST(Utf8Decode, LeadByteLengthLooksAtTheLeadOnly) {
  for (int b = 0; b < 256; ++b) {
    int want = -1;
    if (b < 0x80) want = 1;
    else if (b >= 0xC0 && b <= 0xDF) want = 2;
    else if (b >= 0xE0 && b <= 0xEF) want = 3;
    else if (b >= 0xF0 && b <= 0xF7) want = 4;
    else if (b >= 0xF8 && b <= 0xFB) want = 5;
    else if (b >= 0xFC && b <= 0xFD) want = 6;
    EXPECT_EQ(utf8::LeadByteLength(uint8_t(b)), want) << b;
  }
  // A well-formed character is as long as its lead byte says.
  for (const Case& c : Cases()) {
    if (c.steps.size() == 1 && c.steps[0].valid) {
      EXPECT_EQ(utf8::LeadByteLength(uint8_t(c.bytes[0])), c.steps[0].length) << c.name;
    }
  }
}

// ---- an independent model of the rule ---------------------------------------------------------

// Shortest-form encoding of a scalar value.
std::string Encode(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

uint32_t Key(const uint8_t* p, int n) {
  uint32_t k = uint32_t(n) << 24;
  for (int i = 0; i < n; ++i) k |= uint32_t(p[i]) << (8 * (2 - i));
  return k;
}

// Every proper prefix (1 to 3 bytes) of the encoding of a scalar value.
const std::unordered_set<uint32_t>& ProperPrefixes() {
  static const std::unordered_set<uint32_t> set = [] {
    std::unordered_set<uint32_t> s;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const std::string e = Encode(cp);
      for (size_t n = 1; n < e.size(); ++n) s.insert(Key(reinterpret_cast<const uint8_t*>(e.data()), int(n)));
    }
    return s;
  }();
  return set;
}

// What the rule says for the bytes [p, p + n): a well-formed character when the
// bit patterns give a scalar value whose shortest encoding is those very bytes,
// else U+FFFD over the longest proper prefix of a well-formed character (at
// least one byte).
Step Model(const uint8_t* p, int n) {
  const int length = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
  if (length > 0 && length <= n) {
    char32_t cp = length == 1 ? p[0] : p[0] & (0x7F >> length);
    bool continuations = true;
    for (int i = 1; i < length; ++i) {
      continuations = continuations && (p[i] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    const bool scalar = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (continuations && scalar && Encode(cp) == std::string(reinterpret_cast<const char*>(p), size_t(length)))
      return {cp, length};
  }
  int longest = 1;
  for (int k = 1; k <= std::min(n, 3); ++k)
    if (ProperPrefixes().count(Key(p, k))) longest = k;
  return Bad(longest);
}

TEST(Utf8Decode, AgreesWithTheModelOnEveryThreeByteBuffer) {
  uint8_t b[3];
  int failures = 0;
  for (int n = 1; n <= 3; ++n) {
    const int count = 1 << (8 * n);
    for (int v = 0; v < count && failures < 10; ++v) {
      for (int i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
      const utf8::Decoded d = utf8::Decode(b, b + n);
      const Step want = Model(b, n);
      if (d.cp != want.cp || d.length != want.length || d.valid != want.valid) {
        ++failures;
        ADD_FAILURE() << "bytes " << std::hex << v << " length " << n << ": got " << Show({{d.cp, d.length, d.valid}})
                      << "want " << Show({want});
      }
    }
  }
}

TEST(Utf8Decode, AgreesWithTheModelOnFourByteBuffersAtTheBoundaries) {
  const uint8_t edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE3, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int lead = 0xC0; lead <= 0xFF; ++lead)
    for (uint8_t b1 : edges)
      for (uint8_t b2 : edges)
        for (uint8_t b3 : edges) {
          const uint8_t b[4] = {uint8_t(lead), b1, b2, b3};
          const utf8::Decoded d = utf8::Decode(b, b + 4);
          const Step want = Model(b, 4);
          ASSERT_EQ(Show({{d.cp, d.length, d.valid}}), Show({want}))
              << std::hex << lead << " " << int(b1) << " " << int(b2) << " " << int(b3);
        }
}

}  // namespace
