// Archive key file fuzz target: what start-up reads of the game's data before
// any archive opens, the key file and the archive header probe, from any
// bytes. A key file is taken whole or refused; a taken one gives a key text of
// at most 63 bytes and a known extension, the same whether decoded from memory
// or found and read in the folder; the probe names one of its kinds.
//
// Input: one byte of form, then the bytes. An even form byte: the bytes are
// the file as it stands. An odd one: they are the unscrambled body, which is
// given its checksum and scrambled here, so that the fuzzer reaches the checks
// behind the checksum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_keyfile.h"
#include "shell/data_probe.h"

namespace {

// A key file whose body (the input, cut or padded with zeros) carries a
// correct checksum, scrambled from the given seed.
std::vector<uint8_t> SealedKeyFile(const uint8_t* body, size_t size, uint32_t seed) {
  uint8_t plain[ARCHIVE_KEY_FILE_SIZE - ARCHIVE_KEY_FILE_SEED_SIZE] = {};
  std::memcpy(plain, body, std::min(size, size_t{ARCHIVE_KEY_FILE_CRC_AT}));
  const uint32_t crc = ComputeCrc32(plain, ARCHIVE_KEY_FILE_CRC_AT);
  for (int i = 0; i < 4; ++i) plain[ARCHIVE_KEY_FILE_CRC_AT + i] = static_cast<uint8_t>(crc >> (8 * i));
  std::vector<uint8_t> file(ARCHIVE_KEY_FILE_SIZE);
  for (int i = 0; i < 4; ++i) file[i] = static_cast<uint8_t>(seed >> (8 * i));
  uint32_t state = seed;
  for (size_t i = 0; i < sizeof plain; ++i) {
    state = state * 214013u + 2531011u;
    file[ARCHIVE_KEY_FILE_SEED_SIZE + i] = static_cast<uint8_t>(plain[i] ^ ((state >> 16) & 0x7FFF));
  }
  return file;
}

bool KnownProbeKind(int kind) {
  return kind == ARCHIVE_KIND_NOT_ARCHIVE || kind == ARCHIVE_KIND_UNKNOWN || kind == ARCHIVE_KIND_TOO_OLD ||
         (kind >= ARCHIVE_KIND_FIRST_READABLE && kind <= ARCHIVE_KIND_LAST_READABLE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string& folder = FuzzFolder("fuzz_archive_keyfile");
  static const bool ready = (SetGameFolder(folder), true);
  (void)ready;
  const std::vector<uint8_t> file = data[0] & 1 ? SealedKeyFile(data + 1, size - 1, data[0] * 0x01010101u)
                                                : std::vector<uint8_t>(data + 1, data + size);

  std::string key;
  int extension = -2;
  const bool taken = DecodeArchiveKeyFile(file.data(), file.size(), &key, &extension);
  if (taken && (key.size() > 63 || extension < -1 || extension >= ARCHIVE_KEY_FILE_EXTENSION_COUNT)) std::abort();

  const std::string path = folder + "/game.DATA";
  WriteFuzzFile(path, file.data(), file.size());
  std::string foundExtension = "unchanged";
  const std::string found = LoadArchiveKeyFileFrom(folder, &foundExtension);
  if (found != (taken ? key : std::string())) std::abort();
  if (taken && extension >= 0 && foundExtension != ARCHIVE_KEY_FILE_EXTENSIONS[extension]) std::abort();
  if (!KnownProbeKind(ProbeArchiveKind(path))) std::abort();
  return 0;
}
