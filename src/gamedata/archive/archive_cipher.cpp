/*
 * Derives a 7-byte key from a text through two CRC-32 values and applies it to byte runs as a
 * repeating XOR. The cipher depends only on the key and the stream position, so a run can be
 * processed in separate pieces. The CRC table is the only state kept between calls.
 */
#include "gamedata/archive/archive_cipher.h"

#include <cstring>
#include <string>

namespace {

struct Crc32Table {
  uint32_t entries[256];
  Crc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[i] = c;
    }
  }
};

const Crc32Table& CrcTable() {
  static const Crc32Table table;  // built on first use
  return table;
}

}  // namespace

uint32_t ComputeCrc32(const void* bytes, size_t length) {
  const uint32_t* t = CrcTable().entries;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void MakeArchiveKey(const char* keyText, size_t length, ArchiveKey* key) {
  std::string text(keyText ? keyText : "", keyText ? length : 0);
  if (text.size() < 4) text += ARCHIVE_DEFAULT_KEY_TEXT;
  std::string even, odd;
  // Splits the text by byte position: "abcde" gives "ace" and "bd", each hashed on its own.
  for (size_t i = 0; i < text.size(); ++i) (i % 2 == 0 ? even : odd).push_back(text[i]);
  uint32_t a = ComputeCrc32(even.data(), even.size());
  uint32_t b = ComputeCrc32(odd.data(), odd.size());
  for (int i = 0; i < 4; ++i) key->bytes[i] = static_cast<uint8_t>(a >> (8 * i));
  // The top byte of the second CRC is dropped, as 4 + 3 bytes fill the key.
  for (int i = 0; i < 3; ++i) key->bytes[4 + i] = static_cast<uint8_t>(b >> (8 * i));
}

void XorWithArchiveKey(void* buffer, uint64_t length, uint64_t position, const ArchiveKey& key) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  const unsigned phase = static_cast<unsigned>(position % ARCHIVE_KEY_SIZE);
  // 56 bytes are eight whole key periods: seven 64-bit words cover them.
  uint8_t pattern[56];
  // Position 10 gives phase 3, so the first byte meets key byte 3.
  for (unsigned i = 0; i < 56; ++i) pattern[i] = key.bytes[(phase + i) % ARCHIVE_KEY_SIZE];
  uint64_t words[7];
  std::memcpy(words, pattern, sizeof(words));
  uint64_t i = 0;
  for (; i + 56 <= length; i += 56) {
    for (int w = 0; w < 7; ++w) {
      uint64_t v;
      // Copying through memcpy allows a buffer of any alignment.
      std::memcpy(&v, p + i + 8 * w, 8);
      v ^= words[w];
      std::memcpy(p + i + 8 * w, &v, 8);
    }
  }
  // Whole blocks leave the phase unchanged, so the tail of up to 55 bytes restarts at pattern byte
  // 0.
  for (unsigned j = 0; i < length; ++i, ++j) p[i] ^= pattern[j];
}

bool IsArchiveCodePage(uint32_t codePage) {
  switch (codePage) {
    case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252:
    case 32764: case 32766: case 32767: case 65001:
      return true;
    default:
      return false;
  }
}

int GetCodeUnitSize(uint32_t codePage) {
  switch (codePage) {
    case 932: case 936: case 949: case 950: case 1252: case 32764: case 32765: case 65001:
      return 1;
    case 1200: case 1201:
      return 2;
    case 32766: case 32767:
      return 4;
    default:
      return -1;
  }
}
