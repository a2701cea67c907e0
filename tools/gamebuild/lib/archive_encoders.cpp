/*
 * Packs a byte buffer in two independent ways, each returning a complete stream with its own
 * header. The LZ encoder walks the input once and replaces repeats with an escape byte, a code and
 * a distance back, finding them through chains of earlier positions with equal hashes. The Huffman
 * encoder turns byte counts into 16-bit weights and builds a code tree from them. It stores the
 * weights and not the codes, so a reader must rebuild the tree by the same joining rules. LZ fills
 * in its header last, while Huffman works out its sizes before writing.
 */
#include "archive_encoders.h"
#include "little_endian.h"

#include <algorithm>
#include <cstring>

#include "gamedata/archive/archive_format.h"

// ---- LZ -----------------------------------------------------------------------

namespace {

constexpr int HASH_BITS = 17;
// Bounds the search time at each position. A higher limit may find longer matches, but the stream
// format does not depend on it.
constexpr int CHAIN_LIMIT = 24;

// Reads four bytes, so the caller must have that many left. Equal hashes do not prove equal bytes;
// the encoder still compares them.
inline uint32_t HashAt(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - HASH_BITS);
}

}  // namespace

std::vector<uint8_t> EncodeArchiveLz(const uint8_t* data, size_t length) {
  std::vector<uint8_t> out(ARCHIVE_LZ_HEADER_SIZE);
  // The rarest byte makes up at most 1/256 of the input, so doubling it adds no more than length /
  // 256 bytes.
  out.reserve(length + length / 64 + 16);
  // The escape byte is the rarest byte, so that few plain bytes need doubling.
  uint64_t counts[256] = {};
  for (size_t i = 0; i < length; ++i) ++counts[data[i]];
  uint8_t escape = 0;
  // Ties keep the lowest byte value, and empty input leaves 0.
  for (int b = 1; b < 256; ++b)
    if (counts[b] < counts[escape]) escape = uint8_t(b);

  // head holds the newest position for each hash and prev links each position to the next older
  // one; -1 ends a chain.
  std::vector<int64_t> head(size_t(1) << HASH_BITS, -1);
  std::vector<int64_t> prev(length, -1);
  auto insert = [&](size_t pos) {
    if (pos + 4 > length) return;
    uint32_t h = HashAt(data + pos);
    prev[pos] = head[h];
    head[h] = int64_t(pos);
  };

  size_t i = 0;
  while (i < length) {
    size_t bestLength = 0, bestDistance = 0;
    // HashAt reads four bytes, so this check protects it only while ARCHIVE_LZ_MIN_MATCH is at
    // least 4.
    if (i + ARCHIVE_LZ_MIN_MATCH <= length) {
      int64_t candidate = head[HashAt(data + i)];
      const size_t limit = std::min<size_t>(ARCHIVE_LZ_MAX_MATCH, length - i);
      for (int chain = 0; candidate >= 0 && chain < CHAIN_LIMIT; ++chain) {
        const size_t distance = i - size_t(candidate);
        // Positions only get older along a chain, so every later candidate would be too far as
        // well.
        if (distance > ARCHIVE_LZ_MAX_DISTANCE) break;
        const uint8_t* a = data + candidate;
        const uint8_t* b = data + i;
        // A candidate can beat the best match only if it also agrees at this index. The index
        // stays below limit, because a match of full length ends the search.
        if (a[bestLength] == b[bestLength]) {
          // The match may run on into the bytes being coded: a run of one byte matches itself at
          // distance 1, so a reader must copy forwards byte by byte.
          size_t n = 0;
          while (n < limit && a[n] == b[n]) ++n;
          if (n > bestLength) {
            bestLength = n;
            bestDistance = distance;
            if (n == limit) break;
          }
        }
        candidate = prev[size_t(candidate)];
      }
    }
    size_t cost = 0;
    unsigned width = 0;
    if (bestLength >= ARCHIVE_LZ_MIN_MATCH) {
      const size_t value = bestDistance - 1;
      width = value < 0x100 ? 0 : value < 0x10000 ? 1 : 2;
      // Escape, code, an extra length byte when needed, and width + 1 distance bytes. At distance
      // 1000 this is 2 + 0 + 1 + 1 = 4, so a four-byte match would save nothing.
      cost = 2 + (bestLength - ARCHIVE_LZ_MIN_MATCH > 31 ? 1 : 0) + width + 1;
    }
    if (bestLength >= ARCHIVE_LZ_MIN_MATCH && cost < bestLength) {
      const size_t lengthCode = bestLength - ARCHIVE_LZ_MIN_MATCH;
      // Bits 0-1 hold the width, bit 2 marks an extra length byte and bits 3-7 the low length
      // bits. Length code 40 at width 0 gives 8 << 3 | 4 = 68, with 40 >> 5 = 1 in the extra byte.
      unsigned code = unsigned((lengthCode & 31) << 3) | width;
      if (lengthCode > 31) code |= 4;
      out.push_back(escape);
      // Escape followed by escape means a plain byte, so codes from that value on move up by one.
      // Width is at most 2, so the largest code is 254 and still fits a byte.
      out.push_back(uint8_t(code >= escape ? code + 1 : code));
      if (lengthCode > 31) out.push_back(uint8_t(lengthCode >> 5));
      const size_t value = bestDistance - 1;
      for (unsigned k = 0; k <= width; ++k) out.push_back(uint8_t(value >> (8 * k)));
      // Positions inside the match are entered too, so that later matches can start there.
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      insert(i);
      out.push_back(data[i]);
      if (data[i] == escape) out.push_back(escape);
      ++i;
    }
  }
  Put32(out, 0, uint32_t(length));
  Put32(out, 4, uint32_t(out.size()));
  out[8] = escape;
  return out;
}

