#include "gamedata/archive/archive_codec.h"

#include <algorithm>
#include <cstring>

#include "gamedata/archive/archive_format.h"

namespace {

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- LZ -------------------------------------------------------------------

// Copies `length` bytes from `distance` back; the regions may overlap, in which
// case the last `distance` bytes repeat. Copies in doubling blocks.
inline void CopyMatch(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* from = out - distance;
  if (distance >= length) {
    std::memcpy(out, from, length);
    return;
  }
  // Everything from `from` to the write point repeats with period `distance`,
  // and each step writes at a multiple of the period, so each block can be
  // copied whole from `from`: distance bytes, then twice that, and so on.
  size_t done = 0;
  while (done < length) {
    size_t n = std::min(distance + done, length - done);
    std::memcpy(out + done, from, n);
    done += n;
  }
}

// ---- Huffman --------------------------------------------------------------

class MsbBitReader {
 public:
  MsbBitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  bool Read(int count, uint64_t* value) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      if (bit_ >= length_ * 8) return false;
      v = (v << 1) | ((data_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1);
      ++bit_;
    }
    *value = v;
    return true;
  }
  size_t NextByte() const { return (bit_ + 7) / 8; }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t bit_ = 0;
};

struct HuffmanHeader {
  uint64_t decodedSize = 0;
  uint16_t weights[256] = {};
  size_t codeStart = 0;
};

bool ReadHuffmanHeader(const uint8_t* src, size_t len, HuffmanHeader* h) {
  MsbBitReader r(src, len);
  uint64_t v;
  if (!r.Read(6, &v)) return false;
  if (!r.Read(int(v) + 1, &h->decodedSize)) return false;
  if (!r.Read(6, &v)) return false;
  uint64_t encodedSize;
  if (!r.Read(int(v) + 1, &encodedSize)) return false;   // not needed to decode
  uint16_t prev = 0;
  for (int i = 0; i < 256; ++i) {
    uint64_t k, sign, value;
    if (!r.Read(3, &k) || !r.Read(1, &sign) || !r.Read(int(k) * 2 + 2, &value)) return false;
    uint16_t w;
    if (i == 0) w = uint16_t(value);
    else if (sign) w = uint16_t(prev - uint16_t(value));
    else w = uint16_t(prev + uint16_t(value));
    h->weights[i] = w;
    prev = w;
  }
  h->codeStart = r.NextByte();
  return true;
}

struct HuffmanTree {
  uint16_t child[ARCHIVE_HUFFMAN_NODES][2];
};

// Joins the two lightest parentless nodes 255 times; ties go to the lower node
// number. Joined weights never decrease, so the joined nodes form a queue that
// is already in (weight, number) order and two sorted queues give the same
// choice as scanning every node each time.
void BuildHuffmanTree(const uint16_t* weights, HuffmanTree* tree) {
  uint64_t weight[ARCHIVE_HUFFMAN_NODES];
  uint16_t leaves[256];
  for (int i = 0; i < 256; ++i) {
    weight[i] = weights[i];
    leaves[i] = uint16_t(i);
  }
  std::stable_sort(leaves, leaves + 256, [&](uint16_t a, uint16_t b) { return weight[a] < weight[b]; });
  int leafHead = 0;
  int joinedHead = 256;
  int next = 256;
  auto take = [&]() -> uint16_t {
    bool haveLeaf = leafHead < 256;
    bool haveJoined = joinedHead < next;
    // A leaf's number is always below a joined node's: on equal weights it wins.
    if (haveLeaf && (!haveJoined || weight[leaves[leafHead]] <= weight[joinedHead])) return leaves[leafHead++];
    return uint16_t(joinedHead++);
  };
  for (; next < ARCHIVE_HUFFMAN_NODES; ++next) {
    uint16_t a = take();
    uint16_t b = take();
    tree->child[next][0] = a;
    tree->child[next][1] = b;
    weight[next] = weight[a] + weight[b];
  }
}

