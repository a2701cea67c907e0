/*
 * Supplies archive key texts from two sources: a scrambled key file searched for by name in a
 * folder, and texts unmasked from byte tables for three archive kinds. The loading functions
 * choose the folder, find the file and read it, and DecodeArchiveKeyFile then unscrambles and
 * checks it. An empty text stands for every failure, so the text alone does not tell a missing
 * file from an invalid one or from a valid one whose key has length zero.
 */
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/game_folder_access.h"

#include <cstring>
#include <vector>

#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_folder.h"
#include "gamedata/archive/archive_format.h"
#include "platform/regular_file.h"

const char* const ARCHIVE_KEY_FILE_BASE_NAMES[ARCHIVE_KEY_FILE_BASE_NAME_COUNT] = {
    "Game", "List", "Data2", "GameFile", "BasicData2"};
const char* const ARCHIVE_KEY_FILE_EXTENSIONS[ARCHIVE_KEY_FILE_EXTENSION_COUNT] = {
    ".vesk", ".data", ".pak", ".bin", ".assets", ".content", ".res", ".resource"};

// Both outputs are written after the last check, so on false they keep the caller's values.
bool DecodeArchiveKeyFile(const uint8_t* bytes, size_t size, std::string* keyText, int* extensionIndex) {
  if (!bytes || size != ARCHIVE_KEY_FILE_SIZE) return false;
  uint32_t state = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  uint8_t body[ARCHIVE_KEY_FILE_SIZE - ARCHIVE_KEY_FILE_SEED_SIZE];
  for (size_t i = 0; i < sizeof(body); ++i) {
    // The state advances before each byte, so the seed itself never serves as a mask, and the
    // unsigned arithmetic must wrap at 32 bits. With seed 0 the first state is 2531011; shifted
    // right by 16 that is 38, so byte 4 of the file is XORed with 38.
    state = state * 214013u + 2531011u;
    body[i] = uint8_t(bytes[ARCHIVE_KEY_FILE_SEED_SIZE + i] ^ ((state >> 16) & 0x7FFF));
  }
  if (std::memcmp(body, ARCHIVE_KEY_FILE_MARK, ARCHIVE_KEY_FILE_MARK_SIZE) != 0) return false;
  if (body[8] != ARCHIVE_KEY_FILE_LAYOUT) return false;
  const uint8_t ext = body[9];
  const uint8_t length = body[10];
  // Indexes 0 to 7 and 255 pass. A value from 8 to 254 would reach past the extension table in
  // LoadArchiveKeyFileFrom.
  if (ext != ARCHIVE_KEY_FILE_NO_EXTENSION && ext >= ARCHIVE_KEY_FILE_EXTENSION_COUNT) return false;
  // With at most 63 bytes the text ends at body byte 73, well before the CRC.
  if (length > ARCHIVE_KEY_TEXT_MAX) return false;
  const uint32_t crc = uint32_t(body[120]) | uint32_t(body[121]) << 8 | uint32_t(body[122]) << 16 |
                       uint32_t(body[123]) << 24;
  if (ComputeCrc32(body, ARCHIVE_KEY_FILE_CRC_AT) != crc) return false;
  keyText->assign(reinterpret_cast<const char*>(body + ARCHIVE_KEY_FILE_KEY_AT), length);
  *extensionIndex = ext == ARCHIVE_KEY_FILE_NO_EXTENSION ? -1 : int(ext);
  return true;
}

std::string LoadArchiveKeyFileFrom(const std::string& folder, std::string* extension) {
  std::string found;
  // Base names form the outer loop, so "Game" with any extension wins over "List". Both loops stop
  // at the first name present, and if that file proves invalid no later candidate is tried.
  for (int b = 0; b < ARCHIVE_KEY_FILE_BASE_NAME_COUNT && found.empty(); ++b) {
    for (int e = 0; e < ARCHIVE_KEY_FILE_EXTENSION_COUNT && found.empty(); ++e) {
      found = FindFolderEntryNoCase(folder, std::string(ARCHIVE_KEY_FILE_BASE_NAMES[b]) + ARCHIVE_KEY_FILE_EXTENSIONS[e]);
    }
  }
  if (found.empty()) return std::string();
  // An empty folder leaves a bare relative name, in step with FindFolderEntryNoCase, which then
  // searches the current folder.
  std::string path = folder.empty() ? std::string() : folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += found;
  // One byte more than a key file holds, so that a longer file is seen. A
  // FIFO or device of that name reads as no key file.
  std::vector<uint8_t> bytes;
  if (!ReadGameFolderFileBytes(path, &bytes, ARCHIVE_KEY_FILE_SIZE + 1)) return std::string();
  std::string key;
  int ext = -1;
  if (!DecodeArchiveKeyFile(bytes.data(), bytes.size(), &key, &ext)) return std::string();
  if (ext >= 0 && extension) *extension = ARCHIVE_KEY_FILE_EXTENSIONS[ext];
  return key;
}

