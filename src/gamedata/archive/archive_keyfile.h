// The archive key file and the key texts of the archive kinds.
//
// A key file is 128 bytes:
//   bytes 0-3     seed, little-endian, stored as it is
//   bytes 4-127   the body, XORed with the low bytes of the runtime library's
//                 rand() sequence started from the seed (one value per byte)
// The body, once unscrambled:
//   0-7    validity mark "VESK-KEY"
//   8      layout version, 1
//   9      index of the archive extension in ARCHIVE_KEY_FILE_EXTENSIONS, or 255 for none
//   10     key text length, 0 to 63
//   11-73  key text, the unused rest filler
//   74-119 filler
//   120-123 CRC-32 of body bytes 0-119, little-endian
// Any other size, mark, version, index or length, or a CRC that does not
// match, makes the file invalid; reading it then gives an empty key text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int ARCHIVE_KEY_FILE_BASE_NAME_COUNT = 5;
constexpr int ARCHIVE_KEY_FILE_EXTENSION_COUNT = 8;
extern const char* const ARCHIVE_KEY_FILE_BASE_NAMES[ARCHIVE_KEY_FILE_BASE_NAME_COUNT];
extern const char* const ARCHIVE_KEY_FILE_EXTENSIONS[ARCHIVE_KEY_FILE_EXTENSION_COUNT];

constexpr size_t ARCHIVE_KEY_FILE_SIZE = 128;
constexpr size_t ARCHIVE_KEY_FILE_SEED_SIZE = 4;
constexpr size_t ARCHIVE_KEY_FILE_MARK_SIZE = 8;
constexpr const char* ARCHIVE_KEY_FILE_MARK = "VESK-KEY";
constexpr uint8_t ARCHIVE_KEY_FILE_LAYOUT = 1;
constexpr uint8_t ARCHIVE_KEY_FILE_NO_EXTENSION = 255;
constexpr size_t ARCHIVE_KEY_FILE_KEY_AT = 11;
constexpr size_t ARCHIVE_KEY_FILE_CRC_AT = 120;

// Unscrambles and checks a key file's content. False when it is not valid.
bool DecodeArchiveKeyFile(const uint8_t* bytes, size_t size, std::string* keyText, int* extensionIndex);

// Searches `folder` for the key file under its 40 candidate names ("Game" with
// each extension first, then "List", ...; letter case ignored) and reads the
// first one found. Returns its key text, or empty when there is none or it is
// not valid; `extension` gets the extension it names (with its '.') only when
// a valid file names one. Never shows anything.
std::string LoadArchiveKeyFileFrom(const std::string& folder, std::string* extension);

// Mode -1: beside the executable (`exeFolder`); mode 0: in the data folder
// (`exeFolder` + `dataFolder`); any other mode: empty at once.
std::string LoadArchiveKeyFile(int mode, const std::string& exeFolder, const std::string& dataFolder,
                               std::string* extension);

// The key text of archive kind 10, 11 or 12, built at run time; empty for any
// other kind. The archive builder enciphers with the same texts.
std::string GetArchiveKindKeyText(int kind);
// The key-format word (upper half of an archive's flags) of kind 10, 11 or 12; -1 otherwise.
int GetArchiveKindKeyFormat(int kind);