// ---- Huffman --------------------------------------------------------------------

namespace {

class MsbWriter {
 public:
  explicit MsbWriter(std::vector<uint8_t>* out) : out_(out) {}
  // Writes the highest of the given bits first: 5 in 3 bits, put into an empty buffer, gives 0xA0.
  // Nothing else may append to the vector between calls, since a part-filled byte is continued
  // through back().
  void Put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) out_->push_back(0);
      if ((value >> i) & 1) out_->back() |= uint8_t(0x80 >> used_);
      used_ = (used_ + 1) & 7;
    }
  }

 private:
  std::vector<uint8_t>* out_;
  int used_ = 0;
};

// Zero counts as one bit wide; 255 gives 8 and 256 gives 9. The bound of 64 avoids a shift by the
// full width.
int BitLength(uint64_t v) {
  int n = 1;
  while (n < 64 && (v >> n) != 0) ++n;
  return n;
}

// Joins nodes exactly as the format prescribes: scan every parentless node in
// number order, keeping the lightest and the second lightest (strictly lighter
// replaces), 255 times.
struct EncoderTree {
  uint64_t weight[ARCHIVE_HUFFMAN_NODES];
  int parent[ARCHIVE_HUFFMAN_NODES];
  // Set only for joined nodes, from 256 up; the index of a child is its code bit.
  int child[ARCHIVE_HUFFMAN_NODES][2];
};

// Bytes of weight 0 are joined as well, so all 256 get a code. Among weights 5, 3, 3 the second
// node becomes lightest and the third then replaces the first as second lightest.
void JoinNodes(const uint16_t* weights, EncoderTree* t) {
  for (int i = 0; i < ARCHIVE_HUFFMAN_NODES; ++i) {
    t->weight[i] = i < 256 ? weights[i] : 0;
    t->parent[i] = -1;
  }
  for (int made = 256; made < ARCHIVE_HUFFMAN_NODES; ++made) {
    int lightest = -1, second = -1;
    for (int n = 0; n < made; ++n) {
      if (t->parent[n] != -1) continue;
      if (lightest < 0 || t->weight[n] < t->weight[lightest]) {
        second = lightest;
        lightest = n;
      } else if (second < 0 || t->weight[n] < t->weight[second]) {
        second = n;
      }
    }
    t->child[made][0] = lightest;
    t->child[made][1] = second;
    t->weight[made] = t->weight[lightest] + t->weight[second];
    t->parent[lightest] = made;
    t->parent[second] = made;
  }
}

}  // namespace