std::string LoadArchiveKeyFile(int mode, const std::string& exeFolder, const std::string& dataFolder,
                               std::string* extension) {
  if (mode == -1) return LoadArchiveKeyFileFrom(exeFolder, extension);
  if (mode == 0) {
    std::string folder = exeFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += dataFolder;
    return LoadArchiveKeyFileFrom(folder, extension);
  }
  return std::string();
}

namespace {

// The kind texts are kept masked so that no file of the program holds them
// whole; the mask is a linear congruential sequence from a per-kind seed.
const uint8_t KIND10_MASKED[] = {0x35, 0x85, 0xF4, 0xED, 0xA0, 0x99, 0xD5, 0x1D, 0x74, 0xCA, 0xC0,
                                 0x52, 0x08, 0x80, 0x5D, 0x3B, 0x2C, 0x17, 0xAF, 0xEA, 0x4B, 0xD2,
                                 0x8B, 0x18, 0x62, 0x26, 0x04, 0xF1, 0xA2, 0x3C, 0xBE, 0xE8, 0x4A};
const uint8_t KIND11_MASKED[] = {0x1E, 0x7C, 0xF1, 0x81, 0x91, 0xC7, 0x7E, 0xC4, 0xC9, 0xD2, 0x08, 0xDB,
                                 0xC9, 0xCA, 0x9B, 0x42, 0x36, 0x45, 0xC9, 0xDD, 0x63, 0x35, 0x4C, 0x25,
                                 0x9E, 0x68, 0x83, 0xDE, 0x54, 0xF7, 0x0A, 0x2B, 0x3D, 0xC4, 0xEA};
const uint8_t KIND12_MASKED[] = {0x0A, 0xA3, 0x5B, 0xB2, 0x20, 0xF4, 0x66, 0x1B, 0xA7, 0x84, 0xDC, 0xF2,
                                 0x39, 0x2D, 0x01, 0xB6, 0x67, 0x3A, 0x77, 0xDA, 0x2B, 0x80, 0x1C, 0x90,
                                 0xC4, 0x5A, 0x10, 0x50, 0x2C, 0x0F, 0x67, 0x97, 0xC1, 0x41};

// XORs each table byte with bits 16 to 23 of the sequence, which advances before each use. A table
// and its seed belong together: another seed changes the whole sequence, while a changed table
// byte alters just its own character.
std::string Unmask(const uint8_t* masked, size_t length, uint32_t seed) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    text[i] = char(masked[i] ^ uint8_t(seed >> 16));
  }
  return text;
}

}  // namespace

std::string GetArchiveKindKeyText(int kind) {
  switch (kind) {
    case 10: return Unmask(KIND10_MASKED, sizeof(KIND10_MASKED), 0x5A17);
    case 11: return Unmask(KIND11_MASKED, sizeof(KIND11_MASKED), 0x1C3B);
    case 12: return Unmask(KIND12_MASKED, sizeof(KIND12_MASKED), 0x7E29);
    default: return std::string();
  }
}

// Kind 10 has the valid word 0, so a caller must test for a negative result, not for zero, to
// detect an unknown kind.
int GetArchiveKindKeyFormat(int kind) {
  switch (kind) {
    case 10: return int(ARCHIVE_KEY_FORMAT_KIND10);
    case 11: return int(ARCHIVE_KEY_FORMAT_KIND11);
    case 12: return int(ARCHIVE_KEY_FORMAT_KIND12);
    default: return -1;
  }
}
