// The version-8 DX archive format: the constants and records that the reader
// and the builder's writer share. Only layout facts live here; each side has
// its own code for producing and consuming them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t ARCHIVE_SIGNATURE = 0x5844;      // "DX"
constexpr uint16_t ARCHIVE_VERSION = 8;
constexpr size_t ARCHIVE_HEADER_SIZE = 64;
constexpr size_t ARCHIVE_FILE_ENTRY_SIZE = 72;
constexpr size_t ARCHIVE_DIR_ENTRY_SIZE = 32;
constexpr size_t ARCHIVE_KEY_SIZE = 7;

constexpr uint32_t ARCHIVE_FLAG_NO_CIPHER = 0x1;
constexpr uint32_t ARCHIVE_FLAG_RAW_HEADER = 0x2;
constexpr uint64_t ARCHIVE_ATTR_DIRECTORY = 0x10;
constexpr uint64_t ARCHIVE_NO_STAGE = ~0ull;        // size field of an absent stage
constexpr uint64_t ARCHIVE_NO_PARENT = ~0ull;       // parent field of the root
constexpr uint8_t ARCHIVE_SPAN_WHOLE = 255;         // Huffman span: code everything

constexpr size_t ARCHIVE_KEY_TEXT_MAX = 63;
constexpr size_t ARCHIVE_FILE_KEY_TEXT_MAX = 2040;
constexpr const char* ARCHIVE_DEFAULT_KEY_TEXT = "QMTPLNUW";

// Key-format words in the upper half of the flags word, one per archive kind.
constexpr uint32_t ARCHIVE_KEY_FORMAT_KIND10 = 0;
constexpr uint32_t ARCHIVE_KEY_FORMAT_KIND11 = 300;
constexpr uint32_t ARCHIVE_KEY_FORMAT_KIND12 = 314;

// LZ stage: 4-byte decoded size, 4-byte encoded size (header included), escape byte.
constexpr size_t ARCHIVE_LZ_HEADER_SIZE = 9;
constexpr uint32_t ARCHIVE_LZ_MIN_MATCH = 4;
constexpr uint32_t ARCHIVE_LZ_MAX_MATCH = 4 + (31 | (255 << 5));   // 8195
constexpr uint32_t ARCHIVE_LZ_MAX_DISTANCE = 1u << 24;
// The most output one token can make per input byte (escape, code, long length,
// one distance byte: four bytes for ARCHIVE_LZ_MAX_MATCH).
constexpr uint64_t ARCHIVE_LZ_MAX_RATIO = 2049;

// Huffman stage: 256 leaves, joined nodes 256..510, 510 the root.
constexpr int ARCHIVE_HUFFMAN_LEAVES = 256;
constexpr int ARCHIVE_HUFFMAN_NODES = 511;
constexpr int ARCHIVE_HUFFMAN_ROOT = 510;

struct ArchiveHeader {
  uint16_t signature = 0;
  uint16_t version = 0;
  uint32_t headBlockSize = 0;       // decoded header block
  uint64_t dataOffset = 0;          // data area, from the start of the file
  uint64_t headBlockOffset = 0;     // header block, from the start of the file
  uint64_t fileTableOffset = 0;     // from the start of the decoded header block
  uint64_t dirTableOffset = 0;      // from the start of the decoded header block
  uint32_t codePage = 0;
  uint32_t flags = 0;
  uint8_t huffmanSpanKiB = 0;
  uint8_t reserved[15] = {};
};

struct ArchiveFileEntry {
  uint64_t nameOffset = 0;
  uint64_t attributes = 0;
  uint64_t creationTime = 0;
  uint64_t accessTime = 0;
  uint64_t writeTime = 0;
  uint64_t dataOffset = 0;          // for a directory: its ArchiveDirEntry offset
  uint64_t size = 0;
  uint64_t lzSize = ARCHIVE_NO_STAGE;
  uint64_t huffmanSize = ARCHIVE_NO_STAGE;
};

struct ArchiveDirEntry {
  uint64_t fileEntryOffset = 0;
  uint64_t parentDirOffset = ARCHIVE_NO_PARENT;
  uint64_t entryCount = 0;
  uint64_t firstFileEntryOffset = 0;
};

struct ArchiveKey {
  uint8_t bytes[ARCHIVE_KEY_SIZE] = {};
};

// Code pages an archive may name; any other value is read as 932.
bool IsArchiveCodePage(uint32_t codePage);
// Bytes per code unit of a code page: 1, 2 or 4; -1 when unknown.
int GetCodeUnitSize(uint32_t codePage);