std::vector<uint8_t> EncodeArchiveHuffman(const uint8_t* data, size_t length) {
  uint64_t counts[256] = {};
  for (size_t i = 0; i < length; ++i) ++counts[data[i]];
  uint64_t top = *std::max_element(counts, counts + 256);

  uint16_t weights[256];
  uint64_t codes[256];
  int lengths[256];
  // Weights are 16-bit; scale the counts down, and further while some code
  // would be longer than a 64-bit code word holds.
  for (uint64_t ceiling = 65535;; ceiling /= 2) {
    for (int b = 0; b < 256; ++b) {
      uint64_t w = top > ceiling ? counts[b] * ceiling / top : counts[b];
      // Keeps a rare byte heavier than the absent ones, so that it does not tie with them for the
      // longest codes.
      if (counts[b] > 0 && w == 0) w = 1;
      weights[b] = uint16_t(w);
    }
    EncoderTree tree;
    JoinNodes(weights, &tree);
    int deepest = 0;
    for (int b = 0; b < 256; ++b) {
      // Walk up to the root; the code's first bit is the one next to the root.
      uint64_t code = 0;
      int depth = 0;
      for (int n = b; tree.parent[n] != -1; n = tree.parent[n]) {
        uint64_t bit = tree.child[tree.parent[n]][1] == n ? 1 : 0;
        // Bits past 64 are dropped, but depth counts on, so that the check below sees the code is
        // too long.
        if (depth < 64) code = (code << 1) | bit;
        ++depth;
      }
      codes[b] = code;
      lengths[b] = depth;
      deepest = std::max(deepest, depth);
    }
    // Up to 7 bits wait in the accumulator when a code is added, and 7 + 56 = 63 still fits.
    // Halving the ceiling evens out the weights and so shortens the longest codes.
    if (deepest <= 56 || ceiling <= 1) break;
  }

  // Header: decoded size, encoded size (whose own width depends on the total),
  // the weights as differences, then the code stream from the next whole byte.
  uint64_t codeBits = 0;
  // Uses the true counts, not the scaled weights, because every input byte writes its code once.
  for (int b = 0; b < 256; ++b) codeBits += counts[b] * uint64_t(lengths[b]);
  const uint64_t codeBytes = (codeBits + 7) / 8;
  uint64_t weightBits = 0;
  for (int b = 0; b < 256; ++b) {
    int delta = b == 0 ? weights[0] : int(weights[b]) - int(weights[b - 1]);
    unsigned magnitude = unsigned(delta < 0 ? -delta : delta);
    int k = 0;
    while (magnitude >= (1u << (2 * k + 2))) ++k;
    // A difference of -5 needs k = 1: 3 bits for k, 1 for the sign and 4 for the magnitude. This
    // sum must agree with the writing loop below, or the stored total is wrong.
    weightBits += 3 + 1 + 2 * k + 2;
  }
  const int sizeBits = BitLength(length);
  uint64_t total = 0;
  int totalBits = 1;
  // The total includes its own width field, so both are repeated until they agree. Empty input
  // gives 194 bytes with a width of 1, then 195 with a width of 8, which holds.
  for (int round = 0; round < 4; ++round) {
    uint64_t headerBits = 6 + uint64_t(sizeBits) + 6 + uint64_t(totalBits) + weightBits;
    total = (headerBits + 7) / 8 + codeBytes;
    int need = BitLength(total);
    if (need == totalBits) break;
    totalBits = need;
  }

  std::vector<uint8_t> out;
  out.reserve(size_t(total));
  MsbWriter header(&out);
  // Widths run from 1 to 64, so they are stored less one to fit 6 bits.
  header.Put(uint64_t(sizeBits - 1), 6);
  header.Put(length, sizeBits);
  header.Put(uint64_t(totalBits - 1), 6);
  header.Put(total, totalBits);
  for (int b = 0; b < 256; ++b) {
    int delta = b == 0 ? weights[0] : int(weights[b]) - int(weights[b - 1]);
    unsigned magnitude = unsigned(delta < 0 ? -delta : delta);
    int k = 0;
    while (magnitude >= (1u << (2 * k + 2))) ++k;
    header.Put(uint64_t(k), 3);
    header.Put(delta < 0 ? 1 : 0, 1);
    header.Put(magnitude, 2 * k + 2);
  }

  // Code stream, least significant bit first. Each code was gathered from
  // the leaf upwards, so its bit next to the root is already bit 0.
  uint64_t acc = 0;
  int filled = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t s = data[i];
    acc |= codes[s] << filled;   // filled < 8 and codes are at most 56 bits
    filled += lengths[s];
    while (filled >= 8) {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      filled -= 8;
    }
  }
  // The unused high bits of the last byte stay zero; this is the byte that the rounding up in
  // codeBytes counted.
  if (filled > 0) out.push_back(uint8_t(acc));
  return out;
}
