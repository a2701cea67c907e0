/*
 * Builds a 128-byte key file in memory and, for the command line, writes it to disk.
 * RunKeyfileCommand turns the arguments into a key text, an extension index and a seed;
 * BuildArchiveKeyFileBytes checks the first two, lays out a 124-byte body, adds a checksum and
 * XORs the body with a number sequence started from the seed. The seed stands unscrambled in
 * front, so that a reader can start the same sequence. The output file is opened only after the
 * build has succeeded.
 */
#include "keyfile_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_keyfile.h"

namespace {

// The runtime library's rand(): state * 214013 + 2531011, bits 16-30.
class RandSequence {
 public:
  explicit RandSequence(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    // The product wraps modulo 2^32, which the sequence relies on; from seed 1 the first value is
    // 41.
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7FFF;
  }

 private:
  uint32_t state_;
};

}  // namespace

bool BuildArchiveKeyFileBytes(const std::string& keyText, int extensionIndex, uint32_t seed,
                              std::vector<uint8_t>* bytes, std::string* error) {
  if (keyText.size() > 63) {
    *error = "the key text is longer than 63 bytes";
    return false;
  }
  if (extensionIndex < -1 || extensionIndex >= ARCHIVE_KEY_FILE_EXTENSION_COUNT) {
    *error = "unknown extension";
    return false;
  }
  uint8_t body[124];
  // Filler from a sequence of its own, so that it differs from the scrambling.
  RandSequence filler(seed ^ 0xA5A5A5A5u);
  // The filler goes in first and the fields overwrite it, so the bytes between the end of the key
  // text and the checksum keep filler.
  for (auto& b : body) b = uint8_t(filler.Next());
  std::memcpy(body, "VESK-KEY", 8);
  body[8] = 1;
  body[9] = extensionIndex < 0 ? 255 : uint8_t(extensionIndex);
  body[10] = uint8_t(keyText.size());
  std::memcpy(body + 11, keyText.data(), keyText.size());
  // The checksum covers the filler too, so it has to follow the last field and come before the
  // scrambling.
  const uint32_t crc = ComputeCrc32(body, 120);
  for (int i = 0; i < 4; ++i) body[120 + i] = uint8_t(crc >> (8 * i));

  bytes->assign(128, 0);
  for (int i = 0; i < 4; ++i) (*bytes)[size_t(i)] = uint8_t(seed >> (8 * i));
  RandSequence scramble(seed);
  // Each byte takes one step of the sequence and uses its low 8 bits; the last one, body[123],
  // lands at offset 127.
  for (size_t i = 0; i < sizeof(body); ++i) (*bytes)[4 + i] = uint8_t(body[i] ^ scramble.Next());
  return true;
}

int RunKeyfileCommand(int argc, char** argv) {
  std::string out;
  std::string key = GetArchiveKindKeyText(10);
  int extension = -1;
  uint32_t seed = 0x56455348u;
  auto usage = []() {
    std::fprintf(stderr,
                 "usage: vesk-gamebuild keyfile OUT [--key TEXT | --key-kind 10|11|12] [--extension EXT] [--seed N]\n");
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = (i + 1 < argc) ? argv[i + 1] : nullptr;
    if (a == "--key" && value) {
      key = value;
      ++i;
    } else if (a == "--key-kind" && value) {
      key = GetArchiveKindKeyText(std::atoi(value));
      if (key.empty()) return usage();
      ++i;
    } else if (a == "--extension" && value) {
      std::string ext = value;
      if (!ext.empty() && ext[0] != '.') ext = "." + ext;
      // -2 marks "no match", because -1 already means a key file without an extension.
      extension = -2;
      for (int e = 0; e < ARCHIVE_KEY_FILE_EXTENSION_COUNT; ++e)
        if (ext == ARCHIVE_KEY_FILE_EXTENSIONS[e]) extension = e;
      if (extension == -2) {
        std::fprintf(stderr, "vesk-gamebuild keyfile: the extension must be one of .vesk .data .pak .bin "
                             ".assets .content .res .resource\n");
        return 2;
      }
      ++i;
    } else if (a == "--seed" && value) {
      seed = uint32_t(std::strtoul(value, nullptr, 0));
      ++i;
    } else if (!a.empty() && a[0] != '-' && out.empty()) {
      out = a;
    } else {
      return usage();
    }
  }
  if (out.empty()) return usage();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!BuildArchiveKeyFileBytes(key, extension, seed, &bytes, &error)) {
    std::fprintf(stderr, "vesk-gamebuild keyfile: %s\n", error.c_str());
    return 1;
  }
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  f.close();
  // Tested after close(), so that a failed open, write or final flush all end up here.
  if (!f) {
    std::fprintf(stderr, "vesk-gamebuild keyfile: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
