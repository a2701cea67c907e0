/*
 * Assembles BMP images and archive headers field by field through one little-endian writer, and
 * leaves the packing of whole folders to the archive builder.
 */
#include "game_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "archive_writer.h"

namespace {
// Appends the low `bytes` bytes of v, lowest first: 0x5844 in two bytes becomes "DX".
void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string SolidBmp(int w, int h, uint32_t rgb) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and become 16.
  const int rowBytes = (w * 3 + 3) & ~3;
  std::string s = "BM";
  Put(s, 54 + rowBytes * h, 4);
  Put(s, 0, 4);
  Put(s, 54, 4);
  Put(s, 40, 4);
  Put(s, w, 4);
  Put(s, h, 4);
  Put(s, 1, 2);
  Put(s, 24, 2);
  Put(s, 0, 4);
  Put(s, rowBytes * h, 4);
  s.append(16, '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Put(s, rgb, 3);  // blue, green, red
    s.append(rowBytes - w * 3, '\0');
  }
  return s;
}

std::string ArchiveHeaderBytes(uint16_t version, uint32_t flags, uint16_t signature) {
  std::string s;
  Put(s, signature, 2);
  Put(s, version, 2);
  s.append(40, '\0');
  // The flags land at byte 44, after 2 + 2 + 40.
  Put(s, flags, 4);
  s.append(16, '\0');
  return s;
}

void PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive, int kind) {
  std::vector<ArchiveInputFile> files;
  std::string error;
  // A failed ASSERT leaves this function but not the calling test.
  ASSERT_TRUE(CollectArchiveFolder(folder.string(), &files, &error)) << error;
  ArchiveWriteOptions options;
  ASSERT_TRUE(SetArchiveKeyKind(&options, kind));
  std::vector<uint8_t> image;
  ASSERT_TRUE(BuildArchiveImage(files, options, &image, &error)) << error;
  std::ofstream out(archive, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}