constexpr int TABLE_BITS = 12;
constexpr uint32_t TABLE_SIZE = 1u << TABLE_BITS;

// One entry per value of the next TABLE_BITS code bits: the leaf reached and
// its code length, or the node at depth TABLE_BITS to go on from.
struct TableEntry {
  uint16_t node;
  uint8_t length;
};

void BuildTable(const HuffmanTree& tree, TableEntry* table) {
  struct Item { uint16_t node; uint8_t depth; uint32_t code; };
  Item stack[ARCHIVE_HUFFMAN_NODES + 1];
  int top = 0;
  stack[top++] = {uint16_t(ARCHIVE_HUFFMAN_ROOT), 0, 0};
  while (top > 0) {
    Item it = stack[--top];
    if (it.node < 256) {
      for (uint32_t k = it.code; k < TABLE_SIZE; k += 1u << it.depth) table[k] = {it.node, it.depth};
    } else if (it.depth == TABLE_BITS) {
      table[it.code] = {it.node, uint8_t(TABLE_BITS)};
    } else {
      stack[top++] = {tree.child[it.node][0], uint8_t(it.depth + 1), it.code};
      stack[top++] = {tree.child[it.node][1], uint8_t(it.depth + 1), it.code | (1u << it.depth)};
    }
  }
}

// Reads the code stream least significant bit first. Past the end it supplies
// zero bits and counts them, so a stream that runs short is seen afterwards.
class LsbBitReader {
 public:
  LsbBitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  inline void Refill() {
    if (pos_ + 8 <= length_) {
      uint64_t v;
      std::memcpy(&v, data_ + pos_, 8);
      bits_ |= v << count_;
      pos_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      while (count_ <= 56) {
        uint64_t b = pos_ < length_ ? data_[pos_] : 0;
        bits_ |= b << count_;
        ++pos_;
        count_ += 8;
      }
    }
  }
  inline uint32_t Peek(int n) const { return uint32_t(bits_ & ((1ull << n) - 1)); }
  inline void Skip(int n) {
    bits_ >>= n;
    count_ -= n;
  }
  inline int Count() const { return count_; }
  // True when no bit beyond the end of the data was used.
  bool WithinData() const { return pos_ * 8 - count_ <= length_ * 8; }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t pos_ = 0;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// The symbol of a code longer than the table: from the node the table reached
// at depth TABLE_BITS, bit by bit down to a leaf.
inline uint8_t WalkLongCode(const HuffmanTree& tree, unsigned node, LsbBitReader& bits) {
  bits.Skip(TABLE_BITS);
  while (node >= 256) {
    if (bits.Count() == 0) bits.Refill();
    node = tree.child[node][bits.Peek(1)];
    bits.Skip(1);
  }
  return uint8_t(node);
}

}  // namespace

