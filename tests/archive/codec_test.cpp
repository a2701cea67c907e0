// Known values of the cipher and hand-assembled streams for both decoders,
// built from the format's tables rather than by the builder's encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive_encoders.h"
#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_codec.h"
#include "archive_test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<uint8_t> KeyBytes(const std::string& text) {
  ArchiveKey key;
  MakeArchiveKey(text.data(), text.size(), &key);
  return Bytes(key.bytes, key.bytes + 7);
}

TEST(ArchiveCipher, KnownValues) {
  EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(ComputeCrc32("", 0), 0u);
  EXPECT_EQ(KeyBytes("QMTPLNUW"), (Bytes{0xC5, 0x94, 0x8D, 0x7E, 0x90, 0xD7, 0x73}));
  EXPECT_EQ(KeyBytes("Hello, archive!"), (Bytes{0x8A, 0x8E, 0xD1, 0x59, 0x3E, 0x11, 0x09}));
  // Four bytes are used as they are; three get the default key text appended.
  EXPECT_EQ(KeyBytes("abcd"), (Bytes{0xFB, 0x78, 0x84, 0xE9, 0x9B, 0xBE, 0xCD}));
  EXPECT_EQ(KeyBytes("abc"), (Bytes{0x4D, 0x78, 0xCF, 0x32, 0xE9, 0x98, 0x19}));
  EXPECT_EQ(KeyBytes("abc"), KeyBytes("abcQMTPLNUW"));
  EXPECT_EQ(KeyBytes(""), KeyBytes("QMTPLNUW"));
}

TEST(ArchiveCipher, XorFollowsStreamPosition) {
  ArchiveKey key;
  MakeArchiveKey("stream", 6, &key);
  Bytes data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  for (uint64_t position : {0ull, 1ull, 6ull, 7ull, 123456789ull}) {
    Bytes x = data;
    XorWithArchiveKey(x.data(), x.size(), position, key);
    for (size_t i = 0; i < x.size(); ++i)
      ASSERT_EQ(x[i], data[i] ^ key.bytes[(position + i) % 7]) << "position " << position << " byte " << i;
    // A run split in two pieces gives the same bytes as one run.
    Bytes y = data;
    XorWithArchiveKey(y.data(), 100, position, key);
    XorWithArchiveKey(y.data() + 100, 200, position + 100, key);
    EXPECT_EQ(x, y);
  }
}

// ---- LZ ------------------------------------------------------------------------