int64_t DecodeLz(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t capacity) {
  if (!src || srcLen < ARCHIVE_LZ_HEADER_SIZE) return -1;
  const uint64_t decoded = Load32(src);
  const uint64_t encoded = Load32(src + 4);
  const uint8_t escape = src[8];
  if (encoded < ARCHIVE_LZ_HEADER_SIZE || encoded > srcLen) return -1;
  if (decoded > (encoded - ARCHIVE_LZ_HEADER_SIZE) * ARCHIVE_LZ_MAX_RATIO) return -1;
  if (!dst) return int64_t(decoded);
  if (decoded > capacity) return -1;

  const uint8_t* in = src + ARCHIVE_LZ_HEADER_SIZE;
  const uint8_t* inEnd = src + encoded;
  uint8_t* out = dst;
  uint8_t* const outEnd = dst + decoded;
  while (in < inEnd) {
    // A run of plain bytes up to the next escape byte.
    const uint8_t* esc = static_cast<const uint8_t*>(std::memchr(in, escape, size_t(inEnd - in)));
    size_t run = size_t((esc ? esc : inEnd) - in);
    if (run > size_t(outEnd - out)) return -1;
    std::memcpy(out, in, run);
    out += run;
    in += run;
    if (!esc) break;
    ++in;                                   // past the escape byte
    if (in >= inEnd) return -1;
    uint8_t c = *in++;
    if (c == escape) {
      if (out >= outEnd) return -1;
      *out++ = escape;
      continue;
    }
    unsigned code = c > escape ? c - 1u : c;
    size_t length = code >> 3;
    if (code & 4) {
      if (in >= inEnd) return -1;
      length |= size_t(*in++) << 5;
    }
    length += ARCHIVE_LZ_MIN_MATCH;
    unsigned width = code & 3;
    size_t value = 0;
    // Width 3 is never written; it carries no distance bytes and reads as distance 1.
    if (width < 3) {
      if (size_t(inEnd - in) < width + 1) return -1;
      for (unsigned i = 0; i <= width; ++i) value |= size_t(in[i]) << (8 * i);
      in += width + 1;
    }
    size_t distance = value + 1;
    if (distance > size_t(out - dst)) return -1;
    if (length > size_t(outEnd - out)) return -1;
    if (distance >= 16 && length <= 32 && outEnd - out >= 32) {
      // Short copies from far enough back: two fixed 16-byte moves (the
      // bytes written past the copy are overwritten by what follows).
      std::memcpy(out, out - distance, 16);
      std::memcpy(out + 16, out + 16 - distance, 16);
    } else {
      CopyMatch(out, distance, length);
    }
    out += length;
  }
  if (out != outEnd) return -1;
  return int64_t(decoded);
}

int64_t DecodeHuffman(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t capacity) {
  if (!src) return -1;
  HuffmanHeader h;
  if (!ReadHuffmanHeader(src, srcLen, &h)) return -1;
  if (h.codeStart > srcLen) return -1;
  const size_t codeLength = srcLen - h.codeStart;
  // Every byte takes at least one code bit.
  if (h.decodedSize > uint64_t(codeLength) * 8) return -1;
  if (!dst) return int64_t(h.decodedSize);
  if (h.decodedSize > capacity) return -1;
  if (h.decodedSize == 0) return 0;

  HuffmanTree tree;
  BuildHuffmanTree(h.weights, &tree);
  TableEntry table[TABLE_SIZE];
  BuildTable(tree, table);

  LsbBitReader bits(src + h.codeStart, codeLength);
  uint8_t* out = dst;
  uint8_t* const end = dst + h.decodedSize;
  // A refill leaves at least 56 bits: four table lookups of 12 bits fit.
  while (end - out >= 4) {
    bits.Refill();
    TableEntry e = table[bits.Peek(TABLE_BITS)];
    if (e.node >= 256) goto walk;
    *out++ = uint8_t(e.node);
    bits.Skip(e.length);
    e = table[bits.Peek(TABLE_BITS)];
    if (e.node >= 256) goto walk;
    *out++ = uint8_t(e.node);
    bits.Skip(e.length);
    e = table[bits.Peek(TABLE_BITS)];
    if (e.node >= 256) goto walk;
    *out++ = uint8_t(e.node);
    bits.Skip(e.length);
    e = table[bits.Peek(TABLE_BITS)];
    if (e.node >= 256) goto walk;
    *out++ = uint8_t(e.node);
    bits.Skip(e.length);
    continue;
  walk:
    *out++ = WalkLongCode(tree, e.node, bits);
  }
  while (out < end) {
    bits.Refill();
    TableEntry e = table[bits.Peek(TABLE_BITS)];
    if (e.node < 256) {
      *out++ = uint8_t(e.node);
      bits.Skip(e.length);
      continue;
    }
    *out++ = WalkLongCode(tree, e.node, bits);
  }
  if (!bits.WithinData()) return -1;
  return int64_t(h.decodedSize);
}