Bytes LzStream(uint32_t decoded, uint8_t escape, const Bytes& body) {
  Bytes s(9);
  uint32_t encoded = uint32_t(body.size() + 9);
  for (int i = 0; i < 4; ++i) {
    s[size_t(i)] = uint8_t(decoded >> (8 * i));
    s[size_t(4 + i)] = uint8_t(encoded >> (8 * i));
  }
  s[8] = escape;
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

Bytes DecodeLzAll(const Bytes& stream) {
  int64_t size = DecodeLz(stream.data(), stream.size(), nullptr, 0);
  if (size < 0) return Bytes{0xEE, 0xEE};   // marks "refused"
  Bytes out(static_cast<size_t>(size));
  if (DecodeLz(stream.data(), stream.size(), out.data(), out.size()) != size) return Bytes{0xEE, 0xEE};
  return out;
}

using archive_test::Text;

TEST(ArchiveLz, HandAssembledStreams) {
  // Escape 0x00: code 40 = length 5+4, width 0; above the escape, so stored as 41.
  EXPECT_EQ(DecodeLzAll(LzStream(14, 0x00, {'a', 'b', 'c', 0x00, 41, 2, 'X', 0x00, 0x00})),
            Text(std::string("abcabcabcabcX") + '\0'));
  // Escape 0x80: a code below the escape is stored unchanged (40 -> length 9).
  EXPECT_EQ(DecodeLzAll(LzStream(10, 0x80, {'x', 0x80, 40, 0})), Text("xxxxxxxxxx"));
  // Long length: low five bits 31, extra byte 2 -> 31 | 2 << 5 = 95, + 4 = 99.
  // Code (31 << 3) | 4 = 252, above escape 0x80, stored as 253.
  EXPECT_EQ(DecodeLzAll(LzStream(100, 0x80, {'q', 0x80, 253, 2, 0})), Text(std::string(100, 'q')));
  // Width 1: two distance bytes, least significant first (value 299, distance 300).
  Bytes prefix(300);
  for (size_t i = 0; i < 300; ++i) prefix[i] = uint8_t(i % 250);
  Bytes body = prefix;
  body.insert(body.end(), {0xFF, uint8_t((2 << 3) | 1), 0x2B, 0x01});
  Bytes want = prefix;
  want.insert(want.end(), prefix.begin(), prefix.begin() + 6);
  EXPECT_EQ(DecodeLzAll(LzStream(306, 0xFF, body)), want);
  // Width 2 takes three distance bytes: value 2 -> distance 3.
  EXPECT_EQ(DecodeLzAll(LzStream(7, 0x00, {'1', '2', '3', 0x00, 1 + 2, 2, 0, 0})), Text("1231231"));
  // Width 3 carries no distance bytes and repeats the last byte.
  EXPECT_EQ(DecodeLzAll(LzStream(6, 0x00, {'z', 'y', 0x00, 1 + 3})), Text("zyyyyy"));
  // The escape byte as data is stored twice.
  EXPECT_EQ(DecodeLzAll(LzStream(3, 0x41, {0x41, 0x41, 'B', 0x41, 0x41})), Text("ABA"));
}

TEST(ArchiveLz, DamagedStreamsAreRefused) {
  const Bytes refused{0xEE, 0xEE};
  struct Case {
    const char* what;
    Bytes stream;
  } cases[] = {
      {"distance before the start", LzStream(6, 0x00, {'a', 0x00, 1 + 0, 1})},
      {"width 3 with no output yet", LzStream(4, 0x00, {0x00, 3})},
      {"copy longer than the decoded size", LzStream(5, 0x00, {'a', 0x00, 33, 0})},
      {"plain bytes beyond the decoded size", LzStream(2, 0x00, {'a', 'b', 'c'})},
      {"output short of the decoded size", LzStream(5, 0x00, {'a', 'b'})},
      {"stream ends after the escape", LzStream(2, 0x00, {'a', 0x00})},
      {"stream ends inside the distance", LzStream(9, 0x00, {'a', 'b', 0x00, 1 + 2, 1})},
      {"stream ends before the long length", LzStream(99, 0x80, {'a', 0x80, 253})},
      {"decoded size beyond what the stream can make", LzStream(0xFFFFFFFFu, 0x00, {'a', 0x00, 253, 255, 0})},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeLzAll(c.stream), refused) << c.what;
  // Encoded size larger than the bytes given, and a header cut short.
  Bytes s = LzStream(1, 0x00, {'a'});
  s[4] = 200;
  EXPECT_EQ(DecodeLz(s.data(), s.size(), nullptr, 0), -1);
  EXPECT_EQ(DecodeLz(s.data(), 8, nullptr, 0), -1);
  // A capacity below the decoded size is refused before anything is written.
  Bytes ok = LzStream(3, 0x00, {'a', 'b', 'c'});
  uint8_t small[2];
  EXPECT_EQ(DecodeLz(ok.data(), ok.size(), small, sizeof(small)), -1);
}

// ---- Huffman ---------------------------------------------------------------------

// Assembles a Huffman stream: header fields most significant bit first, then
// the code bits given as a string of '0' and '1' in reading order. Weights are
// given as (sign, value) steps; bytes past the list repeat the last weight.
using WeightSteps = std::vector<std::pair<int, unsigned>>;

Bytes HuffmanStreamSteps(uint64_t decoded, const WeightSteps& steps, const std::string& code) {
  std::vector<int> bits;
  auto put = [&](uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back(int((v >> i) & 1));
  };
  int l1 = 1;
  while (l1 < 64 && (decoded >> l1)) ++l1;
  put(uint64_t(l1 - 1), 6);
  put(decoded, l1);
  put(0, 6);   // encoded size: one bit, not used by the reader
  put(1, 1);
  for (int i = 0; i < 256; ++i) {
    auto [sign, m] = size_t(i) < steps.size() ? steps[size_t(i)] : std::pair<int, unsigned>(0, 0u);
    int k = 0;
    while (m >= (1u << (2 * k + 2))) ++k;
    put(uint64_t(k), 3);
    put(uint64_t(sign), 1);
    put(m, 2 * k + 2);
  }
  while (bits.size() % 8) bits.push_back(0);
  Bytes out(bits.size() / 8);
  for (size_t i = 0; i < bits.size(); ++i) out[i / 8] |= uint8_t(bits[i] << (7 - i % 8));
  Bytes codeBytes((code.size() + 7) / 8);
  for (size_t i = 0; i < code.size(); ++i)
    if (code[i] == '1') codeBytes[i / 8] |= uint8_t(1 << (i % 8));
  out.insert(out.end(), codeBytes.begin(), codeBytes.end());
  return out;
}

Bytes HuffmanStream(uint64_t decoded, const std::map<int, uint16_t>& weights, const std::string& code) {
  WeightSteps steps;
  int prev = 0;
  for (int i = 0; i < 256; ++i) {
    auto it = weights.find(i);
    int w = it == weights.end() ? 0 : it->second;
    int delta = i == 0 ? w : w - prev;
    steps.emplace_back(delta < 0 ? 1 : 0, unsigned(delta < 0 ? -delta : delta));
    prev = w;
  }
  return HuffmanStreamSteps(decoded, steps, code);
}

Bytes DecodeHuffmanAll(const Bytes& stream) {
  int64_t size = DecodeHuffman(stream.data(), stream.size(), nullptr, 0);
  if (size < 0) return Bytes{0xEE, 0xEE};
  Bytes out(static_cast<size_t>(size));
  if (DecodeHuffman(stream.data(), stream.size(), out.data(), out.size()) != size) return Bytes{0xEE, 0xEE};
  return out;
}

std::string EqualWeightCode(uint8_t b) {
  // With all weights equal the tree is balanced and byte b's code is its bits
  // from the most significant down (the lower half of the numbers joins first).
  std::string s;
  for (int i = 7; i >= 0; --i) s += ((b >> i) & 1) ? '1' : '0';
  return s;
}

TEST(ArchiveHuffman, HandAssembledStreams) {
  std::map<int, uint16_t> equal;
  for (int i = 0; i < 256; ++i) equal[i] = 1;
  EXPECT_EQ(DecodeHuffmanAll(HuffmanStream(3, equal, EqualWeightCode(0x01) + EqualWeightCode(0x80) +
                                                         EqualWeightCode(0xF0))),
            (Bytes{0x01, 0x80, 0xF0}));

  // A=5, B=3, C=3, all else 0. The 253 empty leaves join first into a subtree
  // of weight 0; it joins B (the lower number of the two 3s); C joins that
  // node (the leaf wins the tie with the joined node); A joins the rest.
  // Codes: A "0", C "10", B "111", byte 0x00 "110" followed by its path
  // inside the empty subtree.
  std::map<int, uint16_t> skewed{{'A', 5}, {'B', 3}, {'C', 3}};
  EXPECT_EQ(DecodeHuffmanAll(HuffmanStream(6, skewed, "0" "111" "10" "0" "0" "111")), Text("ABCAAB"));

  // A falling weight (sign bit): 7 then 1. The empty leaves join into a
  // subtree that joins byte 1; that node (weight 1) joins byte 0 as child 0.
  std::map<int, uint16_t> falling{{0, 7}, {1, 1}};
  EXPECT_EQ(DecodeHuffmanAll(HuffmanStream(3, falling, "1" "01" "1")), (Bytes{0, 1, 0}));

  // Weights are 16-bit: 0 then "minus 1" is 65535 for byte 1 and all after it,
  // so byte 0 is the lightest and the tree is balanced again.
  EXPECT_EQ(DecodeHuffmanAll(HuffmanStreamSteps(3, {{0, 0}, {1, 1}}, "00000001" "00000000" "11111111")),
            (Bytes{1, 0, 255}));
}

TEST(ArchiveHuffman, DamagedStreamsAreRefused) {
  std::map<int, uint16_t> equal;
  for (int i = 0; i < 256; ++i) equal[i] = 1;
  Bytes good = HuffmanStream(2, equal, EqualWeightCode(1) + EqualWeightCode(2));
  EXPECT_EQ(DecodeHuffmanAll(good), (Bytes{1, 2}));
  // Codes cut short.
  Bytes cut(good.begin(), good.end() - 1);
  EXPECT_EQ(DecodeHuffmanAll(cut), (Bytes{0xEE, 0xEE}));
  // Header cut short (inside the weights).
  EXPECT_EQ(DecodeHuffman(good.data(), 20, nullptr, 0), -1);
  // A decoded size beyond one bit per code bit.
  Bytes huge = HuffmanStream(uint64_t(1) << 40, equal, EqualWeightCode(1));
  EXPECT_EQ(DecodeHuffman(huge.data(), huge.size(), nullptr, 0), -1);
  // Capacity below the decoded size.
  uint8_t one[1];
  EXPECT_EQ(DecodeHuffman(good.data(), good.size(), one, 1), -1);
  // Hostile weights make a tree 255 levels deep: decoding stays inside the
  // buffers and reports the short stream.
  std::map<int, uint16_t> deep;
  uint16_t w = 1;
  for (int i = 0; i < 24; ++i) {
    deep[i] = w;
    w = uint16_t(w * 2 > 60000 ? 60000 : w * 2);
  }
  Bytes deepStream = HuffmanStream(1000, deep, std::string(100, '1'));
  EXPECT_EQ(DecodeHuffmanAll(deepStream), (Bytes{0xEE, 0xEE}));
}

// The builder's encoders against the runtime's decoders, over data shapes that
// reach every token kind: long runs, far and near repeats, escape bytes,
// every byte value and a single byte.
TEST(ArchiveCodecs, EncodersRoundTrip) {
  std::mt19937 rng(7);
  std::vector<Bytes> inputs;
  inputs.push_back(Bytes{});
  inputs.push_back(Bytes{42});
  inputs.push_back(Bytes(100000, 0));
  Bytes all(256 * 40);
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i);
  inputs.push_back(all);
  Bytes text;
  const std::string words[] = {"map ", "event ", "picture ", "sound ", "\r\n", "database "};
  while (text.size() < 300000) {
    const std::string& wd = words[rng() % 6];
    text.insert(text.end(), wd.begin(), wd.end());
  }
  inputs.push_back(text);
  Bytes random(200000);
  for (auto& b : random) b = uint8_t(rng());
  inputs.push_back(random);
  Bytes far = random;   // repeat at a distance above 65536 (three distance bytes)
  far.insert(far.end(), random.begin(), random.begin() + 5000);
  inputs.push_back(far);
  for (const auto& in : inputs) {
    Bytes lz = EncodeArchiveLz(in.data(), in.size());
    EXPECT_EQ(DecodeLzAll(lz), in) << "LZ, " << in.size() << " bytes";
    Bytes hf = EncodeArchiveHuffman(in.data(), in.size());
    if (in.empty()) {
      EXPECT_EQ(DecodeHuffman(hf.data(), hf.size(), nullptr, 0), 0);
    } else {
      EXPECT_EQ(DecodeHuffmanAll(hf), in) << "Huffman, " << in.size() << " bytes";
    }
    if (!in.empty()) {
      Bytes both = EncodeArchiveHuffman(lz.data(), lz.size());
      EXPECT_EQ(DecodeLzAll(DecodeHuffmanAll(both)), in);
    }
  }
  // Compression does compress.
  EXPECT_LT(EncodeArchiveLz(text.data(), text.size()).size(), text.size() / 4);
  EXPECT_LT(EncodeArchiveHuffman(text.data(), text.size()).size(), text.size() / 2);
}

}  // namespace
